/*
 * Gives screen readers a tree for the painted message list: the list, the message rows on screen,
 * and in each row the parts the keyboard reaches. Rows and parts are no QObjects, so their
 * interfaces are made on demand, registered with QAccessible and kept by registration id in their
 * parent, whose destructor deletes them. They hold a message id and look up its index when asked,
 * so they follow a message as it moves and turn invalid once it is gone. The rest turns list
 * changes into events and spoken lines; added rows are gathered by rowsAdded and stay unheard
 * until tellAddedRows.
 */
#include "features/messages/presentation/message_list_accessible.h"

#include <QAccessibleWidget>
#include <QDateTime>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <utility>

#include "features/messages/message_format.h"
#include "features/messages/presentation/message_document.h"
#include "features/messages/presentation/message_links.h"
#include "features/messages/presentation/message_list_view.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim::detail {

namespace {

// A part of a row the keyboard reaches (a link, a reaction chip, Retry): known by its row and
// its place among the row's items.
class RowItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowItemAccessible(MessageListView* view, QString id, int item) : _view(view), _id(std::move(id)), _item(item) {}

    // Looked up anew at each call: false once the view or the message is gone, or the row has no
    // item at this place.
    bool isValid() const override { return bool(current()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    // Defined after MessageRowAccessible, whose full type the search needs.
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override
    {
        const std::optional<RowItem> it = current();
        if (!it) {
            return QAccessible::NoRole;
        }
        // The default covers parts that act in place, such as a reaction chip or Retry. state()
        // reads this role too, so a part given the ButtonMenu role also reports a popup.
        switch (it->part) {
        case RowPart::body:
        case RowPart::image:
        case RowPart::file: return QAccessible::Link;
        case RowPart::authorName: return QAccessible::ButtonMenu;
        default: return QAccessible::PushButton;
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QString text(QAccessible::Text t) const override
    {
        const std::optional<RowItem> it = current();
        if (!it) {
            return {};
        }
        if (t == QAccessible::Name) {
            return it->name;
        }
        if (t == QAccessible::Description && it->part == RowPart::authorName) {
            return QStringLiteral("Opens the user menu");
        }
        // A link's text need not say where it leads, so the destination is spoken along with the
        // name.
        if (t == QAccessible::Description && it->part == RowPart::body) {
            return QStringLiteral("Link to ") + linkDestination(it->link);
        }
        return {};
    }
    QRect rect() const override
    {
        const std::optional<RowItem> it = current();
        const int i = _view ? _view->indexOf(_id) : -1;
        if (!it || i < 0) {
            return {};
        }
        // The item's rect counts from the top of its row, so only y is shifted: an item at y 10 in
        // a row whose top is at 200 lies at 210 in the viewport, and is then mapped to the screen.
        const QRect r = it->rect.translated(0, _view->rowRect(i).top());
        return QRect(_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!current()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        // The row claims focus only when no item is current, and an item only when its own place
        // is, so a row and its item never both report it.
        s.focused = _view->hasFocus() && _view->currentId() == _id && _view->currentItem() == _item;
        s.hasPopup = role() == QAccessible::ButtonMenu;
        return s;
    }
    // This is how a reader finds the press action; other interface types get nullptr.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && current()) {
            // The index is looked up at the moment of the press, as the row may have moved since
            // the reader fetched this item.
            _view->pressItem(_view->indexOf(_id), _item);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QString& id() const { return _id; }
    int item() const { return _item; }

private:
    // The lookup that the item's answers rest on. The item is known by place alone: if the row's
    // items change, this object speaks for whatever now stands there, and for nothing when the
    // place is past the end (place 2 in a row left with two items).
    std::optional<RowItem> current() const
    {
        const int i = _view ? _view->indexOf(_id) : -1;
        if (i < 0) {
            return std::nullopt;
        }
        const std::vector<RowItem> items = _view->itemsOf(i);
        if (_item < 0 || _item >= int(items.size())) {
            return std::nullopt;
        }
        return items.at(size_t(_item));
    }

    // The registry can hold this interface longer than the view lives; the pointer then reads as
    // null and the lookups fail quietly.
    QPointer<MessageListView> _view;
    QString _id;
    int _item;
};

// Rows are known by message id, not index: indexes move as messages arrive.
class MessageRowAccessible : public QAccessibleInterface {
public:
    MessageRowAccessible(MessageListView* view, QString id) : _view(view), _id(std::move(id)) {}
    ~MessageRowAccessible() override
    {
        // QAccessible keeps registered interfaces until they are deleted by id, so the row has to
        // release the items it made.
        for (QAccessible::Id id : std::as_const(_items)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // Being in the list is enough; a row scrolled out of sight stays valid and reports itself as
    // offscreen.
    bool isValid() const override { return index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(_view.data()); }
    // What the keyboard reaches in the row, while it is laid out.
    QAccessibleInterface* child(int at) const override
    {
        const int i = index();
        if (i < 0 || at < 0 || at >= int(_view->itemsOf(i).size())) {
            return nullptr;
        }
        // The same interface is returned for the same place, so a reader that holds an item keeps
        // a known object. An id the registry no longer knows falls through, and the insert below
        // replaces it.
        if (const auto it = _items.constFind(at); it != _items.cend()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it)) {
                return known;
            }
        }
        auto* item = new RowItemAccessible(_view, _id, at);
        _items.insert(at, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int childCount() const override
    {
        const int i = index();
        return i < 0 ? 0 : int(_view->itemsOf(i).size());
    }
    // Compared by message id and place, not by pointer. An item whose place has dropped off the
    // end of the row gives -1.
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        const auto* item = dynamic_cast<const RowItemAccessible*>(c);
        return item && item->id() == _id && item->item() < childCount() ? item->item() : -1;
    }
    // x and y are screen coordinates, matching what the items' rect() returns.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int at = 0; at < childCount(); ++at) {
            if (QAccessibleInterface* c = child(at); c && c->rect().contains(x, y)) {
                return c;
            }
        }
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    // The row has a name only; time, text, reply, reactions, files and sending state are all
    // spoken within it.
    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (t != QAccessible::Name || i < 0) {
            return {};
        }
        return spokenRow(_view, i);
    }

    QRect rect() const override
    {
        const int i = index();
        if (i < 0) {
            return {};
        }
        const QRect r = _view->rowRect(i);
        return QRect(_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = index();
        // A list that is not on screen (another page covers it) shows none of its rows.
        if (i < 0 || !_view->isVisible()) {
            s.invisible = true;
            return s;
        }
        s.selectable = false;
        // A row that is only partly in view still counts as on screen.
        s.offscreen = !_view->viewport()->rect().intersects(_view->rowRect(i));
        s.focusable = true;
        s.focused = _view->hasFocus() && _view->currentId() == _id && _view->currentItem() < 0;
        return s;
    }

    const QString& id() const { return _id; }
    // Gives -1 when the view or the message is gone; callers must test for that before using it as
    // an index.
    int index() const
    {
        return _view ? _view->indexOf(_id) : -1;
    }

private:
    QPointer<MessageListView> _view;
    QString _id;
    // Registration ids by place in the row. Mutable because child() is const yet makes items on
    // first request.
    mutable QHash<int, QAccessible::Id> _items;
};

// Searches the list's children, which hold only rows on screen. An item whose row has scrolled
// away therefore gets the list as its parent, and nullptr if the view is gone.
QAccessibleInterface* RowItemAccessible::parent() const
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(_view.data());
    for (int i = 0; list && i < list->childCount(); ++i) {
        auto* row = dynamic_cast<MessageRowAccessible*>(list->child(i));
        if (row && row->id() == _id) {
            return row;
        }
    }
    return list;
}

// childCount, child and indexOfChild must agree on one numbering: own widgets first, then the
// visible rows. With two widgets and three rows, child 2 is the oldest visible message and child 4
// the newest. The numbers shift on scrolling, so a row is recognised by message id.
class MessageListAccessible : public QAccessibleWidget {
public:
    explicit MessageListAccessible(MessageListView* view) : QAccessibleWidget(view, QAccessible::List) {}

    ~MessageListAccessible() override
    {
        // Deleting a row's interface also deletes the items that row registered.
        for (QAccessible::Id id : std::as_const(_rows)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // The list's own widgets (scroll bar, cards) come first, then the rows on screen, oldest
    // at the top first, as they are read.
    int childCount() const override { return QAccessibleWidget::childCount() + int(visibleIds().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own) {
            return QAccessibleWidget::child(index);
        }
        const QStringList ids = visibleIds();
        const int row = index - own;
        return row >= 0 && row < ids.size() ? rowFor(ids.at(row)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const auto* row = dynamic_cast<const MessageRowAccessible*>(child)) {
            // A row that is not on screen is no child at present and gives -1, even though its
            // interface may still exist.
            const int at = int(visibleIds().indexOf(row->id()));
            return at < 0 ? -1 : QAccessibleWidget::childCount() + at;
        }
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        MessageListView* v = view();
        const QPoint local = v->viewport()->mapFromGlobal(QPoint(x, y));
        if (v->viewport()->rect().contains(local)) {
            const int i = v->rowAt(local);
            // A card on the row is a widget of its own, found below.
            if (i >= 0 && !v->viewport()->childAt(local)) {
                return rowFor(v->messages().at(i).id);
            }
        }
        return QAccessibleWidget::childAt(x, y);
    }

    // The row of a message on screen, nullptr when it is not.
    MessageRowAccessible* shownRow(const QString& id) const
    {
        // The cast holds because rowFor puts nothing but MessageRowAccessible into _rows.
        return visibleIds().contains(id) ? static_cast<MessageRowAccessible*>(rowFor(id)) : nullptr;
    }

private:
    MessageListView* view() const { return static_cast<MessageListView*>(widget()); }

    QStringList visibleIds() const
    {
        MessageListView* v = view();
        QStringList ids;
        if (!v->isVisible()) {
            return ids;
        }
        const QRect area = v->viewport()->rect();
        const auto [first, last] = v->visibleRows();
        // Messages are stored newest first, so counting down gives the oldest first: rows 3 to 6
        // come out as 6, 5, 4, 3. The test against zero keeps a negative range from reaching at(),
        // and the intersection drops rows that lie outside the viewport.
        for (int i = last; i >= first && i >= 0; --i) {
            if (v->rowRect(i).intersects(area)) {
                ids << v->messages().at(i).id;
            }
        }
        return ids;
    }

    // Reuses the row's interface while it is valid, which also keeps the items cached inside it;
    // otherwise a new one is registered under the same message id.
    QAccessibleInterface* rowFor(const QString& id) const
    {
        if (const auto it = _rows.constFind(id); it != _rows.cend()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it); known && known->isValid()) {
                return known;
            }
            // The id is read through the iterator before remove() makes the iterator stale.
            QAccessible::deleteAccessibleInterface(*it);
            _rows.remove(id);
        }
        auto* row = new MessageRowAccessible(view(), id);
        _rows.insert(id, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    mutable QHash<QString, QAccessible::Id> _rows;
};

// Decides by the object's type and ignores the class name. Returning nullptr for other objects
// lets Qt go on to its other factories.
QAccessibleInterface* messageListFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<MessageListView*>(object)) {
        return new MessageListAccessible(view);
    }
    return nullptr;
}

} // namespace

void installMessageListAccessibility() { installAccessibleFactory(messageListFactory); }

namespace {

// Gives nullptr when the view's interface is of another kind, for instance if the factory was not
// installed; row events are then left out.
MessageListAccessible* listOf(MessageListView* view)
{
    return dynamic_cast<MessageListAccessible*>(QAccessible::queryAccessibleInterface(view));
}

} // namespace

static void announceCurrentRow(MessageListView* view)
{
    // Without a listening reader no interfaces are built, and without keyboard focus there is no
    // focus move to tell.
    if (!readerListening() || !view || !view->hasFocus()) {
        return;
    }
    MessageListAccessible* list = listOf(view);
    MessageRowAccessible* row = list ? list->shownRow(view->currentId()) : nullptr;
    if (!row) {
        return;
    }
    // child() gives nullptr for a place the row no longer has, and the row itself is then
    // announced as focused.
    QAccessibleInterface* focused = view->currentItem() >= 0 ? row->child(view->currentItem()) : nullptr;
    QAccessibleEvent event(focused ? focused : row, QAccessible::Focus);
    tellReader(event);
}

static void announceRowsMoved(MessageListView* view)
{
    if (readerListening()) {
        // Sent for the list as a whole, so that the reader asks for its children again.
        QAccessibleEvent event(view, QAccessible::ObjectReorder);
        tellReader(event);
    }
}

namespace {

void tellOfRows(MessageListView* view, const QStringList& ids, QAccessible::Event what)
{
    if (!readerListening() || !view || !view->isVisible()) {
        return;
    }
    MessageListAccessible* list = listOf(view);
    for (const QString& id : ids) {
        // Rows off screen are skipped, since they are not in the tree the reader sees.
        if (MessageRowAccessible* row = list ? list->shownRow(id) : nullptr) {
            QAccessibleEvent event(row, what);
            tellReader(event);
        }
    }
}

} // namespace

namespace {

// What the row shows as text, without its markup, the text as written before it is laid out.
QString shownText(const MessageListView* view, int index)
{
    const detail::MessageRow* row = view->rowLayout(index);
    // simplified() turns line breaks and runs of spaces into single spaces, so a message of
    // several lines is spoken as one.
    return (row && row->body() ? row->body()->toPlainText() : view->messages().at(index).content).simplified();
}

QString arrivalText(const MessageListView* view, int index)
{
    const Message& m = view->messages().at(index);
    QString said = shownText(view, index);
    // A message with files and no text is announced by its first file only, as in "Ada: plan.pdf";
    // spokenRow names them all.
    if (said.isEmpty() && !m.attachments.isEmpty()) {
        said = m.attachments.first().filename;
    }
    // Both values go into one arg() call, so a "%1" or "%2" typed in a name or message is not
    // taken for a placeholder.
    return said.isEmpty() ? shownAuthorName(m) : QStringLiteral("%1: %2").arg(shownAuthorName(m), said);
}

} // namespace

static void announceNewRows(MessageListView* view, const QStringList& ids)
{
    // The created events reach only rows on screen, while the spoken lines below also cover
    // arrivals that are scrolled out of view.
    tellOfRows(view, ids, QAccessible::ObjectCreated);
    if (!view || !view->isVisible()) {
        return;
    }
    // Unset when the user is unknown; no message then counts as the user's own.
    const std::optional<QString>& self = view->settings().userId;
    // The ids come newest first; they are heard in the order they were written.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        // The ids were gathered earlier, so a message may have left the list by now and is passed
        // over.
        const int index = view->indexOf(*it);
        if (index < 0) {
            continue;
        }
        const Message& m = view->messages().at(index);
        // Failure is tested first so that it is heard even for the user's own message. Otherwise,
        // messages still sending and those by the user are not read back.
        if (m.isFailed) {
            announce(view, QStringLiteral("Failed to send: ") + shownText(view, index));
        } else if (!m.isSending && !(self && m.authorId == *self)) {
            announce(view, arrivalText(view, index));
        }
    }
}

static void announceChangedRows(MessageListView* view, const QStringList& ids)
{
    // A row's name spells out the whole message, so an edit, a new reaction or a changed sending
    // state alters the name.
    tellOfRows(view, ids, QAccessible::NameChanged);
    if (!view || !view->isVisible()) {
        return;
    }
    // A row changes to failed once per try: the send that failed is heard, not only seen.
    for (const QString& id : ids) {
        if (const int index = view->indexOf(id); index >= 0 && view->messages().at(index).isFailed) {
            announce(view, QStringLiteral("Failed to send: ") + shownText(view, index));
        }
    }
}

// Builds one line with parts joined by a full stop, for example "Ada, 10:30: done (edited).
// reactions: x 2, y 1. attachment: a.png". The index must be valid, as it goes straight to at().
QString spokenRow(const MessageListView* view, int index)
{
    const Message& m = view->messages().at(index);
    const RowSettings& settings = view->settings();
    const MessageRow* row = view->rowLayout(index);
    // What the row shows: the laid-out body when it has one, else the text as written.
    const QString body = (row && row->body() ? row->body()->toPlainText() : m.content).trimmed();
    const QDateTime now = QDateTime::currentDateTime();
    // A laid-out row supplies the time it shows itself; otherwise it is formatted here, from an
    // empty QDateTime when the message has no creation time.
    const QString when = row ? row->shownTime(now) : formatTimestamp(m.createdAt ? localTimeOf(*m.createdAt) : QDateTime(), now, settings.clock24h);
    QStringList parts;
    parts << QStringLiteral("%1, %2").arg(shownAuthorName(m), when);
    QString said = body;
    if (m.editedAt) {
        said += said.isEmpty() ? QStringLiteral("(edited)") : QStringLiteral(" (edited)");
    }
    if (!said.isEmpty()) {
        // Added to the first part, so the text follows name and time after a colon rather than as
        // a sentence of its own.
        parts.last() += QStringLiteral(": ") + said;
    }
    if (m.replyTo) {
        // The quoted message is spoken when it is at hand; with only its id known, the row just
        // says that it is a reply.
        parts << QStringLiteral("replying to %1: %2").arg(shownAuthorName(*m.replyTo), shownTextOf(m.replyTo->content).simplified());
    } else if (m.replyToId) {
        parts << QStringLiteral("replying to a message");
    }
    if (!m.reactions.isEmpty()) {
        QStringList reactions;
        for (const Reaction& r : m.reactions) {
            reactions << QStringLiteral("%1 %2").arg(shownLine(r.emoji)).arg(r.count);
        }
        parts << QStringLiteral("reactions: ") + reactions.join(QStringLiteral(", "));
    }
    if (!m.attachments.isEmpty()) {
        QStringList files;
        for (const Attachment& a : m.attachments) {
            files << a.filename;
        }
        parts << (m.attachments.size() == 1 ? QStringLiteral("attachment: ") : QStringLiteral("attachments: "))
                     + files.join(QStringLiteral(", "));
    }
    // Failure wins if both flags are set, so a row is never spoken as failed and sending at once.
    if (m.isFailed) {
        parts << QStringLiteral("failed to send");
    } else if (m.isSending) {
        parts << QStringLiteral("sending");
    }
    return parts.join(QStringLiteral(". "));
}

void MessageListAnnouncer::rowsMoved() { announceRowsMoved(&_view); }

void MessageListAnnouncer::currentRowChanged() { announceCurrentRow(&_view); }

void MessageListAnnouncer::currentRowChangedLater()
{
    // Runs once control is back in the event loop and reads the current row then, not at the time
    // of the call. With the view as context, the timer's call is dropped if the view is destroyed
    // first.
    QTimer::singleShot(0, &_view, [self = QPointer<MessageListView>(&_view)] {
        if (self) {
            announceCurrentRow(self);
        }
    });
}

void MessageListAnnouncer::rowsAdded(const MessageList& newest)
{
    // Newest first, as the rows are: the rows of this turn are newer than any still untold.
    QStringList ids;
    ids.reserve(newest.size() + _untoldIds.size());
    for (const Message& m : newest) {
        ids << m.id;
    }
    // With b, a untold and d, c arriving, the list becomes d, c, b, a; announceNewRows walks it
    // backwards and speaks a, b, c, d.
    _untoldIds = ids + _untoldIds;
}

void MessageListAnnouncer::tellAddedRows()
{
    if (!_untoldIds.isEmpty()) {
        // The list is emptied before anything is announced, so ids are not told twice and rows
        // added meanwhile wait for the next call.
        announceNewRows(&_view, std::exchange(_untoldIds, {}));
    }
}

void MessageListAnnouncer::rowsChanged(const QStringList& ids) { announceChangedRows(&_view, ids); }

} // namespace ostrim::detail
