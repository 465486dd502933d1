#pragma once

#include <exception>
#include <optional>

#include <QList>
#include <QMap>
#include <QString>

#include "core/state/async_value.h"
#include "features/servers/user_presence.h"
#include "features/friends/friend_records.h"
#include "shared/utils/date_time.h"

namespace ostrim {

// What the friends table shows, worked out from the three lists without any view, so that
// the segments, the filter and the order can be checked on their own.

enum class FriendsSegment { all, online, pending, blocked };

QString segmentLabel(FriendsSegment segment);

// The friends with the live presence in place of the loaded status, where it has one.
QList<FriendInfo> withLivePresence(const QList<FriendInfo>& friends, const PresenceMap& presence);

// An empty query lets everyone pass; otherwise the display name or the user name must
// contain it, letter case aside and the query as typed (not trimmed).
bool matchesFilter(const std::optional<QString>& displayName, const QString& username, const QString& query);

// The friends that pass the filter: everyone present (online, idle, dnd) before everyone
// offline, each group by name with letter case aside.
QList<FriendInfo> shownFriends(const QList<FriendInfo>& friends, const QString& query);

// "—" for no time, else how long ago: "just now" under a minute (the future too), then
// minutes, hours, days, months of 30 days and years of 365 days, every division truncated.
QString lastSeenText(const std::optional<DateTime>& at, const DateTime& now);

// "None", "1 server", "2 servers".
QString mutualServersText(int count);

// One line of a segment's list.
struct FriendsTableItem {
    enum class Kind { label, gap, header, pending, friendRow, blockedRow };
    Kind kind = Kind::label;
    QString text;                          // the label
    std::optional<PendingRequest> request; // a pending row
    std::optional<FriendInfo> person;      // a friend or blocked row
    bool operator==(const FriendsTableItem&) const = default;
};

// The body of the selected segment: a failed first load, an empty state or the list.
struct FriendsTableBody {
    enum class Kind { error, empty, list };
    Kind kind = Kind::list;
    std::exception_ptr error;
    FriendsSegment retry = FriendsSegment::all; // whose list a retry loads again
    QString emptyIcon, emptyTitle, emptySubtitle;
    QList<FriendsTableItem> items;
};

struct FriendsTableInput {
    // The friends with live presence applied, as the holders' states.
    state::AsyncValue<QList<FriendInfo>> friends;
    state::AsyncValue<QList<PendingRequest>> requests;
    state::AsyncValue<QList<FriendInfo>> blocked;
};

// The segment counts (all friends, present friends, every request, every blocked user),
// unaffected by the filter.
QMap<FriendsSegment, int> segmentCounts(const FriendsTableInput& input);

FriendsTableBody friendsTableBody(FriendsSegment segment, const QString& query, const FriendsTableInput& input);

} // namespace ostrim
