/*
 * Checks the friends feature below its widgets: how friends and requests are read from JSON, and
 * how the three lists of friends, requests and blocked users react to commands, failures and a
 * change of account. The readers are called directly on JSON literals. The other tests go through
 * the notifiers to the local backend, whose request log tells a list that was loaded again from
 * one edited in place. A command is run to its end with syncWait, but reloads it sets off may
 * still be under way then, so the lists are waited for before they are compared.
 */
#include <QJsonArray>
#include <QTest>

#include "core/network/api_failure.h"
#include "features/friends/friends_fixture.h"
#include "shared/utils/decode_error.h"

using namespace ostrim;
using ostrim::testing::FriendsFixture;
using ostrim::testing::syncWait;

namespace {

// Returns its argument unchanged. Its parameter type makes the nested braces in the rows below a
// QJsonObject, without naming that type each time.
QJsonObject user(QJsonObject fields) { return fields; }

QStringList sortedNames(QStringList names)
{
    // The parameter is a copy, so sorting leaves the caller's list as it was.
    names.sort();
    return names;
}

template <class T>
QStringList usernames(const QList<T>& list)
{
    // Works for both friends and requests, since either has a username. Sorting makes the
    // comparison independent of the order of the list, but duplicates stay: a person listed twice
    // fails it.
    QStringList names;
    for (const T& entry : list) {
        names << entry.username;
    }
    return sortedNames(names);
}

// The command a row names, with the arguments of the fixture.
QCoro::Task<> run(FriendsFixture& f, const QString& command)
{
    // Hands back the task without waiting for it; the callers do that with syncWait, where a
    // failure also surfaces. Decline and cancel are the same call and differ only in the request:
    // the one from Cy or the one to Dee.
    if (command == QLatin1String("send request")) {
        return f.requests().sendRequest(f.fay.username);
    }
    if (command == QLatin1String("accept")) {
        return f.requests().acceptRequest(f.fromCy);
    }
    if (command == QLatin1String("decline")) {
        return f.requests().rejectRequest(f.fromCy);
    }
    if (command == QLatin1String("cancel")) {
        return f.requests().rejectRequest(f.toDee);
    }
    if (command == QLatin1String("remove friend")) {
        return f.friends().removeFriend(f.other.id);
    }
    if (command == QLatin1String("block")) {
        return f.blocked().block(f.other.id);
    }
    if (command == QLatin1String("unblock")) {
        return f.blocked().unblock(f.eve.id);
    }
    // Ends the program, so a mistyped command in a data row can't pass as one that does nothing,
    // and no return value is needed here.
    qFatal("unknown command");
}

} // namespace

class FriendsStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void friendReader_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("statusText"); // "-": absent
        QTest::addColumn<QString>("lastSeen");   // "-": absent, else the instant in UTC
        QTest::addColumn<int>("mutual");
        // Every field is present. 14:00 at two hours ahead of UTC is 12:00 UTC, which is what the
        // row below expects; " at lunch " must keep its outer spaces.
        const QJsonObject full{{"friendship_id", "f1"},
                               {"user", user({{"id", "u1"},
                                              {"username", "bo"},
                                              {"display_name", "Bo"},
                                              {"status", 2},
                                              {"status_text", " at lunch "},
                                              {"last_seen_at", "2024-05-01T14:00:00+02:00"}})},
                               {"since", "2024-01-01T00:00:00Z"},
                               {"mutual_servers", 3}};
        QTest::newRow("full, zone kept as the instant it names")
            << full << true << "u1" << 2 << " at lunch " << "2024-05-01T12:00:00.000Z" << 3;
        // A missing or null field isn't an error: text reads as empty or absent and numbers as 0.
        // The row after this one checks the same for explicit nulls.
        QTest::newRow("no user") << QJsonObject{{"friendship_id", "f1"}} << true << "" << 0 << "-" << "-" << 0;
        QTest::newRow("null user and counts") << QJsonObject{{"user", QJsonValue::Null}, {"mutual_servers", QJsonValue::Null}}
                                              << true << "" << 0 << "-" << "-" << 0;
        // Blank text counts as absent, though the spaces around real text are kept, as the first
        // row shows.
        QTest::newRow("status text of spaces only")
            << QJsonObject{{"user", user({{"status_text", "   "}})}} << true << "" << 0 << "-" << "-" << 0;
        // Dates are read leniently: a word or even a number gives no date. Other fields of the
        // wrong type, in the failing rows further down, make the whole read throw.
        QTest::newRow("a word for a date reads as none")
            << QJsonObject{{"user", user({{"last_seen_at", "yesterday"}})}} << true << "" << 0 << "-" << "-" << 0;
        QTest::newRow("a number for a date reads as none")
            << QJsonObject{{"user", user({{"last_seen_at", 12}})}} << true << "" << 0 << "-" << "-" << 0;
        // The reader doesn't check the range of a status, so code that uses it has to cope with
        // numbers it doesn't know.
        QTest::newRow("status out of range is kept") << QJsonObject{{"user", user({{"status", 7}})}} << true << "" << 7
                                                     << "-" << "-" << 0;
        // In the rows that fail, the columns after "reads" are only fillers: the reader throws
        // before any of them is compared.
        QTest::newRow("status as text fails") << QJsonObject{{"user", user({{"status", "1"}})}} << false << "" << 0
                                              << "-" << "-" << 0;
        QTest::newRow("numeric username fails") << QJsonObject{{"user", user({{"username", 5}})}} << false << "" << 0
                                                << "-" << "-" << 0;
        QTest::newRow("mutual servers as text fails") << QJsonObject{{"mutual_servers", "2"}} << false << "" << 0
                                                      << "-" << "-" << 0;
        QTest::newRow("user not an object fails") << QJsonObject{{"user", "u1"}} << false << "" << 0 << "-" << "-" << 0;
    }
    void friendReader()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, reads);
        QFETCH(QString, userId);
        QFETCH(int, status);
        QFETCH(QString, statusText);
        QFETCH(QString, lastSeen);
        QFETCH(int, mutual);
        // Both outcomes are checked: a read that should have failed stops at the first QVERIFY,
        // and a throw that wasn't expected fails in the catch. Only TypeError is caught, so an
        // exception of another type fails the test too.
        try {
            const FriendInfo f = FriendInfo::fromJson(json);
            QVERIFY(reads);
            QCOMPARE(f.userId, userId);
            QCOMPARE(f.status, status);
            QCOMPARE(f.statusText.value_or("-"), statusText);
            // Compared in UTC, so that only the instant counts and not the zone it was written in.
            QCOMPARE(f.lastSeenAt ? f.lastSeenAt->toUtc().toIso8601String() : QStringLiteral("-"), lastSeen);
            QCOMPARE(f.mutualServers, mutual);
        } catch (const TypeError&) {
            QVERIFY(!reads);
        }
    }

    void friendNameAndLiveStatus()
    {
        // The display name wins when there is one; the second friend has none and goes by the
        // username.
        const FriendInfo named = FriendInfo::fromJson({{"user", user({{"username", "bo"}, {"display_name", "Bo B"}})}});
        QCOMPARE(named.name(), QStringLiteral("Bo B"));
        const FriendInfo plain = FriendInfo::fromJson({{"user", user({{"username", "bo"}, {"status", 0}})}});
        QCOMPARE(plain.name(), QStringLiteral("bo"));
        // withStatus() returns a changed copy. Setting the status back to 0, the value in the
        // JSON, gives a friend equal to the first, which shows that no other field was touched.
        const FriendInfo live = plain.withStatus(3);
        QCOMPARE(live.status, 3);
        QCOMPARE(live.withStatus(0), plain);
    }

    void requestReader_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasSentAt");
        QTest::newRow("received") << QJsonObject{{"friendship_id", "f1"},
                                                 {"user", user({{"id", "u1"}, {"username", "cy"}, {"display_name", "Cy"}})},
                                                 {"direction", "incoming"},
                                                 {"sent_at", "2024-05-01T12:00:00Z"}}
                                  << true << true << "Cy" << true;
        // A missing direction defaults to received, but a direction that is present counts as
        // received only if it is "incoming": "sideways" reads as sent, like "outgoing".
        QTest::newRow("no direction is received") << QJsonObject{{"user", user({{"username", "cy"}})}} << true << true
                                                  << "cy" << false;
        QTest::newRow("outgoing is sent") << QJsonObject{{"direction", "outgoing"}} << true << false << "" << false;
        QTest::newRow("any other direction is sent") << QJsonObject{{"direction", "sideways"}} << true << false << ""
                                                     << false;
        QTest::newRow("a malformed date reads as none") << QJsonObject{{"sent_at", "soon"}} << true << true << "" << false;
        // As with a friend's fields, a wrong type throws; the values after "reads" are not
        // compared here.
        QTest::newRow("numeric direction fails") << QJsonObject{{"direction", 1}} << false << true << "" << false;
    }
    void requestReader()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, reads);
        QFETCH(bool, incoming);
        QFETCH(QString, name);
        QFETCH(bool, hasSentAt);
        try {
            const PendingRequest r = PendingRequest::fromJson(json);
            QVERIFY(reads);
            QCOMPARE(r.isIncoming(), incoming);
            QCOMPARE(r.name(), name);
            QCOMPARE(r.sentAt.has_value(), hasSentAt);
        } catch (const TypeError&) {
            QVERIFY(!reads);
        }
    }

    void aMalformedElementFailsTheWholeList()
    {
        FriendsFixture f;
        // The answer is a success with status 200, so the error can come only from reading it. Its
        // first entry would be readable by itself, as requests without a user are; the second is a
        // plain string.
        dev::Injection bad;
        bad.method = QStringLiteral("GET");
        bad.pathContains = QStringLiteral("/friends/pending");
        bad.status = 200;
        bad.body = R"({"requests":[{"friendship_id":"f1"},"not an object"]})";
        f.backend.inject(bad);
        // Not signInAndLoad(), which would wait for all three lists to become data, while this one
        // has to end in an error.
        f.signIn();
        QTRY_VERIFY(f.requests().state().hasError());
        // The readable entry isn't kept either: a list is taken whole or not at all.
        QVERIFY(!f.requests().state().hasValue());
    }

    // Which lists each command changes, and how: loaded again from the backend, or edited
    // in place (the rest stay as they were).
    void commandEffects_data()
    {
        // The last three columns are the usernames expected in each list afterwards, starting from
        // Bo as friend, Cy and Dee as requests and Eve as blocked. A list missing from "reloaded"
        // must not be requested at all, so a change to it has to come from an edit in place.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("reloaded");
        QTest::addColumn<QString>("awaited"); // a list that is fresh data once the command completes
        QTest::addColumn<QStringList>("friends");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("blocked");
        const QStringList allRequests{"cy", "dee"};
        QTest::newRow("send request") << "send request" << QStringList{"requests"} << "requests" << QStringList{"bo"}
                                      << QStringList{"cy", "dee", "fay"} << QStringList{"eve"};
        // Two effects in one command: Cy's request is dropped in place, while the friends are
        // loaded again to bring Cy in as a friend.
        QTest::newRow("accept") << "accept" << QStringList{"friends"} << "" << QStringList{"bo", "cy"} << QStringList{"dee"}
                                << QStringList{"eve"};
        QTest::newRow("decline") << "decline" << QStringList{} << "" << QStringList{"bo"} << QStringList{"dee"}
                                 << QStringList{"eve"};
        QTest::newRow("cancel") << "cancel" << QStringList{} << "" << QStringList{"bo"} << QStringList{"cy"}
                                << QStringList{"eve"};
        QTest::newRow("remove friend") << "remove friend" << QStringList{} << "" << QStringList{} << allRequests
                                       << QStringList{"eve"};
        // Blocking reloads all three lists. The requests come back the same, since neither of them
        // involves Bo, who moves from the friends to the blocked.
        QTest::newRow("block a friend") << "block" << QStringList{"friends", "requests", "blocked"} << "blocked"
                                        << QStringList{} << allRequests << QStringList{"bo", "eve"};
        QTest::newRow("unblock") << "unblock" << QStringList{} << "" << QStringList{"bo"} << allRequests << QStringList{};
    }
    void commandEffects()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, reloaded);
        QFETCH(QString, awaited);
        QFETCH(QStringList, friends);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, blocked);
        FriendsFixture f;
        f.signInAndLoad();
        // Forgets the loads of the sign-in; otherwise every list would look reloaded.
        f.backend.clearRequests();
        syncWait(run(f, command));
        // Checked at once, before anything else is waited for: the command itself must not
        // complete until this list is data again. The wait below would hide a command that
        // returned too early.
        if (awaited == QLatin1String("requests")) {
            QVERIFY(f.requests().state().isData());
        } else if (awaited == QLatin1String("blocked")) {
            QVERIFY(f.blocked().state().isData());
        }
        QTRY_VERIFY(f.friends().state().isData() && f.requests().state().isData() && f.blocked().state().isData());
        // Comparing two booleans checks both ways: a list named in the row was loaded at least
        // once, and one not named was never loaded. The paths are matched exactly, so a load of
        // "/friends/pending" doesn't count as one of "/friends".
        QCOMPARE(f.loads("/friends") > 0, reloaded.contains("friends"));
        QCOMPARE(f.loads("/friends/pending") > 0, reloaded.contains("requests"));
        QCOMPARE(f.loads("/friends/blocked") > 0, reloaded.contains("blocked"));
        // The pointers can be followed because all three lists were just seen to be data.
        QCOMPARE(usernames(*f.friends().valueOrNull()), friends);
        QCOMPARE(usernames(*f.requests().valueOrNull()), requests);
        QCOMPARE(usernames(*f.blocked().valueOrNull()), blocked);
    }

    void aFailedCommandThrowsAndChangesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("send request") << "send request" << "POST" << "/friends/request";
        QTest::newRow("accept") << "accept" << "POST" << "/accept";
        QTest::newRow("decline") << "decline" << "DELETE" << "/reject";
        QTest::newRow("remove friend") << "remove friend" << "DELETE" << "/remove";
        QTest::newRow("block") << "block" << "POST" << "/friends/block";
        QTest::newRow("unblock") << "unblock" << "DELETE" << "/friends/block/";
    }
    void aFailedCommandThrowsAndChangesNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, method);
        QFETCH(QString, path);
        FriendsFixture f;
        f.signInAndLoad();
        // Holds copies of the three states, not references, so the comparison at the end is with
        // the lists as they were before the command.
        const auto before = std::make_tuple(f.friends().state(), f.requests().state(), f.blocked().state());
        f.backend.clearRequests();
        f.injectFailure(method, path);
        // The failure has to reach the caller as an ApiFailure: the screen relies on it to show
        // its toast.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(run(f, command)));
        // Gives a reload set off by mistake the time to show up in the log before the loads are
        // counted.
        FriendsFixture::settle();
        QCOMPARE(f.loads("/friends") + f.loads("/friends/pending") + f.loads("/friends/blocked"), 0);
        QVERIFY(std::make_tuple(f.friends().state(), f.requests().state(), f.blocked().state()) == before);
    }

    void aFailedRefreshKeepsTheLastListAndDoesNotThrow()
    {
        FriendsFixture f;
        f.signInAndLoad();
        // The failure serves one request, so the first refresh below fails and the second gets
        // through.
        f.injectFailure(QStringLiteral("GET"), QStringLiteral("/friends/blocked"));
        // Not wrapped in a try: an exception from refresh() would fail the test here. The error is
        // found in the state instead, while lastValue() still has Eve from the load before.
        syncWait(f.blocked().refresh());
        QVERIFY(f.blocked().state().hasError());
        QCOMPARE(usernames(f.blocked().lastValue()), QStringList{"eve"});
        // The next refresh brings it back.
        syncWait(f.blocked().refresh());
        QVERIFY(f.blocked().state().isData());
    }

    void droppingFromAListThatNeverLoadedLeavesEmptyData()
    {
        FriendsFixture f;
        dev::Injection failure;
        failure.method = QStringLiteral("GET");
        // This part occurs in the paths of all three lists, so with a count of 3 none of their
        // first loads succeeds.
        failure.pathContains = QStringLiteral("/friends");
        failure.count = 3;
        f.backend.inject(failure);
        f.signIn();
        QTRY_VERIFY(f.friends().state().hasError());
        // Takes away what is left of the injection, as the wait above was only for the friends
        // list and the other loads may not have used theirs.
        f.backend.clearInjections();
        // Bo is a friend on the backend even though the list never arrived, so the command
        // succeeds with no list to drop him from. The state still moves from error to data, with
        // an empty list.
        syncWait(f.friends().removeFriend(f.other.id));
        QVERIFY(f.friends().state().isData());
        QVERIFY(f.friends().valueOrNull()->isEmpty());
    }

    void theNextAccountSeesNoneOfTheFirstOnesLists()
    {
        FriendsFixture f;
        // Gives Bo a friend whom Ada doesn't have, so his list, Ada and Fay, can't be mistaken for
        // hers.
        f.social().befriend(f.other.id, f.fay.id);
        f.signInAndLoad();
        QStringList seen;
        // Runs on changes of any of the three lists and notes everyone visible then. It reads
        // lastValue(), which also covers what is held while a new list is loading, so that a brief
        // leftover of Ada's lists is caught and not only a final one.
        const auto record = [&] {
            for (const FriendInfo& friendOfTheShown : f.friends().lastValue()) {
                seen << friendOfTheShown.username;
            }
            for (const PendingRequest& r : f.requests().lastValue()) {
                seen << r.username;
            }
            for (const FriendInfo& b : f.blocked().lastValue()) {
                seen << b.username;
            }
        };
        // The watches are kept in a variable so that they last until the test ends. Being declared
        // after the list and the lambda, they are destroyed before them.
        state::Watch watches[] = {f.c.watch(friendsProvider.ref(), record), f.c.watch(pendingRequestsProvider.ref(), record),
                                  f.c.watch(blockedUsersProvider.ref(), record)};
        f.switchTo(f.other);
        QTRY_VERIFY(f.friends().state().isData() && f.requests().state().isData() && f.blocked().state().isData());
        QCOMPARE(usernames(f.friends().lastValue()), (QStringList{"ada", "fay"}));
        // These four are on Ada's lists and on none of Bo's, so any of them seen after the switch
        // came from her session. The name is passed on as the failure message.
        for (const char* hers : {"bo", "cy", "dee", "eve"}) {
            QVERIFY2(!seen.contains(QLatin1String(hers)), hers);
        }
    }

    void aCommandAnsweredAfterTheUserChangedLeavesTheNewListAlone()
    {
        FriendsFixture f;
        // Cy becomes a friend of both accounts. If the late answer to Ada's removal were applied
        // to the list shown by then, Cy would vanish from Bo's and leave only Ada there.
        f.social().befriend(f.account.id, f.cy.id);
        f.social().befriend(f.other.id, f.cy.id);
        f.signInAndLoad();
        // Holds the answer back for 600 ms, long enough for the switch and the load of the new
        // list to come first.
        f.injectDelay(QStringLiteral("DELETE"), QStringLiteral("/remove"), 600);
        // A QCoro task starts running when it is called, so the request is on its way before the
        // switch. It is kept and only waited for at the end.
        QCoro::Task<> removal = f.friends().removeFriend(f.cy.id);
        f.switchTo(f.other);
        QTRY_VERIFY(f.friends().state().isData());
        // Guards the test itself: had the answer come before this point, the check below would
        // pass without having tried anything.
        QVERIFY2(!f.allAnswered(), "the answer must arrive after the switch");
        QTRY_VERIFY(f.allAnswered());
        FriendsFixture::settle();
        QCOMPARE(usernames(f.friends().lastValue()), (QStringList{"ada", "cy"}));
        // Whether the old session's request succeeds is the REST client's business.
        try {
            // Waits for the task to finish while the fixture it works on still exists; either
            // outcome is accepted.
            syncWait(std::move(removal));
        } catch (...) {
        }
    }
};

// Runs with a QCoreApplication only: nothing here creates a widget, so no display is needed.
QTEST_GUILESS_MAIN(FriendsStateTest)
#include "tst_friends_state.moc"
