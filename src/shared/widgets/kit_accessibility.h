#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QAccessibleInterface;
class QObject;
class QWidget;

namespace ostrim {

// Gives a kit control that shows no label of its own (a switch, a slider, a stepper, a
// segmented control) the label of the row or field it stands in, so a screen reader
// announces what it is for. A control that shows its own text keeps it as its name; a
// select takes the label as its name and announces the option it shows as its value.
void setControlLabel(QWidget* control, const QString& label);

// Announces a widget that stands for one row of a list (a channel, a member) as a list
// item, named by its accessible name. Call it before the widget is shown.
void markAsListRow(QWidget* row);

// A field's action button (the eye that shows a password): the toolkit draws it as a button
// the keyboard cannot reach. This lets Tab reach it, makes Space and Return trigger it and
// draws the kit's focus mark on it. Call it right after the action is added to its field.
void makeFieldActionFocusable(QAction* action);

// The name a reader hears for something with an unread badge: "general, 4 unread" for a
// count, "Halvo, unread" for a dot without one (`count` below 0), the name alone at 0.
QString nameWithUnread(const QString& name, int count);

// A view shown as a dialog (the kit's dialog frame, a picker): a screen reader meets it as a
// dialog named by its accessible name. Call it first thing in the view's constructor, before
// any child of it is made (a child's interface asks for its parent's).
void markAsDialog(QWidget* view);

// A passing notice (a toast, the connection banner): a screen reader hears it as an alert,
// named by its text, when it shows and whenever its text changes (announceAlert). Call
// markAsAlert before the widget is shown.
void markAsAlert(QWidget* notice, const QString& text);
void announceAlert(QWidget* notice, const QString& text);

// Says `text` to a screen reader: every notice of something that changed by itself (a
// failure, a new message, a count, a state set by a shortcut) goes through here, also those
// of announceAlert. It is told as a notification shown in the window of `context`, the one
// kind of passing notice a reader speaks from this toolkit. While the user types in a field
// it waits until the typing pauses, so the reader does not talk over what they type; notices
// that meet in one turn or while held are told together, the same text once. A state (what a
// badge or a list shows now) replaces one of the same context still held: only the newest is
// heard; events (a message, a failure) are each heard.
enum class Announced { event, state };
void announce(QWidget* context, const QString& text, Announced kind = Announced::event);

// A painted list that a field drives (the arrows in the field walk it, Return chooses, as in
// the palette): it takes no focus of its own, and the keyboard reaches it through the field.
void markDrivenBy(QWidget* list, QWidget* field);
QWidget* drivenBy(const QWidget* list);

// A field's icon that only decorates (a search glyph) is drawn by the toolkit as a button;
// this announces it as a picture, so a screen reader does not offer a button without a
// name. Call it right after the action is added to its field.
void markDecorative(QAction* glyph);

namespace detail {

// The accessible interfaces of items a widget paints itself (the tiles of a painted list, the
// files and lines of a diff): each is made on first request for its key and kept, so a
// screen reader meets the same item each time it asks, until the owner drops them (its items
// changed) or goes.
class PaintedItems {
public:
    PaintedItems() = default;
    ~PaintedItems();
    PaintedItems(const PaintedItems&) = delete;
    PaintedItems& operator=(const PaintedItems&) = delete;

    QAccessibleInterface* item(quint64 key, const std::function<QAccessibleInterface*()>& make);
    void clear();

private:
    QHash<quint64, QAccessible::Id> _ids;
};

// Tells a screen reader that the focus is on a painted item.
void announceFocus(QAccessibleInterface* item);
// For a painted list that has just taken the focus: tells a reader of the item the keyboard
// is on (`current`, asked then; nothing for none) once the toolkit has told of the list
// itself, as it does after the focus event; a reader speaks the last focus it is told of.
void announceFocusAfterEntry(QWidget* list, std::function<QAccessibleInterface*()> current);

// Whether anything hears accessibility events now: a screen reader's bridge, or a watcher.
bool readerListening();
// Sends `event` to the screen reader's bridge and to the watcher, if any.
void tellReader(QAccessibleEvent& event);
// Sees every event sent through tellReader, bridge or not (the offscreen platform has none);
// an empty function stops it.
void setReaderWatcher(std::function<void(QAccessibleEvent*)> watcher);

// What every painted item shares: it belongs to the widget that paints it (read afresh on
// every question, so it follows that widget's state), has no object or text of its own to
// set, finds its children by asking for each (a leaf, unless it says otherwise), and is
// placed on the screen from the area it is painted in. Items that can be pressed or folded
// offer their actions.
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedItemAccessible(QWidget* owner) : _owner(owner) {}

    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType t) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    QWidget* owner() const { return _owner.data(); }
    // `r` in the coordinates of `area` (a scroll area's viewport), on the screen.
    static QRect onScreen(const QWidget* area, const QRect& r);
    // The state of an item painted at `r` in `area`: invalid once gone, else focusable,
    // focused while it is the owner's `current` one and the owner has the focus, offscreen
    // while scrolled out of `area`.
    QAccessible::State itemState(const QWidget* area, const QRect& r, bool current) const;
    virtual bool hasActions() const { return !actionNames().isEmpty(); }

private:
    QPointer<QWidget> _owner;
};

// A widget's interface whose description is left out when it only repeats the name (a
// tooltip that says the name again), which a reader would otherwise speak twice.
class NamedOnceAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QString text(QAccessible::Text t) const override;
};

// The interface of a widget that paints its items: its children are those items, asked for
// by index, and the focused child is the item the keyboard is on while it has the focus.
class PaintedListAccessible : public QAccessibleWidget {
public:
    PaintedListAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    virtual QAccessibleInterface* item(int index) const = 0;
    virtual QAccessibleInterface* currentItem() const = 0;

    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? item(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override { return widget()->hasFocus() ? currentItem() : nullptr; }
};

// The interface of a painted list of widgets of type W, which tells how many items it paints,
// the interface of each and the one the keyboard is on (nullptr for none). Install it with
// installAccessibleFactory(PaintedListOf<...>::factory) before the first W is shown.
template <class W, QAccessible::Role R, int (W::*Count)() const, QAccessibleInterface* (W::*Item)(int) const,
          QAccessibleInterface* (W::*Current)() const>
class PaintedListOf : public PaintedListAccessible {
public:
    explicit PaintedListOf(W* w) : PaintedListAccessible(w, R) {}

    int childCount() const override { return (list()->*Count)(); }
    QAccessibleInterface* item(int index) const override { return (list()->*Item)(index); }
    QAccessibleInterface* currentItem() const override { return (list()->*Current)(); }

    // Also for a list class without a meta-object of its own.
    static QAccessibleInterface* factory(const QString&, QObject* object)
    {
        auto* w = dynamic_cast<W*>(object);
        return w ? new PaintedListOf(w) : nullptr;
    }

private:
    W* list() const { return static_cast<W*>(widget()); }
};

// An item of a painted list a field drives (see markDrivenBy): a list item, selected while it
// is the one the field's Return takes, and pressed as a click does. The list L tells how many
// rows it paints (rowCount), where each is (rowRect), its name and description (rowText), the
// chosen one (chosenRow, -1 for none) and what a press on one does (pressRow).
template <class L>
class DrivenRowAccessible : public PaintedItemAccessible {
public:
    DrivenRowAccessible(L* list, int index) : PaintedItemAccessible(list), _index(index) {}

    bool isValid() const override { return list() && _index < list()->rowCount(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override { return isValid() ? list()->rowText(_index, t) : QString(); }
    QRect rect() const override { return isValid() ? onScreen(list(), list()->rowRect(_index)) : QRect(); }
    QAccessible::State state() const override
    {
        if (!isValid()) {
            return itemState(nullptr, {}, false);
        }
        // The focus stays in the field.
        QAccessible::State s = itemState(list(), list()->rowRect(_index), false);
        s.focusable = false;
        s.selectable = true;
        s.selected = list()->chosenRow() == _index;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid()) {
            list()->pressRow(_index);
        }
    }

private:
    L* list() const { return static_cast<L*>(owner()); }
    int _index;
};

// Lets the painted controls report their value and range (what the toolkit cannot know for
// a slider mapped to another range, or a stepper drawn by hand). Installed by the controls
// that need it when the first one is built; calling it again does nothing.
void installKitAccessibility();

// Installs a factory of accessibility interfaces once, however often it is asked for.
void installAccessibleFactory(QAccessibleInterface* (*factory)(const QString& key, QObject* object));

} // namespace detail

} // namespace ostrim
