/*
 * Lets a group of row widgets act as one Tab stop, with arrow keys moving between the rows and
 * Return, Enter or Space acting on them. Each marked row carries a child object that filters its
 * events: it passes key presses to the list found by walking up the parents, and has that list
 * work out its Tab stop again when rows gain focus, appear, hide or move. The accessible interface
 * reads the same child object, so a screen reader runs the same callbacks as the keys. Free
 * functions at the end serve views that paint their own rows, and movement between marked regions
 * of a window.
 */
#include "shared/widgets/keyboard_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/focus_succession.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim {

namespace {
constexpr char kListProperty[] = "ostrimKeyboardList";
constexpr char kHolderName[] = "ostrimKeyboardRow";
} // namespace

// Lives on each row: keeps what the row does and answers its keys and focus changes.
class KeyboardRowHolder : public QObject {
public:
    // The row is the parent, so the holder and its callbacks go away with it.
    KeyboardRowHolder(QWidget* row, KeyboardList::Row actions) : QObject(row), actions(std::move(actions)), _row(row)
    {
        setObjectName(QLatin1String(kHolderName));
        row->installEventFilter(this);
    }

    static KeyboardRowHolder* of(const QWidget* row)
    {
        // The search stops at direct children because a row can contain other rows, whose holders
        // must not be taken for its own. The class has no meta-object of its own, so the object
        // name is what tells the holder from other children.
        return row ? row->findChild<KeyboardRowHolder*>(QLatin1String(kHolderName), Qt::FindDirectChildrenOnly)
                   : nullptr;
    }

    KeyboardList::Row actions;
    // Not cleared when focus leaves, so that focus handed back by the program finds the earlier
    // state. That is why showsFocusMark() also asks whether the row has focus now.
    bool keyboardFocus = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != _row) {
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            KeyboardList* list = KeyboardList::of(_row);
            // The list gets the key before the row does. A key it takes is swallowed here; one it
            // declines goes on to the row's own handling.
            if (list && list->handleKey(_row, key->key(), key->modifiers())) {
                key->accept();
                return true;
            }
            // Only for rows without a list: inside one, handleKey() has already tried the
            // activation keys.
            if (!list && handleOwnKey(key)) {
                return true;
            }
            break;
        }
        case QEvent::FocusIn: {
            // The mark shows for the keyboard only; focus handed on by the program (back from
            // a dialog, to a row built again) keeps the mark it had.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (detail::isKeyboardFocusReason(reason)) {
                keyboardFocus = true;
            } else if (reason == Qt::MouseFocusReason) {
                keyboardFocus = false;
            }
            if (KeyboardList* list = KeyboardList::of(_row)) {
                // Remembered so that Tab can return to this row later, when no row has focus and
                // none is selected.
                list->_last = _row;
                list->refresh();
            }
            if (keyboardFocus) {
                scrollIntoView();
            }
            _row->update();
            break;
        }
        case QEvent::FocusOut:
            _row->update();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            if (KeyboardList* list = KeyboardList::of(_row)) {
                // Delayed rather than run at once, since a whole group of rows can appear or hide
                // together and each one sends its own event.
                list->scheduleRefresh();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A row outside any list still acts on its keys.
    bool handleOwnKey(QKeyEvent* key)
    {
        // Keys of the numeric pad carry the keypad modifier; without removing it, Enter there
        // would count as a modified key and do nothing.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && actions.activate
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            actions.activate();
            return true;
        }
        return false;
    }

    void scrollIntoView()
    {
        // The nearest scrolling ancestor shows the whole row (or its top, when taller).
        for (QWidget* up = _row->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up);
            if (!area) {
                continue;
            }
            QScrollBar* bar = area->verticalScrollBar();
            // The position is relative to the viewport, so a negative top means the row starts
            // above the visible part.
            const QRect r(_row->mapTo(area->viewport(), QPoint(0, 0)), _row->size());
            const int view = area->viewport()->height();
            int delta = 0;
            if (r.top() < 0 || r.height() > view) {
                delta = r.top();
            } else if (r.bottom() >= view) {
                // QRect::bottom() is the last pixel inside the row, hence the + 1. In a view 300
                // px high, a row at 280 with height 40 has its bottom at 319, so the delta is 319
                // + 1 - 300 = 20.
                delta = r.bottom() + 1 - view;
            }
            if (delta != 0 && bar) {
                bar->setValue(bar->value() + delta);
            }
            // Stops at the nearest scroll area; those further out stay where they are.
            return;
        }
    }

    QWidget* _row;
};

namespace {

// A screen reader hears what the row is, whether it is the chosen or a folded one, and can
// act on it as the keys do.
class RowAccessible : public detail::NamedOnceAccessible {
public:
    RowAccessible(QWidget* row, QAccessible::Role role) : detail::NamedOnceAccessible(row, role) { }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (KeyboardRowHolder* h = KeyboardRowHolder::of(widget())) {
            // A row without a `selected` callback is not reported as selectable at all, which
            // differs from selectable but not selected. The callbacks are asked on each query, so
            // no copy of the state can go stale.
            if (h->actions.selected) {
                s.selectable = true;
                s.selected = h->actions.selected();
            }
            if (h->actions.expanded) {
                s.expandable = true;
                s.expanded = h->actions.expanded();
                s.collapsed = !s.expanded;
            }
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (KeyboardRowHolder* h = KeyboardRowHolder::of(widget())) {
            if (h->actions.activate) {
                // Put in front, so that pressing is the first action offered.
                names.prepend(pressAction());
            }
            if (h->actions.menu) {
                names << showMenuAction();
            }
        }
        return names;
    }

    void doAction(const QString& name) override
    {
        KeyboardRowHolder* h = KeyboardRowHolder::of(widget());
        if (h && name == pressAction() && h->actions.activate) {
            h->actions.activate();
        } else if (h && name == showMenuAction() && h->actions.menu) {
            h->actions.menu();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
};

// A button that stays a button keeps the toolkit's own interface; other rows get ours.
bool takesRowInterface(const QWidget* w)
{
    const KeyboardRowHolder* h = KeyboardRowHolder::of(w);
    return h && !(qobject_cast<const QAbstractButton*>(w) && h->actions.role == QAccessible::PushButton);
}

QAccessibleInterface* rowFactory(const QString&, QObject* object)
{
    // The widget check has to come before the cast, as a factory is asked about objects of other
    // kinds too. A null widget falls through to takesRowInterface(), which refuses it.
    auto* w = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    if (!takesRowInterface(w)) {
        return nullptr;
    }
    return new RowAccessible(w, KeyboardRowHolder::of(w)->actions.role);
}

// Blends `top` onto `below` by the alpha of `top` and returns an opaque colour; the alpha of
// `below` is ignored, so it should be opaque already. White at alpha 0.25 over black gives 0.25 in
// each channel.
QColor over(const QColor& top, const QColor& below)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

} // namespace

KeyboardList::KeyboardList(QWidget* region, Axis axis) : QObject(region), _region(region), _axis(axis)
{
    detail::installAccessibleFactory(rowFactory);
    // This property is how of() finds the list from a row, so rows need no pointer to it.
    region->setProperty(kListProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    if (auto* area = qobject_cast<QAbstractScrollArea*>(region)) {
        // The rows take the focus themselves; a scroll area that took it too would add a second
        // Tab stop.
        area->setFocusPolicy(Qt::NoFocus);
    }
    _refresh.setSingleShot(true);
    // A zero interval runs the refresh on a later pass of the event loop, after the current
    // changes are done.
    _refresh.setInterval(0);
    connect(&_refresh, &QTimer::timeout, this, &KeyboardList::refresh);
}

void KeyboardList::markRow(QWidget* row, Row actions)
{
    // Before anything asks for the row's interface, which the toolkit keeps once made.
    detail::installAccessibleFactory(rowFactory);
    // Marking a row again swaps its callbacks and leaves the event filter in place; a second
    // holder would handle each key twice.
    if (KeyboardRowHolder* h = KeyboardRowHolder::of(row)) {
        h->actions = std::move(actions);
        return;
    }
    // Has to come before the interface check below, since takesRowInterface() and the factory both
    // look for the holder.
    new KeyboardRowHolder(row, std::move(actions));
    // An interface the toolkit made before (when a name was set) would keep the plain role:
    // it gives way to one from the factory.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(row);
        made && !dynamic_cast<RowAccessible*>(made) && takesRowInterface(row)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    // A row outside a list stays a Tab stop of its own. Inside one, the refresh may reduce this to
    // click focus.
    row->setFocusPolicy(Qt::StrongFocus);
    if (KeyboardList* list = of(row)) {
        list->scheduleRefresh();
    }
}

// To be called after a row's selected or folded state has changed. The refresh comes first because
// a newly selected row may become the Tab stop.
void KeyboardList::rowChanged(QWidget* row)
{
    if (KeyboardList* list = of(row)) {
        list->refresh();
    }
    if (QAccessible::isActive()) {
        // The flags name which states may have changed, not their new values; a screen reader gets
        // those by asking the interface.
        QAccessible::State changed;
        changed.selected = true;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(row, changed);
        QAccessible::updateAccessibility(&event);
    }
}

bool KeyboardList::showsFocusMark(const QWidget* row)
{
    const KeyboardRowHolder* h = KeyboardRowHolder::of(row);
    return h && row->hasFocus() && h->keyboardFocus;
}

KeyboardList* KeyboardList::of(const QWidget* row)
{
    // The walk starts at the parent and ends at the first marked region. Rows of a list nested in
    // another therefore belong to the inner list, and a row that is itself a region belongs to the
    // list around it.
    for (const QWidget* up = row ? row->parentWidget() : nullptr; up; up = up->parentWidget()) {
        const QVariant v = up->property(kListProperty);
        if (v.isValid()) {
            return qobject_cast<KeyboardList*>(v.value<QObject*>());
        }
    }
    return nullptr;
}

QList<QWidget*> KeyboardList::rows() const
{
    QList<QWidget*> out;
    if (!_region) {
        return out;
    }
    // Rows that just arrived take their places first: the order is where they are shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* w : _region->findChildren<QWidget*>()) {
        // Visibility is judged relative to the region, so rows are still found while the region
        // itself is hidden. The last test leaves out rows of nested lists.
        if (KeyboardRowHolder::of(w) && w->isVisibleTo(_region) && of(w) == this) {
            out << w;
        }
    }
    const QWidget* region = _region;
    // Vertical lists sort by y, then x: rows at (60, 40), (0, 40) and (0, 0) come out as (0, 0),
    // (0, 40), (60, 40). The sort is stable, so a row and another at its very corner keep the
    // order of the widget tree.
    std::stable_sort(out.begin(), out.end(), [region, this](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(region, QPoint(0, 0));
        const QPoint pb = b->mapTo(region, QPoint(0, 0));
        if (_axis == Axis::horizontal) {
            return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
        }
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

// Starting a running timer restarts it, so a burst of calls ends in a single refresh.
void KeyboardList::scheduleRefresh() { _refresh.start(); }

// Picks the one row that Tab stops at: the focused row, else the first selected one, else the one
// focused last if it is still shown, else the first. Focus must win, or the row the user is on
// could lose its place in the Tab chain.
void KeyboardList::refresh()
{
    _refresh.stop();
    const QList<QWidget*> shown = rows();
    QWidget* stop = nullptr;
    for (QWidget* w : shown) {
        if (w->hasFocus()) {
            stop = w;
        }
    }
    if (!stop) {
        for (QWidget* w : shown) {
            const KeyboardRowHolder* h = KeyboardRowHolder::of(w);
            if (h->actions.selected && h->actions.selected()) {
                stop = w;
                break;
            }
        }
    }
    if (!stop && _last && shown.contains(_last.data())) {
        stop = _last;
    }
    if (!stop && !shown.isEmpty()) {
        stop = shown.first();
    }
    _stop = stop;
    if (!_region) {
        return;
    }
    // Rows are often made after the controls that follow the list (they arrive with their
    // data): the stop takes the list's own place in the Tab chain, after the last control
    // before the list (the toolkit orders only widgets that take the focus).
    if (stop) {
        QWidget* before = detail::lastTabStopBefore(_region);
        // The chain is left alone when the stop already follows directly.
        if (before && before->nextInFocusChain() != stop) {
            QWidget::setTabOrder(before, stop);
        }
    }
    // Goes over all the list's rows, hidden ones included, so that a row that hides does not stay
    // a second Tab stop. Click focus keeps the other rows reachable by mouse and by focusRow().
    for (QWidget* w : _region->findChildren<QWidget*>()) {
        if (KeyboardRowHolder::of(w) && of(w) == this) {
            w->setFocusPolicy(w == stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
}

void KeyboardList::focusRow(QWidget* row)
{
    if (row) {
        // As Tab does, so every control's keyboard mark shows.
        row->setFocus(Qt::TabFocusReason);
    }
}

// Moves between a row and the rows inside it. With A and B inside a row, the parts are row, A, B:
// Right goes from the row to A, then to B, and stays there, while Left goes back. False means
// there is nothing to step through, and the key is left to others.
bool KeyboardList::_stepAcross(QWidget* row, bool forward)
{
    const QList<QWidget*> shown = rows();
    QWidget* whole = row;
    for (QWidget* w : shown) {
        if (w != row && w->isAncestorOf(row)) {
            whole = w;
            break;
        }
    }
    QList<QWidget*> parts{whole};
    for (QWidget* w : shown) {
        if (w != whole && whole->isAncestorOf(w)) {
            parts << w;
        }
    }
    if (parts.size() < 2) {
        return false;
    }
    const qsizetype at = parts.indexOf(row);
    const qsizetype to = std::clamp<qsizetype>(at + (forward ? 1 : -1), 0, parts.size() - 1);
    if (to != at) {
        focusRow(parts.at(to));
    }
    // True even at either end, so that the key does not reach the pane around the list.
    return true;
}

bool KeyboardList::handleKey(QWidget* row, int key, Qt::KeyboardModifiers mods)
{
    mods &= ~Qt::KeypadModifier;
    const KeyboardRowHolder* h = KeyboardRowHolder::of(row);
    if (!h) {
        return false;
    }
    // Comes before the modifier check, which would otherwise turn Shift+F10 away. Without a menu
    // callback the key is reported as not handled.
    if ((key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        if (h->actions.menu) {
            h->actions.menu();
            return true;
        }
        return false;
    }
    // Keys held with Ctrl, Alt, Shift or Meta are left for shortcuts and for the row itself.
    if (mods != Qt::NoModifier) {
        return false;
    }
    if (_axis == Axis::vertical && (key == Qt::Key_Right || key == Qt::Key_Left)) {
        return _stepAcross(row, key == Qt::Key_Right);
    }
    const int back = _axis == Axis::vertical ? Qt::Key_Up : Qt::Key_Left;
    const int forward = _axis == Axis::vertical ? Qt::Key_Down : Qt::Key_Right;
    if (key == back || key == forward || key == Qt::Key_Home || key == Qt::Key_End) {
        // Taken afresh for each key, so rows added, hidden or moved since the last one are in
        // their current order. Rows nested in other rows count as steps too.
        const QList<QWidget*> shown = rows();
        const qsizetype at = shown.indexOf(row);
        if (at < 0 || shown.isEmpty()) {
            return false;
        }
        qsizetype to = at;
        if (key == back) {
            // Movement stops at the ends and does not wrap: on the last of 5 rows, Down gives
            // min(4, 5) = 4, the same row, and focus stays.
            to = std::max<qsizetype>(0, at - 1);
        } else if (key == forward) {
            to = std::min<qsizetype>(shown.size() - 1, at + 1);
        } else {
            to = key == Qt::Key_Home ? 0 : shown.size() - 1;
        }
        if (to != at) {
            focusRow(shown.at(to));
        }
        // At either end the key stops here: the pane around must not scroll the row away.
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (h->actions.activate) {
            h->actions.activate();
            return true;
        }
    }
    return false;
}

namespace {
constexpr char kJumpTarget[] = "ostrimJumpTarget";
} // namespace

void markJumpTarget(QWidget* field) { field->setProperty(kJumpTarget, true); }

QWidget* jumpTargetIn(const QWidget* page)
{
    if (!page) {
        return nullptr;
    }
    // The first match in widget tree order wins when several are marked. Visibility is relative to
    // the page, so a target is found before the page itself is shown.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->property(kJumpTarget).toBool() && w->isVisibleTo(page) && w->isEnabled()) {
            return w;
        }
    }
    return nullptr;
}

QColor focusMarkColor(const HalvoColors& c, const QColor& fill, const QColor& behind)
{
    // 3:1 is what a mark that is not text needs to be made out against what it touches.
    constexpr double kEnough = 3.0;
    // Fill and surroundings may be translucent, so they are flattened onto the background first;
    // contrast is measured against the colour that results.
    const QColor base = over(fill, over(behind, c.background));
    const QColor accent = over(c.accent, base);
    if (detail::contrastRatio(accent, base) >= kEnough) {
        return accent;
    }
    // If the accent reaches only 2.4, say, the better of text and background colour is used, even
    // where that one also stays below 3. A tie goes to the text colour.
    return detail::contrastRatio(c.textPrimary, base) >= detail::contrastRatio(c.background, base) ? c.textPrimary : c.background;
}

void paintFocusMark(QPainter& p, const QRectF& shape, qreal radius, const QColor& color)
{
    detail::paintInnerFocusRing(p, shape, radius, color, 2);
}

// Gives the row a key leads to, or nothing when the key is not a movement, carries a modifier, or
// the list is empty. A result equal to `current` still means the key was a movement, so callers
// can consume it at the ends.
std::optional<int> paintedRowStep(const QKeyEvent* event, int current, int count, int page)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || count <= 0) {
        return std::nullopt;
    }
    int to = current;
    switch (event->key()) {
    case Qt::Key_Up: to = current - 1; break;
    case Qt::Key_Down: to = current + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count - 1; break;
    // Moves at least one row, even when `page` is 0 because the view is lower than a row.
    case Qt::Key_PageUp: to = current - std::max(1, page); break;
    case Qt::Key_PageDown: to = current + std::max(1, page); break;
    default: return std::nullopt;
    }
    // With 10 rows, Page Down from 7 by 5 gives 12, which becomes 9. A `current` of -1 is accepted
    // too: Down from there gives 0.
    return std::clamp(to, 0, count - 1);
}

bool paintedListKey(QKeyEvent* event, int current, int count, int page, const std::function<void(int)>& moveTo,
                    const std::function<void(int)>& choose)
{
    if (const std::optional<int> to = paintedRowStep(event, current, count, page)) {
        moveTo(*to);
        return true;
    }
    if (count <= 0 || !detail::isActivationPress(event)) {
        return false;
    }
    // A held key is consumed but chooses just once, on its first press.
    if (!event->isAutoRepeat()) {
        choose(current);
    }
    return true;
}

// `row` is in viewport coordinates, with the current scroll position already taken off. A row that
// is fully visible causes no scrolling.
void scrollRowIntoView(QAbstractScrollArea* area, const QRect& row)
{
    QScrollBar* bar = area->verticalScrollBar();
    if (row.top() < 0) {
        bar->setValue(bar->value() + row.top());
    } else if (row.bottom() >= area->viewport()->height()) {
        // A row's bottom is its last line of pixels: one standing on the view's height is cut.
        bar->setValue(bar->value() + row.bottom() - area->viewport()->height() + 1);
    }
}

namespace {
constexpr char kRegion[] = "ostrimRegion";

// The first control Tab reaches inside `region`.
QWidget* firstControlIn(QWidget* region)
{
    // A region that takes focus itself (a list) is the stop; what it holds is walked from there.
    if (region->focusPolicy() & Qt::TabFocus) {
        return region;
    }
    QWidget* w = region;
    // The focus chain is a ring through the window, so the walk normally ends back at `region`;
    // the limit bounds it in case it does not.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == region) {
            break;
        }
        // Widgets with a focus proxy are passed over, since focusing them would send the focus to
        // another widget.
        if (region->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy()) {
            return w;
        }
    }
    return nullptr;
}
} // namespace

void markRegion(QWidget* region) { region->setProperty(kRegion, true); }

bool focusNextRegion(QWidget* within, bool forward)
{
    if (!within) {
        return false;
    }
    QWidget* window = within->window();
    QList<QWidget*> regions;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Regions without a reachable control are left out here, so that a step does not land on
        // one and stall.
        if (w->property(kRegion).toBool() && w->isVisible() && firstControlIn(w)) {
            regions << w;
        }
    }
    if (regions.isEmpty()) {
        return false;
    }
    std::sort(regions.begin(), regions.end(), [window](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(window, QPoint(0, 0));
        const QPoint pb = b->mapTo(window, QPoint(0, 0));
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    // `at` stays -1 when the focus is in none of the regions, or nowhere.
    QWidget* focused = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < regions.size(); ++i) {
        if (focused && (regions[i] == focused || regions[i]->isAncestorOf(focused))) {
            at = i;
        }
    }
    const int n = int(regions.size());
    // Wraps at both ends. With 3 regions, forward from 2 gives 3 % 3 = 0; backward from 0 gives -1
    // % 3 = -1, and adding 3 makes it 2. From outside, forward enters the first region and
    // backward the last.
    const int to = at < 0 ? (forward ? 0 : n - 1) : ((at + (forward ? 1 : -1)) % n + n) % n;
    // A region with a field to jump to (the composer) is entered there, else at its first control.
    QWidget* jump = jumpTargetIn(regions[to]);
    if (QWidget* first = jump && (jump->focusPolicy() & Qt::TabFocus) ? jump : firstControlIn(regions[to])) {
        // As Tab brings it: a list lands on its row, the ring shows.
        first->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

} // namespace ostrim
