/*
 * Checks the friends table through plain function calls: prepared lists go into friendsTableBody,
 * and describe flattens the result to one string that a test row can state in full. Other tests
 * cover the segment counts, live presence, the last-seen and mutual-server texts, and reading a
 * search hit from JSON. Qt Test runs a function such as body once for each row that body_data
 * adds, and QFETCH picks up that row's columns by name. The constant lists are shared, so an entry
 * added there changes expected rows and counts in several tests.
 */
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

#include "features/friends/presentation/friends_table_model.h"
#include "features/friends/search_result.h"
#include "shared/utils/decode_error.h"

using namespace ostrim;

namespace {

using Friends = state::AsyncValue<QList<FriendInfo>>;
using Requests = state::AsyncValue<QList<PendingRequest>>;

// The id is derived from the username, so "zed" gets "id-zed", the key the presence test uses. A
// null displayName leaves that field as FriendInfo sets it up, which is how the friends without a
// display name are made. Status 0 lists as offline here; 1, 2 and 3 list as present.
FriendInfo person(const char* username, const char* displayName, int status)
{
    FriendInfo f;
    f.userId = QStringLiteral("id-") + QLatin1String(username);
    f.username = QLatin1String(username);
    if (displayName) {
        f.displayName = QLatin1String(displayName);
    }
    f.status = status;
    return f;
}

PendingRequest request(const char* username, const char* direction)
{
    PendingRequest r;
    r.friendshipId = QStringLiteral("fr-") + QLatin1String(username);
    r.username = QLatin1String(username);
    r.direction = QLatin1String(direction);
    return r;
}

// Present and offline friends whose names sort differently with and without letter case,
// a received request, two sent ones (one with a direction the client does not know) and
// a blocked user.
const QList<FriendInfo> kFriends{person("zed", "Zoe Ann", 0), person("bob", "Bob", 0), person("al", nullptr, 0),
                                 person("cal", "Cal Smith", 2), person("bea", nullptr, 1), person("dan", "dan", 3)};
const QList<PendingRequest> kRequests{request("cy", "incoming"), request("dee", "outgoing"),
                                      request("odd", "sideways")};
const QList<FriendInfo> kBlocked{person("eve", "Eve", 0)};

std::exception_ptr failure() { return std::make_exception_ptr(std::runtime_error("offline")); }

// Starts from three loaded lists and swaps one for the state the variant names. A name that
// matches no branch, the empty one included, returns the loaded lists, so a misspelt variant does
// not fail by itself: its row runs against the default data.
FriendsTableInput lists(const QString& variant)
{
    FriendsTableInput in{Friends::data(kFriends), Requests::data(kRequests), Friends::data(kBlocked)};
    if (variant == QLatin1String("all offline")) {
        in.friends = Friends::data({person("zed", nullptr, 0)});
    } else if (variant == QLatin1String("friends loading")) {
        in.friends = Friends::loading();
    } else if (variant == QLatin1String("friends failed")) {
        in.friends = Friends::error(failure());
    } else if (variant == QLatin1String("friends reload failed")) {
        // Value and error together: withError is put on top of loaded data, so the old rows are
        // still expected. Friends::error above has no list to fall back on, and its row expects
        // the error body.
        in.friends = Friends::data(kFriends).withError(failure());
    } else if (variant == QLatin1String("requests failed")) {
        in.requests = Requests::error(failure());
    } else if (variant == QLatin1String("blocked failed")) {
        in.blocked = Friends::error(failure());
    } else if (variant == QLatin1String("no requests")) {
        in.requests = Requests::data({});
    }
    return in;
}

// The body as one line: its items, or what stands in their place.
QString describe(const FriendsTableBody& body)
{
    using Kind = FriendsTableItem::Kind;
    if (body.kind == FriendsTableBody::Kind::error) {
        return QStringLiteral("error, retry ") + segmentLabel(body.retry);
    }
    if (body.kind == FriendsTableBody::Kind::empty) {
        return body.emptyTitle;
    }
    QStringList parts;
    for (const FriendsTableItem& item : body.items) {
        switch (item.kind) {
        case Kind::label: parts << item.text; break;
        case Kind::gap: parts << QStringLiteral("gap"); break;
        case Kind::header: parts << QStringLiteral("header"); break;
        case Kind::pending: parts << QStringLiteral("req ") + item.request->username; break;
        case Kind::friendRow: parts << item.person->username; break;
        case Kind::blockedRow: parts << QStringLiteral("blocked ") + item.person->username; break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

DateTime utc(const char* text) { return DateTime::parse(QString::fromLatin1(text)); }

} // namespace

class FriendsTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void body_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<FriendsSegment>("segment");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("shown");
        using S = FriendsSegment;
        // bea, Cal Smith and dan are present, then al, Bob and Zoe Ann follow offline. A
        // case-sensitive sort would put Cal Smith before bea and Bob before al.
        const QString friendRows = QStringLiteral("bea | cal | dan | al | bob | zed");
        QTest::newRow("all: received requests, then present before offline, names without case")
            << "" << S::all << "" << "INCOMING REQUESTS — 1 | req cy | gap | header | " + friendRows;
        QTest::newRow("online: no requests above") << "" << S::online << "" << "header | bea | cal | dan";
        // cy does not contain "smi" yet keeps its row: in the All segment the filter narrows the
        // friends, not the requests above them.
        QTest::newRow("filter inside display name, any case")
            << "" << S::all << "SMI" << "INCOMING REQUESTS — 1 | req cy | gap | header | cal";
        QTest::newRow("filter on the username of one without display name")
            << "" << S::online << "EA" << "header | bea";
        // The query is not trimmed. A space is found in "Cal Smith" and "Zoe Ann", and none of the
        // other friends has one.
        QTest::newRow("a single space matches names that hold one")
            << "" << S::all << " " << "INCOMING REQUESTS — 1 | req cy | gap | header | cal | zed";
        QTest::newRow("no friend matches: header stays under the requests")
            << "" << S::all << "zzz" << "INCOMING REQUESTS — 1 | req cy | gap | header";
        QTest::newRow("no friend matches and no requests") << "no requests" << S::all << "zzz" << "No one matches that";
        QTest::newRow("online, nobody matches") << "" << S::online << "zzz" << "No one matches that";
        // In the Online segment the empty text depends on the filter: with nothing typed it says
        // there are no friends, with a query it says that no one matches.
        QTest::newRow("online, all offline, empty filter") << "all offline" << S::online << "" << "No friends yet";
        QTest::newRow("first load still running: only the requests")
            << "friends loading" << S::all << "" << "INCOMING REQUESTS — 1 | req cy | gap | header";
        QTest::newRow("first load still running, online") << "friends loading" << S::online << "" << "No friends yet";
        QTest::newRow("first load failed") << "friends failed" << S::all << "" << "error, retry All";
        QTest::newRow("failed reload keeps the last list") << "friends reload failed" << S::online << ""
                                                           << "header | bea | cal | dan";
        QTest::newRow("pending: received, then every other direction as sent")
            << "" << S::pending << "" << "INCOMING — 1 | req cy | gap | SENT — 2 | req dee | req odd";
        // "d" is in dee and odd but not in cy, so the incoming group goes away with its label, and
        // the gap that separates the two groups goes with it.
        QTest::newRow("pending filtered to sent ones: no gap") << "" << S::pending << "d" << "SENT — 2 | req dee | req odd";
        QTest::newRow("pending, nothing matches") << "" << S::pending << "zzz" << "Nothing pending";
        QTest::newRow("pending failed") << "requests failed" << S::pending << "" << "error, retry Pending";
        QTest::newRow("all with failed requests shows the friends alone") << "requests failed" << S::all << ""
                                                                          << "header | " + friendRows;
        QTest::newRow("blocked, under the column headings") << "" << S::blocked << "" << "header | blocked eve";
        QTest::newRow("blocked, filtered away") << "" << S::blocked << "x" << "Nobody blocked";
        QTest::newRow("blocked failed") << "blocked failed" << S::blocked << "" << "error, retry Blocked";
    }
    void body()
    {
        QFETCH(QString, variant);
        QFETCH(FriendsSegment, segment);
        QFETCH(QString, query);
        QFETCH(QString, shown);
        QCOMPARE(describe(friendsTableBody(segment, query, lists(variant))), shown);
    }

    void countsIgnoreTheFilterAndFollowLivePresence()
    {
        FriendsTableInput in = lists(QString());
        // Pending 3 is the received request plus both others; online 3 is bea, cal and dan.
        const QMap<FriendsSegment, int> expected{
            {FriendsSegment::all, 6}, {FriendsSegment::online, 3}, {FriendsSegment::pending, 3}, {FriendsSegment::blocked, 1}};
        QCOMPARE(segmentCounts(in), expected);
        // Live presence wins over the status the list was loaded with, both ways.
        const PresenceMap presence{{QStringLiteral("id-zed"), UserStatus::online}, {QStringLiteral("id-bea"), UserStatus::offline}};
        // zed comes online while bea goes offline, so the count stays 3 and could not show the
        // change alone. The row comparison does: bea is gone and zed has joined cal and dan.
        in.friends = Friends::data(withLivePresence(kFriends, presence));
        QCOMPARE(segmentCounts(in).value(FriendsSegment::online), 3);
        QCOMPARE(describe(friendsTableBody(FriendsSegment::online, QString(), in)), QStringLiteral("header | cal | dan | zed"));
    }

    void lastSeen_data()
    {
        QTest::addColumn<qint64>("secondsAgo"); // -1: no time
        QTest::addColumn<QString>("text");
        const qint64 day = 86400;
        // The casts matter: the column is qint64, and Qt Test rejects a plain int in a column of
        // another type.
        QTest::newRow("none") << qint64(-1) << "—";
        QTest::newRow("in the future") << qint64(-3600) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("60 s") << qint64(60) << "1m ago";
        QTest::newRow("59 min 59 s") << qint64(3599) << "59m ago";
        QTest::newRow("90 min") << qint64(5400) << "1h ago";
        QTest::newRow("23 h 59 min") << qint64(day - 60) << "23h ago";
        QTest::newRow("1 day") << day << "1d ago";
        QTest::newRow("29 days") << 29 * day << "29d ago";
        // Units are cut, not rounded, with 30 days to a month: 45 / 30 gives 1, and 359 / 30 gives
        // 11.
        QTest::newRow("45 days") << 45 * day << "1mo ago";
        QTest::newRow("359 days") << 359 * day << "11mo ago";
        // 362 / 30 is 12, one more than the month text goes up to, while 362 / 365 is 0, so the
        // year count is raised to 1. At 800 days, 800 / 365 gives 2.
        QTest::newRow("362 days: 12 months, still 0 years, shown as 1") << 362 * day << "1y ago";
        QTest::newRow("800 days") << 800 * day << "2y ago";
    }
    void lastSeen()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A stated zone other than the clock's must not shift the arithmetic.
        const DateTime now = utc("2024-06-30T12:00:00Z");
        std::optional<DateTime> at;
        // -1 stands for no time at all and leaves the optional empty, so this column cannot
        // express a moment one second ahead; the future row uses -3600.
        if (secondsAgo != -1) {
            at = DateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() - secondsAgo * 1000000, false);
        }
        QCOMPARE(lastSeenText(at, now), text);
        // 13:59:30 at +02:00 is 11:59:30 UTC, 30 seconds before now and so under the one-minute
        // limit.
        QCOMPARE(lastSeenText(utc("2024-06-30T13:59:30+02:00"), now), QStringLiteral("just now"));
    }

    void mutualServers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "None";
        QTest::newRow("1") << 1 << "1 server";
        QTest::newRow("2") << 2 << "2 servers";
    }
    void mutualServers()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(mutualServersText(count), text);
    }

    void searchResultReader_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relation");
        QTest::newRow("full") << QJsonObject{{"id", "u1"}, {"username", "bo"}, {"display_name", "Bo B"},
                                             {"avatar_url", "https://a/b.png"}, {"friendship_status", "pending_incoming"}}
                              << true << "Bo B" << "pending_incoming";
        // With no display_name, name() falls back to the username; with neither, as in the next
        // row, it is empty.
        QTest::newRow("no relation acts as none") << QJsonObject{{"id", "u1"}, {"username", "bo"}} << true << "bo"
                                                  << "none";
        QTest::newRow("nulls take the defaults")
            << QJsonObject{{"id", QJsonValue::Null}, {"display_name", QJsonValue::Null}, {"friendship_status", QJsonValue::Null}}
            << true << "" << "none";
        QTest::newRow("unknown relation kept") << QJsonObject{{"friendship_status", "muted"}} << true << "" << "muted";
        // A missing or null field takes a default, but a value of the wrong JSON type is an error:
        // 5 is not turned into "5", nor true into a relation.
        QTest::newRow("numeric id fails") << QJsonObject{{"id", 5}} << false << "" << "";
        QTest::newRow("relation as a flag fails") << QJsonObject{{"friendship_status", true}} << false << "" << "";
    }
    void searchResultReader()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, reads);
        QFETCH(QString, name);
        QFETCH(QString, relation);
        try {
            // Both outcomes are checked: a row that must fail stops at QVERIFY(reads) if the
            // reader returns, and a row that must read fails in the catch if TypeError is thrown.
            const SearchResult r = SearchResult::fromJson(json);
            QVERIFY(reads);
            QCOMPARE(r.name(), name);
            QCOMPARE(r.friendshipStatus, relation);
        } catch (const TypeError&) {
            QVERIFY(!reads);
        }
    }
};

QTEST_MAIN(FriendsTableTest)
#include "tst_friends_table.moc"
