/*
 * Turns the loaded friends, requests and blocked users into the lines, the empty state or the
 * error that the table draws, with no widget involved. friendsTableBody() picks a builder by
 * segment; the builder first checks for a failed first load, then filters, and falls back to an
 * empty state when no row is left. The lists are read through lastList(), so an error beside an
 * earlier value leaves the rows in place. Nothing is kept between calls: after a change the caller
 * passes the whole input again.
 */
#include "features/friends/presentation/friends_table_model.h"

#include <algorithm>

namespace ostrim {

namespace {

// An empty list stands for a state without a value, so callers can count and filter without a
// check of their own. Only failedFirstLoad() tells a failure from a list that is really empty.
template <class T>
QList<T> lastList(const state::AsyncValue<QList<T>>& state)
{
    return state.hasValue() ? state.value() : QList<T>{};
}

// A failed first load: an error and no earlier list to show instead.
template <class T>
bool failedFirstLoad(const state::AsyncValue<QList<T>>& state)
{
    return state.hasError() && !state.hasValue();
}

// `retry` names the list to load again, not the segment on screen: the online segment fails with
// `all`, since both are drawn from the same friends.
FriendsTableBody errorBody(std::exception_ptr error, FriendsSegment retry)
{
    FriendsTableBody body;
    body.kind = FriendsTableBody::Kind::error;
    body.error = std::move(error);
    body.retry = retry;
    return body;
}

FriendsTableBody emptyBody(const QString& icon, const QString& title, const QString& subtitle)
{
    FriendsTableBody body;
    body.kind = FriendsTableBody::Kind::empty;
    body.emptyIcon = icon;
    body.emptyTitle = title;
    body.emptySubtitle = subtitle;
    return body;
}

// These initialise by position (kind, text, request, person), so a new order of FriendsTableItem's
// fields has to be followed here and in the builders below.
FriendsTableItem label(const QString& text) { return {FriendsTableItem::Kind::label, text, {}, {}}; }
FriendsTableItem gap() { return {FriendsTableItem::Kind::gap, {}, {}, {}}; }
FriendsTableItem pendingItem(const PendingRequest& r) { return {FriendsTableItem::Kind::pending, {}, r, {}}; }

QList<PendingRequest> received(const QList<PendingRequest>& requests)
{
    QList<PendingRequest> out;
    std::copy_if(requests.cbegin(), requests.cend(), std::back_inserter(out), [](const PendingRequest& r) { return r.isIncoming(); });
    return out;
}

// Serves both the all and the online segment; only the former passes requests in `above`. Those
// stay whatever the query says: with one incoming request and a query that matches nobody, the
// body is a label, the pending row, a gap and the header, not the empty state.
FriendsTableBody friendList(const QList<FriendInfo>& friends, const QList<PendingRequest>& above, const QString& query,
                            const FriendsTableInput& input)
{
    if (failedFirstLoad(input.friends)) {
        return errorBody(input.friends.errorPtr(), FriendsSegment::all);
    }
    const QList<FriendInfo> shown = shownFriends(friends, query);
    const QList<PendingRequest> incoming = received(above);
    if (shown.isEmpty() && incoming.isEmpty()) {
        return query.isEmpty()
                   ? emptyBody(QStringLiteral("people"), QStringLiteral("No friends yet"),
                               QStringLiteral("Add someone and they will show up here."))
                   : emptyBody(QStringLiteral("people"), QStringLiteral("No one matches that"),
                               QStringLiteral("Try a different name or username."));
    }
    FriendsTableBody body;
    if (!incoming.isEmpty()) {
        body.items << label(QStringLiteral("INCOMING REQUESTS — %1").arg(incoming.size()));
        for (const PendingRequest& r : incoming) {
            body.items << pendingItem(r);
        }
        body.items << gap();
    }
    body.items << FriendsTableItem{FriendsTableItem::Kind::header, {}, {}, {}};
    for (const FriendInfo& f : shown) {
        body.items << FriendsTableItem{FriendsTableItem::Kind::friendRow, {}, {}, f};
    }
    return body;
}

FriendsTableBody requestList(const QString& query, const FriendsTableInput& input)
{
    if (failedFirstLoad(input.requests)) {
        return errorBody(input.requests.errorPtr(), FriendsSegment::pending);
    }
    QList<PendingRequest> incoming;
    QList<PendingRequest> sent;
    for (const PendingRequest& r : lastList(input.requests)) {
        if (matchesFilter(r.displayName, r.username, query)) {
            (r.isIncoming() ? incoming : sent) << r;
        }
    }
    if (incoming.isEmpty() && sent.isEmpty()) {
        return emptyBody(QStringLiteral("mail_outline"), QStringLiteral("Nothing pending"),
                         QStringLiteral("Requests you send or receive appear here."));
    }
    FriendsTableBody body;
    if (!incoming.isEmpty()) {
        body.items << label(QStringLiteral("INCOMING — %1").arg(incoming.size()));
        for (const PendingRequest& r : incoming) {
            body.items << pendingItem(r);
        }
    }
    if (!sent.isEmpty()) {
        if (!incoming.isEmpty()) {
            body.items << gap();
        }
        body.items << label(QStringLiteral("SENT — %1").arg(sent.size()));
        for (const PendingRequest& r : sent) {
            body.items << pendingItem(r);
        }
    }
    return body;
}

FriendsTableBody blockedList(const QString& query, const FriendsTableInput& input)
{
    if (failedFirstLoad(input.blocked)) {
        return errorBody(input.blocked.errorPtr(), FriendsSegment::blocked);
    }
    FriendsTableBody body;
    // Under the same column headings as the friends, which the rows line up with.
    body.items << FriendsTableItem{FriendsTableItem::Kind::header, {}, {}, {}};
    for (const FriendInfo& b : lastList(input.blocked)) {
        if (matchesFilter(b.displayName, b.username, query)) {
            body.items << FriendsTableItem{FriendsTableItem::Kind::blockedRow, {}, {}, b};
        }
    }
    // The header went in before the loop, so a size of 1 means that no person passed; the body
    // built so far is then dropped for the empty state.
    if (body.items.size() == 1) {
        return emptyBody(QStringLiteral("block"), QStringLiteral("Nobody blocked"),
                         QStringLiteral("Blocked people cannot message you or see your activity."));
    }
    return body;
}

// A status above 0 counts as present, the same test shownFriends() sorts by, so the online count
// agrees with the group at the top of the unfiltered list.
QList<FriendInfo> present(const QList<FriendInfo>& friends)
{
    QList<FriendInfo> out;
    std::copy_if(friends.cbegin(), friends.cend(), std::back_inserter(out), [](const FriendInfo& f) { return f.status > 0; });
    return out;
}

} // namespace

QString segmentLabel(FriendsSegment segment)
{
    switch (segment) {
    case FriendsSegment::all: return QStringLiteral("All");
    case FriendsSegment::online: return QStringLiteral("Online");
    case FriendsSegment::pending: return QStringLiteral("Pending");
    case FriendsSegment::blocked: return QStringLiteral("Blocked");
    }
    return {};
}

QList<FriendInfo> withLivePresence(const QList<FriendInfo>& friends, const PresenceMap& presence)
{
    QList<FriendInfo> out;
    out.reserve(friends.size());
    for (const FriendInfo& f : friends) {
        // A user missing from the map keeps the status that was loaded; no entry does not mean
        // offline.
        const auto live = presence.constFind(f.userId);
        out << (live == presence.cend() ? f : f.withStatus(int(*live)));
    }
    return out;
}

bool matchesFilter(const std::optional<QString>& displayName, const QString& username, const QString& query)
{
    if (query.isEmpty()) {
        return true;
    }
    const QString q = query.toLower();
    // A missing display name is treated as empty text, which cannot contain a non-empty query, so
    // the user name alone decides then.
    return displayName.value_or(QString()).toLower().contains(q) || username.toLower().contains(q);
}

QList<FriendInfo> shownFriends(const QList<FriendInfo>& friends, const QString& query)
{
    QList<FriendInfo> shown;
    std::copy_if(friends.cbegin(), friends.cend(), std::back_inserter(shown),
                 [&](const FriendInfo& f) { return matchesFilter(f.displayName, f.username, query); });
    // Presence is compared first and the name only within a group: Zoe with status 1 comes before
    // Adam with status 0. Names that differ only in letter case compare equal, and the stable sort
    // keeps those in the order they were given.
    std::stable_sort(shown.begin(), shown.end(), [](const FriendInfo& a, const FriendInfo& b) {
        const bool aHere = a.status > 0;
        const bool bHere = b.status > 0;
        if (aHere != bHere) {
            return aHere;
        }
        return a.name().toLower() < b.name().toLower();
    });
    return shown;
}

QString lastSeenText(const std::optional<DateTime>& at, const DateTime& now)
{
    if (!at) {
        return QStringLiteral("—");
    }
    // Whole seconds; each unit below is derived from the one before. 7250 seconds give 120
    // minutes, then 2 hours, so "2h ago".
    const qint64 seconds = (now.microsecondsSinceEpoch() - at->microsecondsSinceEpoch()) / 1000000;
    if (seconds < 60) {
        return QStringLiteral("just now");
    }
    const qint64 minutes = seconds / 60;
    if (minutes < 60) {
        return QStringLiteral("%1m ago").arg(minutes);
    }
    const qint64 hours = minutes / 60;
    if (hours < 24) {
        return QStringLiteral("%1h ago").arg(hours);
    }
    const qint64 days = hours / 24;
    if (days < 30) {
        return QStringLiteral("%1d ago").arg(days);
    }
    const qint64 months = days / 30;
    if (months < 12) {
        return QStringLiteral("%1mo ago").arg(months);
    }
    // Twelve months of 30 days are 360 days, short of a year of 365. From 360 to 364 days the
    // division yields 0 and the max lifts it to 1; 800 days give 2.
    return QStringLiteral("%1y ago").arg(std::max<qint64>(1, days / 365));
}

QString mutualServersText(int count)
{
    if (count == 0) {
        return QStringLiteral("None");
    }
    return QString::number(count) + (count == 1 ? QStringLiteral(" server") : QStringLiteral(" servers"));
}

QMap<FriendsSegment, int> segmentCounts(const FriendsTableInput& input)
{
    const QList<FriendInfo> friends = lastList(input.friends);
    return {{FriendsSegment::all, int(friends.size())},
            {FriendsSegment::online, int(present(friends).size())},
            {FriendsSegment::pending, int(lastList(input.requests).size())},
            {FriendsSegment::blocked, int(lastList(input.blocked).size())}};
}

FriendsTableBody friendsTableBody(FriendsSegment segment, const QString& query, const FriendsTableInput& input)
{
    const QList<FriendInfo> friends = lastList(input.friends);
    switch (segment) {
    case FriendsSegment::all: return friendList(friends, lastList(input.requests), query, input);
    case FriendsSegment::online: return friendList(present(friends), {}, query, input);
    case FriendsSegment::pending: return requestList(query, input);
    case FriendsSegment::blocked: return blockedList(query, input);
    }
    return {};
}

} // namespace ostrim
