#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace ostrim {

namespace detail {

class RowAction;

// The room at either end of a row.
inline constexpr int kTableEdge = 12;
// The table's columns, left to right: the person takes what the others leave.
inline constexpr int kStatusColumn = 150;
inline constexpr int kMutualColumn = 120;
inline constexpr int kLastSeenColumn = 110;
inline constexpr int kActionsColumn = 72;
inline constexpr int kRowHeight = 36;
// A row action's button and its glyph, the size of the client's other glyphs.
inline constexpr int kActionSize = 30;
inline constexpr int kActionGlyph = 18;

// The five column boxes of a row of `width` (12 px of room at either end).
QList<QRect> tableColumns(int width, int height);

// Text cut with an ellipsis to the box's width, in the painter's font.
void drawElided(QPainter& p, const QRectF& box, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// One row: the cells in their columns, a hover fill and a faint rule below.
class TableRow : public QWidget {
    Q_OBJECT
public:
    TableRow(QWidget* person, QWidget* status, const QString& mutual, const QString& lastSeen, QList<RowAction*> actions,
             QWidget* parent = nullptr);
    QWidget* cell(int column) const { return _cells.value(column); }
    QList<RowAction*> actions() const { return _actions; }
    // The texts of the mutual-servers and last-seen cells.
    QString cellText(int column) const;
    bool isHovered() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QList<QWidget*> _cells;
    QWidget* _actionBox;
    QList<RowAction*> _actions;
    bool _hovered = false;
};

// The column titles above the friend rows.
class TableHeader : public QWidget {
    Q_OBJECT
public:
    explicit TableHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The font of the column titles and section labels.
QFont tableCaptionFont();

} // namespace detail
} // namespace ostrim
