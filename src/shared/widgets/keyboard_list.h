#pragma once

#include <QAccessible>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QKeyEvent;
class QPainter;
class QRect;
class QRectF;
class QWidget;

namespace ostrim {

struct HalvoColors;

// Makes the rows of one list (the server rail, a pane's channels, the members) one stop of
// the Tab chain: Tab lands on one row of the list (the one last focused, else the selected
// one, else the first), the arrow keys walk the rows in the order they are shown (Home and
// End jump to the ends), Return, Enter and Space act on the row, and the Menu key or
// Shift+F10 opens its menu. In a vertical list, Right and Left walk from a row to the rows
// shown inside it (a request's Accept and Decline) and back, as a message's parts are reached. Rows are the marked widgets below the list's region that are
// shown; a row marks itself when it is made, wherever the list that holds it is built.
class KeyboardList : public QObject {
    Q_OBJECT
public:
    enum class Axis { vertical, horizontal };

    // What a row does and what it reports to a screen reader.
    struct Row {
        QAccessible::Role role = QAccessible::ListItem;
        std::function<void()> activate;
        std::function<void()> menu;
        // The row a mouse user has chosen (the open channel): reported as selected, and where
        // Tab lands while none of the rows has had the focus.
        std::function<bool()> selected;
        // Rows that fold what follows them (a category): reported as expanded or collapsed.
        std::function<bool()> expanded;
    };

    // `region` holds the rows (at any depth). A scroll area as region gives up its own stop.
    explicit KeyboardList(QWidget* region, Axis axis = Axis::vertical);

    static void markRow(QWidget* row, Row actions);
    // The row's state changed (selected, folded): Tab follows and a screen reader is told.
    static void rowChanged(QWidget* row);
    // Whether the row paints its focus mark: focused, and not by the mouse.
    static bool showsFocusMark(const QWidget* row);
    // The list a row belongs to, nullptr while it is not below one.
    static KeyboardList* of(const QWidget* row);

    QWidget* region() const { return _region; }
    Axis axis() const { return _axis; }
    // The shown rows, in the order they are read (top to bottom, then left to right).
    QList<QWidget*> rows() const;
    // The row Tab lands on.
    QWidget* tabStop() const { return _stop; }
    // Picks the row Tab lands on again (after the rows or their selection changed).
    void refresh();
    void scheduleRefresh();

    // Moves the focus to a row as the arrow keys do, scrolling it into view.
    static void focusRow(QWidget* row);

private:
    friend class KeyboardRowHolder;
    bool handleKey(QWidget* row, int key, Qt::KeyboardModifiers mods);
    // Right or Left from `row` among its row and the rows inside that; false when it has none.
    bool _stepAcross(QWidget* row, bool forward);

    QPointer<QWidget> _region;
    Axis _axis;
    QPointer<QWidget> _stop;
    QPointer<QWidget> _last;
    QTimer _refresh;
};

// The field a screen puts the keyboard in when the user jumps to it (the composer of a
// channel), and the one of a page, nullptr when it has none shown.
void markJumpTarget(QWidget* field);
QWidget* jumpTargetIn(const QWidget* page);

// The colour of a focus mark drawn on `fill` (composited over `behind` when translucent):
// the accent where it stands out from the fill enough to be seen, else the text colour or
// the background, whichever stands out more.
QColor focusMarkColor(const HalvoColors& c, const QColor& fill, const QColor& behind);

// The focus mark of a row: a 2 px band just inside `shape`.
void paintFocusMark(QPainter& p, const QRectF& shape, qreal radius, const QColor& color);

// A part of a window that F6 and Shift+F6 move between, as desktop applications do (the
// rail, a pane, the messages, the composer, the members): Tab walks inside it.
void markRegion(QWidget* region);
// Hands the focus to the first control of the next shown region of `within`'s window
// (`forward`), or of the one before, in the order they are seen (left to right, then top to
// bottom), going round; false when there is none to go to.
bool focusNextRegion(QWidget* within, bool forward);

// A list that paints its rows moves its keyboard row as the lists of widgets do: where `event`
// takes the row from `current` among `count` rows, `page` of them to a screen (Up, Down, Home,
// End and the page keys, without modifiers), nullopt for any other key.
std::optional<int> paintedRowStep(const QKeyEvent* event, int current, int count, int page);
// The whole key of such a list: a step moves the row (`moveTo`), Space, Return or Enter
// chooses it (`choose`, once per press, not on repeats); false for a key the list leaves to
// its base class.
bool paintedListKey(QKeyEvent* event, int current, int count, int page, const std::function<void(int)>& moveTo,
                    const std::function<void(int)>& choose);
// Scrolls `area` so that `row`, in its viewport's coordinates, is seen whole.
void scrollRowIntoView(QAbstractScrollArea* area, const QRect& row);

} // namespace ostrim
