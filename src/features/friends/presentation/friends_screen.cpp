/*
 * Builds the friends page: a painted header above a table whose body switches between an error
 * view, an empty state and a lazily built list. Provider changes, segment clicks and filter edits
 * all end in redraw(), which reads the providers afresh, lets friendsTableBody() choose what to
 * show and hands the list its keyed items. The list wraps an item in a TableItemView, which calls
 * back into buildItem() for the row itself. Row actions start coroutines that call the notifiers
 * and check a QPointer before they touch the table again. They don't edit the rows; a change shows
 * once a watched provider reports it.
 */
#include "features/friends/presentation/friends_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/router/router_lookup.h"
#include "core/theme/icons.h"
#include "shared/widgets/lazy_list.h"
#include "shared/widgets/two_lines.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/friends/friends_notifier.h"
#include "features/friends/presentation/friends_table.h"
#include "features/friends/presentation/friends_cells.h"
#include "features/friends/presentation/friends_section_label.h"
#include "features/friends/presentation/friends_empty_state.h"
#include "features/friends/presentation/search_field.h"
#include "features/friends/presentation/user_search_dialog.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

constexpr int kMaxTableWidth = 1100;
constexpr int kHeaderHeight = 40;
// The order counts: the constructor makes one button per entry, and redraw() pairs _segments[i]
// with kSegments[i].
constexpr FriendsSegment kSegments[] = {FriendsSegment::all, FriendsSegment::online, FriendsSegment::pending,
                                        FriendsSegment::blocked};

// The items' keys: what they show, so a kept row keeps its place.
QString keyOf(const FriendsTableItem& item)
{
    using Kind = FriendsTableItem::Kind;
    // The prefixes keep a request, a friend and a blocked user apart even if their ids are equal.
    // Gaps and headers have constant keys, so redraw() has to tell repeats apart.
    switch (item.kind) {
    case Kind::label: return QStringLiteral("label:") + item.text;
    case Kind::gap: return QStringLiteral("gap");
    case Kind::header: return QStringLiteral("header");
    case Kind::pending: return QStringLiteral("request:") + item.request->friendshipId;
    case Kind::friendRow: return QStringLiteral("friend:") + item.person->userId;
    case Kind::blockedRow: return QStringLiteral("blocked:") + item.person->userId;
    }
    return {};
}

// Serves both as the list's estimate and as the fixed height of the built TableItemView, so the
// two agree. The numbers must match what buildItem() returns: 28 for SectionLabel, 26 for
// TableHeader, 16 for the gap, since the content is stretched over exactly this height.
int heightOf(const FriendsTableItem& item)
{
    using Kind = FriendsTableItem::Kind;
    switch (item.kind) {
    case Kind::label: return 28;
    case Kind::gap: return 16;
    case Kind::header: return 26;
    default: return detail::kRowHeight;
    }
}

// Has no parent yet; the TableRow it is passed to adopts it.
QWidget* textCell(const QString& text)
{
    return new detail::ElidedLabel(text, TextStyle::bodySmall, &HalvoColors::textMuted);
}

} // namespace

FriendsTable::FriendsTable(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(12);

    // The segments are tabs: one stop of the Tab chain, Left and Right move between them.
    auto* bar = new QWidget(this);
    auto* toolbar = new QHBoxLayout(bar);
    toolbar->setContentsMargins(12, 0, 12, 0);
    toolbar->setSpacing(4);
    new KeyboardList(bar, KeyboardList::Axis::horizontal);
    for (FriendsSegment s : kSegments) {
        auto* button = new detail::SegmentButton(segmentLabel(s), bar);
        connect(button, &QAbstractButton::clicked, this, [this, s] { setSegment(s); });
        // `selected` asks the button each time instead of storing a value, so SegmentButton::set()
        // only has to report that the answer changed.
        KeyboardList::markRow(button, {.role = QAccessible::PageTab, .activate = [button] { button->click(); },
                                       .selected = [button] { return button->isSelected(); }});
        _segments << button;
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);
    _filter = new detail::SearchField(QStringLiteral("Filter"), &HalvoColors::surfaceRaised, 6, 28, bar);
    _filter->setMaximumWidth(200);
    _filter->setMinimumWidth(140);
    connect(_filter->field(), &QLineEdit::textChanged, this, &FriendsTable::setQuery);
    // The filter shares the spare width with the stretch before it, but stays between 140 and 200
    // wide.
    toolbar->addWidget(_filter, 1);
    column->addWidget(bar);

    _body = new QStackedWidget(this);
    _errorHolder = new QWidget(_body);
    // Stays empty until the first error; redraw() then keeps one error view at a time in it.
    _errorHolder->setLayout(new QVBoxLayout);
    _body->addWidget(_errorHolder);
    _empty = new detail::EmptyState(_body);
    _body->addWidget(_empty);
    _list = new LazyList(_body);
    _list->setPadding(0, 24);
    // The rows and their actions are one stop of the Tab chain, walked with the arrow keys.
    new KeyboardList(_list);
    _body->addWidget(_list);
    column->addWidget(_body, 1);

    // These are the same four providers that input() reads. One added there needs a watch here
    // too, or the table keeps its old value until something else redraws it.
    _watches.push_back(_container.watch(friendsProvider.ref(), [this] { redraw(); }));
    _watches.push_back(_container.watch(pendingRequestsProvider.ref(), [this] { redraw(); }));
    _watches.push_back(_container.watch(blockedUsersProvider.ref(), [this] { redraw(); }));
    _watches.push_back(_container.watch(userPresenceProvider.ref(), [this] { redraw(); }));
    // Must come last: redraw() uses the segment buttons, the stacked body and its three pages.
    redraw();
}

// The query is kept, so the filter text also applies to the newly chosen segment.
void FriendsTable::setSegment(FriendsSegment segment)
{
    _segment = segment;
    redraw();
}

// Changes what the table filters by and leaves the text of the filter field alone; typing in the
// field arrives here through textChanged.
void FriendsTable::setQuery(const QString& query)
{
    _query = query;
    redraw();
}

QWidget* FriendsTable::shownBody() const { return _body->currentWidget(); }

// Rows for which widgetAt() gives no TableItemView are left out, so a position in the result is
// not an item index.
QList<detail::TableItemView*> FriendsTable::builtItems() const
{
    QList<detail::TableItemView*> built;
    for (int i = 0; i < _list->count(); ++i) {
        if (auto* view = qobject_cast<detail::TableItemView*>(_list->widgetAt(i))) {
            built << view;
        }
    }
    return built;
}

FriendsTableInput FriendsTable::input()
{
    FriendsTableInput in;
    in.friends = _container.read(friendsProvider.ref()).state();
    // Without a value there is nothing to lay presence over, and the loading or error state passes
    // through as it is.
    if (in.friends.hasValue()) {
        const QList<FriendInfo> live =
            withLivePresence(in.friends.value(), _container.read(userPresenceProvider.ref()).value());
        // data(live) alone would lose the state around the list, so an error or a running load is
        // put back on it. The error is tested first and wins if both are set.
        in.friends = in.friends.hasError() ? state::AsyncValue<QList<FriendInfo>>::data(live).withError(in.friends.errorPtr())
                     : in.friends.isLoading() ? state::AsyncValue<QList<FriendInfo>>::data(live).asLoading()
                                              : state::AsyncValue<QList<FriendInfo>>::data(live);
    }
    in.requests = _container.read(pendingRequestsProvider.ref()).state();
    in.blocked = _container.read(blockedUsersProvider.ref()).state();
    return in;
}

void FriendsTable::redraw()
{
    // One snapshot feeds both the counts and the body, so the numbers on the segments belong to
    // the same data as the rows.
    const FriendsTableInput in = input();
    const QMap<FriendsSegment, int> counts = segmentCounts(in);
    for (int i = 0; i < _segments.size(); ++i) {
        _segments[i]->set(counts.value(kSegments[i]), kSegments[i] == _segment);
    }
    const FriendsTableBody body = friendsTableBody(_segment, _query, in);
    switch (body.kind) {
    case FriendsTableBody::Kind::error: {
        // takeAt() hands over the layout item, and deleting that does not delete its widget, so
        // both are deleted. On the first error the layout is empty and takeAt() returns null.
        if (QLayoutItem* old = _errorHolder->layout()->takeAt(0)) {
            delete old->widget();
            delete old;
        }
        // Copied out because the callback outlives `body`, which ends with this call.
        const FriendsSegment retry = body.retry;
        _errorHolder->layout()->addWidget(new ApiErrorView(
            body.error,
            [this, retry] {
                // `all` and `online` both show the friends list, so either one reaches the last
                // branch and refreshes friendsProvider.
                if (retry == FriendsSegment::pending) {
                    _container.read(pendingRequestsProvider.ref()).refresh();
                } else if (retry == FriendsSegment::blocked) {
                    _container.read(blockedUsersProvider.ref()).refresh();
                } else {
                    _container.read(friendsProvider.ref()).refresh();
                }
            },
            _errorHolder));
        _body->setCurrentWidget(_errorHolder);
        return;
    }
    case FriendsTableBody::Kind::empty:
        _empty->set(body.emptyIcon, body.emptyTitle, body.emptySubtitle);
        _body->setCurrentWidget(_empty);
        return;
    case FriendsTableBody::Kind::list: break;
    }
    LazyList::Items items;
    QSet<QString> seen;
    for (const FriendsTableItem& item : body.items) {
        QString key = keyOf(item);
        // Keys must be unique within the list. With three gaps the first stays "gap", the second
        // becomes "gap+" and the third "gap++"; the suffix follows the order of the items, so an
        // unchanged list gets the same keys on the next redraw.
        while (seen.contains(key)) {
            key += QLatin1Char('+');
        }
        seen.insert(key);
        items.keys << key;
    }
    // The three callbacks outlive `body`, so each holds its own QList, which is implicitly shared
    // and cheap to copy. Index i means the same item here as in items.keys, as both follow the
    // order of body.items.
    const QList<FriendsTableItem> list = body.items;
    items.build = [this, list](int i) -> QWidget* {
        return new detail::TableItemView(list.at(i), [this](const FriendsTableItem& item) { return buildItem(item); });
    };
    // The cast relies on `build` above making nothing but TableItemViews.
    items.update = [list](QWidget* w, int i) { static_cast<detail::TableItemView*>(w)->setItem(list.at(i)); };
    items.estimate = [list](int i) { return heightOf(list.at(i)); };
    _list->setItems(std::move(items));
    _body->setCurrentWidget(_list);
}

namespace {

// A row is read as its person; each action names the person it acts on, so the actions of
// one row are told apart from the same actions of the next. Return on a row does `open`.
detail::TableRow* keyed(detail::TableRow* row, const QString& name, std::function<void()> open = {})
{
    row->setAccessibleName(name);
    // Request and blocked rows pass no `open`, which leaves their `activate` an empty function;
    // only their action buttons do something.
    KeyboardList::markRow(row, {.role = QAccessible::ListItem, .activate = std::move(open)});
    for (detail::RowAction* action : row->actions()) {
        action->setAccessibleName(action->toolTipText() + QLatin1Char(' ') + name);
        KeyboardList::markRow(action, {.role = QAccessible::PushButton, .activate = [action] { action->click(); }});
    }
    return row;
}

} // namespace

// Returns a widget without a parent, which TableItemView::rebuild() adopts and uses at once, so
// the result must not be null. `request` has to be set for a pending item and `person` for a
// friend or blocked one, as they are dereferenced unchecked.
QWidget* FriendsTable::buildItem(const FriendsTableItem& item)
{
    using Kind = FriendsTableItem::Kind;
    using detail::RowAction;
    // The action callbacks capture this pointer and a copy of the record. `item` is only a
    // reference, and the view replaces what it refers to when it is handed a new item.
    QPointer<FriendsTable> self(this);
    switch (item.kind) {
    case Kind::label: return new detail::SectionLabel(item.text);
    case Kind::gap: {
        auto* gap = new QWidget;
        gap->setFixedHeight(16);
        return gap;
    }
    case Kind::header: return new detail::TableHeader;
    case Kind::pending: {
        const PendingRequest r = *item.request;
        QList<RowAction*> actions;
        // Declining an incoming request and cancelling a sent one are the same call on the
        // notifier, so both buttons share this callback.
        auto reject = [self, r] { if (self) self->_reject(r); };
        if (r.isIncoming()) {
            actions << new RowAction(QStringLiteral("check"), QStringLiteral("Accept"), false, [self, r] { if (self) self->_accept(r); })
                    << new RowAction(QStringLiteral("close"), QStringLiteral("Decline"), true, reject);
        } else {
            actions << new RowAction(QStringLiteral("close"), QStringLiteral("Cancel"), true, reject);
        }
        // Requests and blocked people get a fixed status of 0, below the 1 from which a friend's
        // last-seen column reads "now".
        auto* person = new detail::PersonCell(r.userId, r.username, r.displayName, r.avatarUrl, 0);
        // The last-seen column tells here how long ago the request was sent, and the mutual
        // servers stay blank. The time is worked out while the row is built and stands until the
        // row is built again.
        return keyed(new detail::TableRow(person,
                                          textCell(r.isIncoming() ? QStringLiteral("Wants to be friends")
                                                                  : QStringLiteral("Request sent")),
                                          QString(), lastSeenText(r.sentAt, DateTime::now()), actions),
                     person->name());
    }
    case Kind::friendRow: {
        const FriendInfo f = *item.person;
        const QList<RowAction*> actions{
            new RowAction(QStringLiteral("chat_bubble_outline"), QStringLiteral("Message"), false,
                          [self, f] { if (self) self->_message(f); }),
            new RowAction(QStringLiteral("person_remove"), QStringLiteral("Remove friend"), true,
                          [self, f] { if (self) self->_removeFriend(f); })};
        // f.status already has live presence laid over it by input(). Status 0 shows the dot's
        // state with the last-seen time; 1 or more shows "now" instead.
        auto* person = new detail::PersonCell(f.userId, f.username, f.displayName, f.avatarUrl, f.status);
        // Return on a friend opens the conversation, as its Message action does.
        return keyed(new detail::TableRow(person, new detail::StatusCell(f.status, f.statusText),
                                          mutualServersText(f.mutualServers),
                                          f.status < 1 ? lastSeenText(f.lastSeenAt, DateTime::now()) : QStringLiteral("now"),
                                          actions),
                     person->name(), [self, f] { if (self) self->_message(f); });
    }
    case Kind::blockedRow: {
        const FriendInfo b = *item.person;
        const QList<RowAction*> actions{new RowAction(QStringLiteral("lock_open"), QStringLiteral("Unblock"), false,
                                                      [self, b] { if (self) self->_unblock(b); })};
        auto* person = new detail::PersonCell(b.userId, b.username, b.displayName, b.avatarUrl, 0);
        return keyed(new detail::TableRow(person, textCell(QStringLiteral("Blocked")), QString(), QStringLiteral("—"), actions),
                     person->name());
    }
    }
    // Reached only by a kind the switch does not name; an empty widget keeps rebuild() from
    // dereferencing null.
    return new QWidget;
}

// Takes the person by value, as the coroutine can outlive the row whose callback started it. The
// row callbacks drop the returned Task, so a failure has to be caught in here to be seen.
QCoro::Task<> FriendsTable::_message(FriendInfo person)
{
    QPointer<FriendsTable> self(this);
    try {
        const DmInfo dm = co_await _container.read(dmsProvider.ref()).openDm(person.userId);
        // The table may have been destroyed during the await; from here on `this` may be used only
        // if `self` still holds.
        if (!self) {
            co_return;
        }
        // If the id gives no location, or no router is found for the table, nothing opens and no
        // toast appears.
        if (const auto location = dmLocation(dm.id)) {
            if (Router* router = routerFor(self)) {
                router->go(*location);
            }
        }
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Could not open that conversation"));
        }
    }
}

QCoro::Task<> FriendsTable::_removeFriend(FriendInfo person)
{
    QPointer<FriendsTable> self(this);
    const bool confirmed = co_await showConfirmDialog(this, QStringLiteral("Remove friend?"),
                                                      person.name() + QStringLiteral(" will be removed from your friends."),
                                                      QStringLiteral("Remove"));
    // `self` is tested as well as the answer, because the table can go while the dialog is open.
    // Past this point _container can be used again, up to the next await.
    if (!self || !confirmed) {
        co_return;
    }
    try {
        // Success shows no toast; the list follows through the watch on friendsProvider.
        co_await _container.read(friendsProvider.ref()).removeFriend(person.userId);
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Could not remove that friend"));
        }
    }
}

QCoro::Task<> FriendsTable::_accept(PendingRequest request)
{
    QPointer<FriendsTable> self(this);
    // The accepted row goes: the keyboard stays in the list, on the row that comes next.
    const bool inList = _list->isAncestorOf(QApplication::focusWidget());
    try {
        co_await _container.read(pendingRequestsProvider.ref()).acceptRequest(request.friendshipId);
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Could not accept that request"));
        }
        // After a failure nothing is announced and the focus stays where it is.
        co_return;
    }
    if (!self) {
        co_return;
    }
    announce(this, QStringLiteral("You and %1 are now friends").arg(request.name()));
    // `inList` was taken before the await, because the focused row may be gone by now. Focus that
    // is still inside the list is left alone; a null focusWidget() counts as outside it.
    if (inList && !_list->isAncestorOf(QApplication::focusWidget())) {
        // The constructor made this KeyboardList a direct child of the list, so the search need
        // not go down into the rows.
        if (auto* keys = _list->findChild<KeyboardList*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Comes before rows() and tabStop() are read, since accepting may have changed which
            // rows there are.
            keys->refresh();
            if (!keys->rows().isEmpty()) {
                KeyboardList::focusRow(keys->tabStop() ? keys->tabStop() : keys->rows().first());
            }
        }
    }
}

// Runs for both Decline and Cancel, hence the neutral wording of the toast.
QCoro::Task<> FriendsTable::_reject(PendingRequest request)
{
    QPointer<FriendsTable> self(this);
    try {
        co_await _container.read(pendingRequestsProvider.ref()).rejectRequest(request.friendshipId);
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Could not update that request"));
        }
    }
}

QCoro::Task<> FriendsTable::_unblock(FriendInfo person)
{
    QPointer<FriendsTable> self(this);
    try {
        co_await _container.read(blockedUsersProvider.ref()).unblock(person.userId);
        if (self) {
            // `person` is the coroutine's own copy, so the name is still there when the row has
            // gone.
            showToast(self, QStringLiteral("Unblocked ") + person.name());
        }
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Could not unblock that person"));
        }
    }
}

FriendsScreen::FriendsScreen(state::Container& container, QWidget* parent) : QWidget(parent)
{
    detail::repaintOnThemeChange(this);
    _header = new QWidget(this);
    auto* bar = new QHBoxLayout(_header);
    // The bottom margin of 1 keeps the header's contents off the border line that paintEvent()
    // draws there.
    bar->setContentsMargins(16, 0, 12, 1);
    bar->setSpacing(8);
    bar->addWidget(new detail::GlyphView(QStringLiteral("people"), 16, &HalvoColors::textSecondary, QSize(16, 16), _header));
    bar->addWidget(new detail::TextLabel(QStringLiteral("Friends"), TextStyle::titleSmall, &HalvoColors::textPrimary, _header));
    bar->addStretch(1);
    _add = new detail::KitButton(QStringLiteral("Add friend"), detail::ButtonKind::filled, _header);
    _add->setGlyph(QStringLiteral("person_add"));
    // The container is held by reference here and in the table, so it must outlive the screen.
    connect(_add, &QAbstractButton::clicked, this, [this, &container] { showUserSearchDialog(this, container); });
    bar->addWidget(_add);
    _table = new FriendsTable(container, this);
}

// There is no layout on the screen itself; the header and the table get their places only here.
void FriendsScreen::resizeEvent(QResizeEvent*)
{
    _header->setGeometry(0, 0, width(), kHeaderHeight);
    const int tableWidth = std::min(width(), kMaxTableWidth);
    // Centres the table once the cap applies: at a width of 1400 it is 1100 wide and starts at
    // 150, at 900 it fills the width from 0. A screen lower than the header gives height 0, not a
    // negative one.
    _table->setGeometry((width() - tableWidth) / 2, kHeaderHeight, tableWidth, std::max(0, height() - kHeaderHeight));
}

void FriendsScreen::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), c.background);
    // The line lies at y 39, the last row of the header, so the table starting at 40 does not
    // cover it.
    p.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), c.border);
}

namespace detail {

SegmentButton::SegmentButton(const QString& label, QWidget* parent) : Pressable(QAccessible::PushButton, parent), _label(label)
{
    setFixedHeight(28);
    // This policy takes focus by tabbing and not by clicking.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
}

void SegmentButton::set(int count, bool selected)
{
    // redraw() calls this on every button for any change, so equal values must cost no repaint.
    if (count != _count || selected != _selected) {
        // Has to be worked out before _selected is overwritten below.
        const bool changed = selected != _selected;
        _count = count;
        _selected = selected;
        // The count drawn beside the label is heard with it.
        setAccessibleName(_count > 0 ? QStringLiteral("%1, %2").arg(_label).arg(_count) : _label);
        // Told only after _selected is set, as the row's `selected` callback reads it through
        // isSelected().
        if (changed) {
            KeyboardList::rowChanged(this);
        }
        // The count is part of sizeHint(), so the toolbar has to lay out again.
        updateGeometry();
        update();
    }
}

// Mirrors the offsets in paintEvent(): 10 on either side of the text and 6 before the count. A
// label 40 wide gives 60; with a count 7.2 wide it is 73.2, rounded up to 74 so that the last
// digit is not cut.
QSize SegmentButton::sizeHint() const
{
    qreal width = 20 + QFontMetricsF(scaledFont(TextStyle::labelMedium, 12, QFont::DemiBold)).horizontalAdvance(_label);
    if (_count > 0) {
        width += 6 + QFontMetricsF(scaledFont(TextStyle::labelSmall, 11, QFont::Normal)).horizontalAdvance(QString::number(_count));
    }
    return QSize(int(std::ceil(width)), 28);
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_selected || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(_selected ? c.pressedOverlay : c.hoverOverlay);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const QFont labelFont = scaledFont(TextStyle::labelMedium, 12, QFont::DemiBold);
    p.setFont(labelFont);
    p.setPen(_selected ? c.textPrimary : c.textSecondary);
    const qreal labelWidth = QFontMetricsF(labelFont).horizontalAdvance(_label);
    // The extra 1 leaves room for rounding, so the label is not clipped by its own box.
    p.drawText(QRectF(10, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    if (_count > 0) {
        QFont countFont = scaledFont(TextStyle::labelSmall, 11, QFont::Normal);
        countFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        p.setFont(countFont);
        p.setPen(c.textMuted);
        p.drawText(QRectF(10 + labelWidth + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(_count));
    }
    if (KeyboardList::showsFocusMark(this)) {
        // The mark's colour depends on what lies under it: the pressed overlay when selected,
        // otherwise the bare background.
        paintFocusMark(p, QRectF(rect()), 4, focusMarkColor(c, _selected ? c.pressedOverlay : QColor(Qt::transparent), c.background));
    }
}

// Builds the content right away, so _content is set before a resize can reach it.
TableItemView::TableItemView(FriendsTableItem item, std::function<QWidget*(const FriendsTableItem&)> build, QWidget* parent)
    : QWidget(parent), _item(std::move(item)), _build(std::move(build))
{
    rebuild();
}

void TableItemView::setItem(const FriendsTableItem& item)
{
    // A rebuild deletes the row's widgets, and with them any focus or hover inside; an equal item
    // leaves them in place through a redraw.
    if (!(item == _item)) {
        _item = item;
        rebuild();
    }
}

void TableItemView::rebuild()
{
    delete _content;
    _content = _build(_item);
    _content->setParent(this);
    // The height is set before rect() is read below. It can also trigger resizeEvent() at once,
    // which needs _content to be the new widget by then.
    setFixedHeight(heightOf(_item));
    _content->setGeometry(rect());
    // setParent() leaves a widget hidden, and a child added to a visible parent is not shown by
    // itself.
    _content->show();
}

void TableItemView::resizeEvent(QResizeEvent*) { _content->setGeometry(rect()); }

} // namespace detail

} // namespace ostrim
