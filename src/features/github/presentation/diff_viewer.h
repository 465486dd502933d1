#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>

#include "core/theme/halvo_colors.h"
#include "features/github/pull_request_data.h"

namespace ostrim {

// Every changed file of a pull request as a card that folds: its status, its name, its
// line counts and, unfolded, its patch. The whole list is painted by this one widget, and
// only what is in view: a patch of thousands of lines scrolls like a short one. The first
// three files start unfolded. The horizontal scroll bar moves the patch lines of every card
// sideways (lines never wrap); headers stay in place.
class DiffViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DiffViewer(QList<PullRequestFile> files, QWidget* parent = nullptr);

    int fileCount() const { return int(_files.size()); }
    bool isExpanded(int index) const { return _files[index].expanded; }
    void setExpanded(int index, bool expanded);
    // Where the file's header is, in viewport coordinates.
    QRect headerRect(int index) const;
    int rowHeight() const { return _rowHeight; }
    // The content's full height, for tests and the benchmark.
    int contentHeight() const { return _contentHeight; }
    // The file's name as its header shows it: cut at the start when it is too long.
    QString shownFileName(int index) const;
    // Where line `line` of the file's patch is drawn, in viewport coordinates; an empty
    // rectangle when the card is folded or has no patch.
    QRect lineRect(int index, int line) const;
    // Whether the unfolded card shows the note for a file without a diff.
    bool showsNoDiffNote(int index) const;

    // The letter and colour of a file status: A, D, R, else M.
    static QChar statusLetter(const QString& status);
    static QColor HalvoColors::*statusColor(const QString& status);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct File {
        PullRequestFile data;
        bool expanded = false;
        bool parsed = false;
        QList<DiffLine> lines;
        QList<QString> shown;
        qreal widest = 0;
        int top = 0;    // of the card, in content coordinates
        int height = 0; // of the card
    };

    void parse(File& file);
    int bodyHeight(const File& file) const;
    int noteHeight() const;
    void relayout();
    int fileAt(int contentY) const;
    QRectF cardRect(const File& file) const;
    struct HeaderLayout {
        QRectF chevron, chip, name, additions, deletions;
        QString shownName, additionsText, deletionsText;
    };
    HeaderLayout headerLayout(const File& file) const;
    void paintEmpty(QPainter& p);
    void paintCard(QPainter& p, const File& file, const QRect& exposed);

    QList<File> _files;
    QFont _mono;
    QFont _name;
    QFont _small;
    int _rowHeight;
    int _contentHeight = 0;
    qreal _widestShown = 0;
};

} // namespace ostrim
