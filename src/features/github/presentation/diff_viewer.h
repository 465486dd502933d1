#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QList>

#include <memory>
#include <optional>
#include <utility>

#include "core/theme/halvo_colors.h"
#include "features/github/pull_request_data.h"
#include "shared/widgets/row_stack.h"

class QAccessibleInterface;

namespace ostrim {

namespace detail {
class KeyboardFocus;
class PaintedItems;
} // namespace detail

// Every changed file of a pull request as a card that folds: its status, its name, its
// line counts and, unfolded, its patch. The whole list is painted by this one widget, and
// only what is in view: a patch of thousands of lines scrolls like a short one. The first
// three files start unfolded. The horizontal scroll bar moves the patch lines of every card
// sideways (lines never wrap); headers stay in place.
//
// It is one stop of the Tab chain, read as one list of what it draws: each file's header
// (folded or not), followed by its patch lines while it is unfolded. Up and Down move through the headers
// and the lines shown (Home, End, Page Up, Page Down too); Space or Return on a header folds
// or unfolds it; Left folds a header, or goes from a line to its header; Right unfolds a
// header, or goes into its first line. A screen reader hears the item the keyboard is on.
class DiffViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DiffViewer(QList<PullRequestFile> files, QWidget* parent = nullptr);
    ~DiffViewer() override;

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

    const PullRequestFile& file(int index) const { return _files[index].data; }
    // The patch lines an unfolded card shows (none while folded).
    int shownLineCount(int index) const;
    const DiffLine& line(int index, int line) const { return _files[index].lines[line]; }
    // Where the keyboard is: a file's header (line -1) or one of its lines.
    int currentFile() const { return _currentFile; }
    int currentLine() const { return _currentLine; }
    bool showsFocusRing() const;
    // The accessible items of a file's header and of its lines.
    QAccessibleInterface* fileItem(int index) const;
    QAccessibleInterface* lineItem(int index, int line) const;
    // The items in the order they are drawn: every header, each followed by the lines shown;
    // the place of a file's header (line -1) or line among them.
    int itemCount() const;
    QAccessibleInterface* item(int index) const;
    int itemIndex(int index, int line) const;
    // The file and line (-1: its header) drawn at a point of the viewport.
    std::optional<std::pair<int, int>> rowAt(const QPoint& pos) const;
    // The item the keyboard is on (nothing without files).
    QAccessibleInterface* currentItem() const;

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
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct File {
        PullRequestFile data;
        bool expanded = false;
        bool parsed = false;
        QList<DiffLine> lines;
        QList<QString> shown;
        qreal widest = 0;
    };

    void parse(File& file);
    int bodyHeight(const File& file) const;
    int noteHeight() const;
    void relayout();
    int fileAt(int contentY) const;
    // In content coordinates.
    QRectF cardRect(int index) const;
    struct HeaderLayout {
        QRectF chevron, chip, name, additions, deletions;
        QString shownName, additionsText, deletionsText;
    };
    HeaderLayout headerLayout(int index) const;
    void paintEmpty(QPainter& p);
    void paintCard(QPainter& p, int index, const QRect& exposed);
    // Moves the keyboard to a header (line -1) or a line, keeps it in view and tells a
    // screen reader.
    void moveCurrent(int file, int line);
    void stepCurrent(bool down);
    // The row the keyboard is on, in content coordinates.
    QRect currentRowRect() const;

    QList<File> _files;
    // Each card with the gap below it.
    RowStack _cards;
    QFont _mono;
    QFont _name;
    QFont _small;
    int _rowHeight;
    int _contentHeight = 0;
    qreal _widestShown = 0;
    int _currentFile = 0;
    int _currentLine = -1;
    detail::KeyboardFocus* _focus;
    std::unique_ptr<detail::PaintedItems> _items;
};

} // namespace ostrim
