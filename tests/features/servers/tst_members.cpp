/*
 * Drives the member, role and webhook notifiers of a server against a development backend and
 * checks both what they publish and which requests they send. The tests share one fixture that
 * seeds a server with two members; anything seeded before signing in is part of the first load,
 * while later changes have to reach the client by an event, a command or a fresh fetch. A test
 * acts through a notifier, a backend module or a published topic event, polls until the state
 * follows, and then reads the requests the backend recorded. Where a request must not be sent, the
 * count is read after settling, so that a late one would still show.
 */
#include <QJsonDocument>
#include <QObject>
#include <QTest>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_failure.h"
#include "features/servers/user_presence.h"
#include "features/bots/webhooks_notifier.h"
#include "features/channels/channels_notifier.h"
#include "features/game_room/game_activity.h"
#include "features/notifications/notifications_notifier.h"
#include "features/servers/members_notifier.h"
#include "features/servers/roles_notifier.h"
#include "features/servers/servers_fixture.h"
#include "tools/devbackend/dev_members.h"
#include "tools/devbackend/scale_seed.h"

using namespace ostrim;
using ostrim::testing::failureStatus;
using ostrim::testing::ServersFixture;
using ostrim::testing::syncWait;

namespace {

// The constructor seeds a server owned by account, with other as its second member and one text
// channel, all before anyone signs in. Untouched, the member list therefore has two entries, the
// number the tests count from.
struct MembersFixture : ServersFixture {
    QString serverId;
    QString channelId;

    // The server comes first because the member, the category and the channel are all attached by
    // its id. The category's id is needed for the channel alone, so it is made in place and not
    // kept.
    MembersFixture()
    {
        serverId = servers().addServer(account.id, QStringLiteral("Guild"));
        servers().addMember(serverId, other.id);
        channelId = servers().addChannel(serverId, servers().addCategory(serverId, QStringLiteral("Text")),
                                         QStringLiteral("general"));
    }
    dev::MembersModule& rules() { return backend.module<dev::MembersModule>(); }
    // The notifiers are looked up at each call, so a test that invalidates a provider or switches
    // the account does not go on using a reference it took before.
    MembersNotifier& members() { return c.read(membersProvider(serverId)); }
    RolesNotifier& roles() { return c.read(rolesProvider(serverId)); }
    WebhooksNotifier& webhooks() { return c.read(webhooksProvider(serverId)); }
    ApiClient& api() { return *c.read(apiClientProvider.ref()).value(); }

    // Waits up to ten seconds for data and returns a reference into the notifier's own state. A
    // test that compares the list before and after a change must copy it first, as the ones below
    // do.
    const MemberList& loadedMembers()
    {
        if (!QTest::qWaitFor([this] { return members().state().isData(); }, 10000)) {
            // The wait macros of Qt Test return without a value and cannot be used in a function
            // that returns a reference. Ending the run here also keeps the dereference below from
            // meeting a null pointer.
            qFatal("the members did not load");
        }
        return *members().valueOrNull();
    }
    // Waits for the list first, then searches it. A user who is not listed gives -1, which differs
    // from every status the tests publish, so a missing member cannot pass for one with a status.
    qint64 statusOf(const QString& userId)
    {
        for (const ServerMemberInfo& m : loadedMembers()) {
            if (m.userId == userId) {
                return m.status;
            }
        }
        return -1;
    }
    // Matches the whole path, not a part of it: a DELETE or PATCH on one member, whose path goes
    // on after "/members", does not count as a request for the list.
    int count(const QString& method, const QString& path) const
    {
        const QList<dev::RecordedRequest> requests = backend.requests();
        return int(std::count_if(requests.cbegin(), requests.cend(),
                                 [&](const dev::RecordedRequest& r) { return r.method == method && r.path == path; }));
    }
    QString membersPath() const { return QStringLiteral("/servers/") + serverId + QStringLiteral("/members"); }
};

} // namespace

class MembersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presenceUpdatesTheListedMember()
    {
        MembersFixture f;
        f.signIn();
        const MemberList before = f.loadedMembers();
        QCOMPARE(before.size(), 2);
        // Presence travels over the server's topic. An event published before the client has
        // joined would reach nobody, and the test would then wait on a change that cannot come.
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:") + f.serverId));
        const QString topic = QStringLiteral("server:") + f.serverId;

        f.publishAndSettle(topic, QStringLiteral("presence_update"), {{"user_id", f.other.id}, {"status", 3}});
        QCOMPARE(f.statusOf(f.other.id), 3);
        // The update changes the entry where it stands. The first member must still be the first,
        // so the list was neither sorted again nor rebuilt in another order.
        QCOMPARE(f.loadedMembers().at(0).userId, before.at(0).userId);

        // Copied before two events that must both be ignored: a status given as the text "1"
        // instead of a number, and a user who is not in the list. Comparing whole lists would also
        // reveal an entry added for the stranger.
        const MemberList now = f.loadedMembers();
        f.publishAndSettle(topic, QStringLiteral("presence_update"), {{"user_id", f.other.id}, {"status", "1"}});
        f.publishAndSettle(topic, QStringLiteral("presence_update"), {{"user_id", "stranger"}, {"status", 1}});
        QCOMPARE(f.loadedMembers(), now);
    }

    void presenceDuringAFetchIsKept()
    {
        MembersFixture f;
        f.signIn();
        f.loadedMembers();
        // With status 0 the backend's own answer still goes out, only 1.5 seconds late. That
        // leaves time to send a presence change while the fetch is under way.
        f.backend.inject({.method = "GET", .pathContains = QStringLiteral("/members"), .status = 0, .delayMs = 1500});
        // Invalidating drops the loaded list and the read after it starts a new load, so the count
        // of list requests goes from one to two.
        f.c.invalidate(membersProvider(f.serverId));
        f.members();
        QTRY_COMPARE(f.count("GET", f.membersPath()), 2);
        // The topic must be delivering before the change is published. This wait takes time
        // itself, hence the check after it that the delayed fetch is still open; otherwise the
        // test would pass without any overlap.
        f.awaitDelivery(QStringLiteral("server:") + f.serverId);
        QVERIFY2(!f.allAnswered(), "the fetch ended before the change was sent");
        // The answer under way still says what the backend held before this change.
        f.publishAndSettle(QStringLiteral("server:") + f.serverId, QStringLiteral("presence_update"),
                           {{"user_id", f.other.id}, {"status", 2}});
        // The late answer carries the status from before the event. If it simply replaced the
        // list, the status 2 would be lost here, so the change has to be applied on top of what
        // arrives.
        QTRY_VERIFY(f.allAnswered());
        f.settle();
        QCOMPARE(f.statusOf(f.other.id), 2);
    }

    void reconnectFetchesOnce()
    {
        MembersFixture f;
        f.signIn();
        // A shown list loads again when the connection comes back.
        const state::Watch shown = f.c.watch(membersProvider(f.serverId));
        f.loadedMembers();
        // Taken after the first load, so that the difference below is what the reconnect alone
        // caused.
        const int before = f.count("GET", f.membersPath());
        f.reconnect();
        QTRY_COMPARE(f.count("GET", f.membersPath()), before + 1);
        f.settle();
        // The polling comparison ends as soon as the count is reached and would miss a second
        // fetch right behind it. The same count after settling shows that one reconnect led to one
        // request.
        QCOMPARE(f.count("GET", f.membersPath()), before + 1);
    }

    // A list nobody shows, or one refused in a way a repeat cannot mend, is not fetched when
    // the connection comes back; it loads once a view shows it again.
    void aListNotShownOrInErrorWaitsUntilShown_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::newRow("not shown") << false;
        QTest::newRow("shown, refused") << true;
    }
    void aListNotShownOrInErrorWaitsUntilShown()
    {
        QFETCH(bool, failed);
        MembersFixture f;
        f.signIn();
        // Holding the watch is what makes the list count as shown. It stays empty in the first
        // case, and resetting it later hides the list again in the second.
        std::optional<state::Watch> shown;
        if (failed) {
            // The refusal is used up by one request, so the load that follows when the list is
            // shown again gets the backend's real answer.
            f.backend.inject({"GET", f.membersPath(), 1, 403, R"({"error":"Forbidden"})"});
            shown = f.c.watch(membersProvider(f.serverId));
            QTRY_VERIFY(f.members().state().hasError());
        } else {
            f.loadedMembers();
        }
        // Requests still open at this point would be recorded later and blur the count that the
        // reconnects are measured against.
        QTRY_VERIFY(f.allAnswered());
        const int before = f.count("GET", f.membersPath());
        // Two reconnects in a row, so a list that was merely marked by the first and fetched by
        // the second would be noticed too.
        f.reconnect();
        f.reconnect();
        QTRY_VERIFY(f.allAnswered());
        f.settle();
        QCOMPARE(f.count("GET", f.membersPath()), before);
        // Shown again: loaded once, with what the backend holds now.
        shown.reset();
        // A third member is added while nobody shows the list. Seeing three entries afterwards
        // proves a fresh load, since a list kept from before would still have two.
        f.servers().addMember(f.serverId, f.backend.createUser(QStringLiteral("cy@example.com"), QStringLiteral("cy"),
                                                               QStringLiteral("battery staple")).id);
        shown = f.c.watch(membersProvider(f.serverId));
        QTRY_COMPARE(f.count("GET", f.membersPath()), before + 1);
        // The size is read only once there is data; until then the pointer may be null, and the
        // order of the two conditions guards it.
        QTRY_VERIFY(f.members().state().isData() && f.members().valueOrNull()->size() == 3);
        f.settle();
        QCOMPARE(f.count("GET", f.membersPath()), before + 1);
    }

    // A large server's list, of tens of megabytes, loads like any other.
    void aListOfManyMegabytesLoads()
    {
        MembersFixture f;
        const dev::ScaleSeeded crowd = dev::seedScale(f.backend, f.account.id, {.members = 80000});
        // The client's own waits: the backend, on this thread, takes seconds to write such an
        // answer on a loaded machine.
        NetworkTimings timings = f.c.read(networkTimingsProvider.ref()).value();
        // Takes the receive timeout of a default NetworkTimings and leaves the other waits as the
        // fixture set them. It is put in place before signing in, so the requests that follow run
        // under it.
        timings.receiveTimeout = NetworkTimings{}.receiveTimeout;
        f.c.read(networkTimingsProvider.ref()).set(timings);
        f.signIn();
        const state::Watch shown = f.c.watch(membersProvider(crowd.crowdServerId));
        // This is the notifier of the crowded server, not the one members() of the fixture gives,
        // which belongs to the small server.
        MembersNotifier& members = f.c.read(membersProvider(crowd.crowdServerId));
        // Waits for the end of loading rather than for data: a failed load then ends the wait at
        // once and its reason can be reported, instead of a bare timeout after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(!members.state().isLoading(), 60000);
        QString why;
        if (members.state().hasError()) {
            try {
                // The state keeps its error as an exception pointer. Throwing it again is the way
                // to get at its text, which becomes the message of the check below.
                std::rethrow_exception(members.state().errorPtr());
            } catch (const std::exception& e) {
                why = QString::fromUtf8(e.what());
            }
        }
        QVERIFY2(members.state().isData(), qPrintable(why));
        // The 80000 seeded members and the account that owns the server.
        QCOMPARE(members.valueOrNull()->size(), 80001);
    }

    // Two loads overlap and the older one is answered last, with what the backend held
    // before a change: the list keeps the change.
    void onlyTheNewestLoadPublishes_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("roles") << "roles";
        QTest::newRow("webhooks") << "webhooks";
        QTest::newRow("members") << "members";
    }
    void onlyTheNewestLoadPublishes()
    {
        QFETCH(QString, holder);
        MembersFixture f;
        f.signIn();
        const QString path = QStringLiteral("/servers/") + f.serverId + QLatin1Char('/') + holder;
        // The same course of events runs for three notifiers. load starts a fetch, change alters
        // the backend behind the notifier's back, and shown gives the number of listed entries, or
        // -1 before the first load.
        std::function<void()> load;
        std::function<void()> change;
        std::function<int()> shown;
        state::Watch shownList;
        if (holder == u"roles") {
            load = [&] { f.roles().refresh(); };
            change = [&] { f.rules().addRole(f.serverId, QStringLiteral("Late"), 0, 5); };
            shown = [&] { return f.roles().valueOrNull() ? int(f.roles().valueOrNull()->roles.size()) : -1; };
        } else if (holder == u"webhooks") {
            load = [&] { f.webhooks().refresh(); };
            change = [&] {
                // Sent through the plain client and not through the notifier's own create(), so
                // the notifier has no part in the change and its list grows by a load.
                syncWait(f.api().post(path, QJsonObject{{"channel_id", f.channelId}, {"name", "Late"}}));
            };
            shown = [&] { return f.webhooks().valueOrNull() ? int(f.webhooks().valueOrNull()->size()) : -1; };
        } else {
            // The member list on screen loads again whenever the connection comes back.
            shownList = f.c.watch(membersProvider(f.serverId));
            load = [&] { f.reconnect(); };
            change = [&] {
                f.servers().addMember(f.serverId, f.backend.createUser(QStringLiteral("cy@example.com"), QStringLiteral("cy"),
                                                                       QStringLiteral("battery staple")).id);
            };
            shown = [&] { return f.members().valueOrNull() ? int(f.members().valueOrNull()->size()) : -1; };
        }
        // The first load must be over and nothing else open, or one of those requests could take
        // the injected answer meant for the older of the two loads.
        QTRY_VERIFY(shown() >= 0);
        QTRY_VERIFY(f.allAnswered());
        const int before = shown();
        // The answer as it stands before the change is fetched and kept, then served again later.
        // This gives an outdated but otherwise genuine body for whichever list is under test.
        const QJsonObject stale = syncWait(f.api().get(path)).object();
        // The injection serves a single request. The first load takes it and waits; the second one
        // finds it used up and is answered by the backend at once.
        dev::Injection late{QStringLiteral("GET"), path, 1, 200, QJsonDocument(stale).toJson(QJsonDocument::Compact)};
        late.delayMs = holder == u"members" ? 3000 : 1500; // two reconnects fit in before it answers
        f.backend.inject(late);
        // The order matters: the older load starts before the change and the newer one after it.
        // For the members the count goes from 2 to 3, for the roles from 1 to 2, for the webhooks
        // from 0 to 1.
        load();
        change();
        load();
        QTRY_COMPARE(shown(), before + 1);
        QVERIFY(!f.allAnswered()); // the older load is still under way
        QTRY_VERIFY(f.allAnswered());
        f.settle();
        // Now the outdated answer has arrived as well. Had it been published, the count would have
        // dropped back to the earlier value.
        QCOMPARE(shown(), before + 1);
    }

    // A server the user leaves is left by everything that followed its topic, and its
    // members are not asked for again when the connection comes back.
    void aServerLeftIsNeitherJoinedNorFetchedAgain()
    {
        MembersFixture f;
        // The other user owns this server and the account is a plain member, so the account can
        // leave it. The fixture's own server stays behind as the one to compare with.
        const QString theirs = f.servers().addServer(f.other.id, QStringLiteral("Theirs"));
        f.servers().addMember(theirs, f.account.id);
        const QString topic = QStringLiteral("server:") + theirs;
        const QString theirMembers = QStringLiteral("/servers/") + theirs + QStringLiteral("/members");
        f.signIn();
        QCOMPARE(f.loadedServers().size(), 2);
        // Reading these providers brings them to life. Without it, those that follow server topics
        // would take no part in the leaving, and a topic they still held would go unnoticed.
        f.c.read(userPresenceProvider.ref());
        f.c.read(gameActivityProvider.ref());
        f.c.read(notificationsProvider.ref());
        // The watched list of the remaining server is the counterpart: it has to load again at the
        // reconnect, which shows that the reconnect really had its effect.
        const state::Watch shown = f.c.watch(membersProvider(f.serverId));
        f.loadedMembers();
        QTRY_VERIFY(f.c.read(membersProvider(theirs)).state().isData());
        QTRY_VERIFY(f.c.read(channelsProvider(theirs)).state().isData());
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));

        syncWait(f.serverList().leaveServer(theirs));
        QTRY_VERIFY(!f.backend.joinedTopics().contains(topic));
        // The marks are set after the leaving has gone through, so that whatever is found beyond
        // them was caused by the reconnect.
        const qsizetype framesBefore = f.backend.receivedFrames().size();
        const int fetchesBefore = f.count("GET", theirMembers);
        const int ownFetchesBefore = f.count("GET", f.membersPath());
        f.reconnect();
        // The remaining server is joined and fetched again first. Looking for the absence of the
        // other one any sooner would prove nothing, as the client might not have got that far.
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:") + f.serverId));
        QTRY_COMPARE(f.count("GET", f.membersPath()), ownFetchesBefore + 1);
        f.settle();
        int joins = 0;
        const QList<QJsonArray> frames = f.backend.receivedFrames();
        for (qsizetype i = framesBefore; i < frames.size(); ++i) {
            // In a Phoenix frame the topic is at index 2 and the event at index 3. The condition
            // adds one for a join of the topic that was left and nothing for other frames.
            joins += frames.at(i).at(2).toString() == topic && frames.at(i).at(3).toString() == u"phx_join";
        }
        QCOMPARE(joins, 0);
        QCOMPARE(f.count("GET", theirMembers), fetchesBefore);
        QVERIFY(!f.backend.joinedTopics().contains(topic));
    }

    void anotherUserSeesNoneOfTheList()
    {
        MembersFixture f;
        // A server that the other user does not belong to, unlike the shared one of the fixture.
        // After the switch its members are nothing the new account may see.
        const QString own = f.servers().addServer(f.account.id, QStringLiteral("Private"));
        f.signIn();
        QVERIFY(QTest::qWaitFor([&] { return f.c.read(membersProvider(own)).state().isData(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return f.roles().state().isData(); }, 5000));
        const QString ownMembers = QStringLiteral("/servers/") + own + QStringLiteral("/members");
        const int asked = f.count("GET", ownMembers);
        f.switchTo(f.other);
        // Checked straight after the switch and without waiting, because the previous account's
        // list must not be visible even for a moment. No value and an empty list are both
        // accepted; the check is repeated once loading has ended.
        QVERIFY(!f.c.read(membersProvider(own)).valueOrNull() || f.c.read(membersProvider(own)).valueOrNull()->isEmpty());
        QTRY_VERIFY(!f.c.read(membersProvider(own)).state().isLoading());
        QVERIFY(!f.c.read(membersProvider(own)).valueOrNull() || f.c.read(membersProvider(own)).valueOrNull()->isEmpty());
        // Nor does it ask about a server that is not its own.
        f.settle();
        QCOMPARE(f.count("GET", ownMembers), asked);
        // Presence keeps flowing for the new account in the shared server.
        f.loadedMembers();
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:") + f.serverId));
        // The roles are reversed now: the signed-in user is other, and the presence change
        // concerns the first account, which is still a member of the shared server.
        f.publishAndSettle(QStringLiteral("server:") + f.serverId, QStringLiteral("presence_update"),
                           {{"user_id", f.account.id}, {"status", 3}});
        QCOMPARE(f.statusOf(f.account.id), 3);
    }

    // The member list shows each member's role: once the backend took a new one, the list
    // shows it without anything else asking for it again.
    void aRoleGivenShowsInTheMemberList()
    {
        MembersFixture f;
        f.signIn();
        const QString mods = f.rules().addRole(f.serverId, QStringLiteral("Mods"), 0, 3);
        // Gives an empty optional both for a member without a role and for a user who is not
        // listed. The explicit type at the end is needed because the two returns of the lambda
        // must agree.
        const auto roleOf = [&f](const QString& userId) {
            for (const ServerMemberInfo& m : f.loadedMembers()) {
                if (m.userId == userId) {
                    return m.roleId;
                }
            }
            return std::optional<QString>();
        };
        QCOMPARE(roleOf(f.other.id), std::nullopt);
        syncWait(f.roles().setMemberRole(f.other.id, mods));
        // The command may be finished before the member list has followed, so the role is polled
        // for instead of being compared once.
        QTRY_COMPARE(roleOf(f.other.id), std::optional<QString>(mods));
    }

    void roleCommandsSendTheirBodies()
    {
        MembersFixture f;
        f.signIn();
        const QString mods = f.rules().addRole(f.serverId, QStringLiteral("Mods"), 0, 3);
        // Taking a role away sends the key with an explicit null. Leaving the key out would be a
        // different message, one that says nothing about the role.
        syncWait(f.roles().setMemberRole(f.other.id, std::nullopt));
        const QString memberPath = f.membersPath() + QStringLiteral("/") + f.other.id;
        QCOMPARE(f.lastBody("PATCH", memberPath), (QJsonObject{{"role_id", QJsonValue::Null}}));
        syncWait(f.roles().setMemberRole(f.other.id, mods));
        QCOMPARE(f.lastBody("PATCH", memberPath), (QJsonObject{{"role_id", mods}}));

        // Permissions of 0 are a value and must be sent, whereas an absent value leaves the key
        // out altogether, as the second call shows. Mixing the two up would wipe permissions on a
        // mere renaming.
        syncWait(f.roles().updateRole(mods, QStringLiteral("Moderators"), 0));
        QCOMPARE(f.lastBody("PATCH", "/roles/" + mods), (QJsonObject{{"name", "Moderators"}, {"permissions", 0}}));
        syncWait(f.roles().updateRole(mods, QStringLiteral("Mods"), std::nullopt));
        QCOMPARE(f.lastBody("PATCH", "/roles/" + mods), (QJsonObject{{"name", "Mods"}}));

        syncWait(f.roles().createRole(QStringLiteral("Helpers")));
        QVERIFY(f.roles().state().isData());
        QStringList names;
        for (const ServerRole& r : f.roles().valueOrNull()->roles) {
            names << r.name;
        }
        // The role just created comes first and the default one last. The deletion below relies on
        // that order when it takes the last entry.
        QCOMPARE(names, (QStringList{"Helpers", "Mods", "@everyone"}));

        syncWait(f.roles().deleteRole(mods));
        QCOMPARE(f.roles().valueOrNull()->roles.size(), 2);
        const QString base = f.roles().valueOrNull()->roles.last().id;
        // The last role left is the default one, and the backend refuses to delete it.
        QCOMPARE(failureStatus([&] { syncWait(f.roles().deleteRole(base)); }), 403);
    }

    // Kick and ban send their requests and load the list afresh, so the member leaves it.
    void moderationSendsAndReloads_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reason");
        QTest::newRow("kick") << "kick" << QString();
        QTest::newRow("ban without a reason") << "ban" << QString();
        QTest::newRow("ban with a reason") << "ban" << "spam";
    }
    void moderationSendsAndReloads()
    {
        QFETCH(QString, command);
        QFETCH(QString, reason);
        MembersFixture f;
        f.signIn();
        const MemberList before = f.loadedMembers();
        // The member has to be listed beforehand; otherwise the absence at the end would not show
        // that the command removed anybody.
        QVERIFY(std::any_of(before.begin(), before.end(), [&](const ServerMemberInfo& m) { return m.userId == f.other.id; }));
        if (command == u"kick") {
            syncWait(f.members().kick(f.other.id));
            QCOMPARE(f.count("DELETE", f.membersPath() + QStringLiteral("/") + f.other.id), 1);
        } else {
            // An empty text in the table stands for no reason given. It is passed as an absent
            // value and has to arrive as null in the body, not as an empty string.
            syncWait(f.members().ban(f.other.id, reason.isEmpty() ? std::nullopt : std::optional<QString>(reason)));
            QCOMPARE(f.lastBody("POST", QStringLiteral("/servers/") + f.serverId + QStringLiteral("/bans")),
                     (QJsonObject{{"user_id", f.other.id},
                                  {"reason", reason.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reason)}}));
            QVERIFY(f.rules().isBanned(f.serverId, f.other.id));
        }
        // The command starts a new load, so the state may be between two lists here. It is
        // dereferenced only after there is data again.
        QTRY_VERIFY(f.members().state().isData());
        const MemberList after = *f.members().valueOrNull();
        QVERIFY(std::none_of(after.begin(), after.end(), [&](const ServerMemberInfo& m) { return m.userId == f.other.id; }));
    }

    void backendRights_data()
    {
        QTest::addColumn<QString>("role"); // the other member's role: "", "mods" (kick, ban, roles)
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::newRow("rename without owning") << "mods" << "PATCH" << "server" << 403;
        QTest::newRow("delete without owning") << "mods" << "DELETE" << "server" << 403;
        QTest::newRow("kick without the right") << "" << "DELETE" << "member" << 403;
        QTest::newRow("ban without the right") << "" << "POST" << "ban" << 403;
        QTest::newRow("role change without the right") << "" << "PATCH" << "member" << 403;
        QTest::newRow("webhooks without the right") << "mods" << "GET" << "webhooks" << 403;
        QTest::newRow("kick the owner") << "mods" << "DELETE" << "owner" << 403;
        QTest::newRow("ban oneself") << "mods" << "POST" << "self" << 403;
        // A status of 0 marks a command that has to succeed, since a call without a failure is
        // counted as 0 at the end.
        QTest::newRow("kick with the right") << "mods" << "DELETE" << "member" << 0;
        QTest::newRow("ban with the right") << "mods" << "POST" << "ban" << 0;
    }
    void backendRights()
    {
        QFETCH(QString, role);
        QFETCH(QString, method);
        QFETCH(QString, what);
        QFETCH(int, status);
        MembersFixture f;
        // A third member is needed as the target: the account owns the server and cannot be
        // kicked, and other is the one who gives the commands.
        const auto third = f.backend.createUser(QStringLiteral("cy@example.com"), QStringLiteral("cy"),
                                                QStringLiteral("battery staple"), QStringLiteral("Cy"));
        f.servers().addMember(f.serverId, third.id);
        if (role == u"mods") {
            // The role combines three rights and leaves out the one for webhooks, which is why a
            // holder of it is still refused there. It must exist before it can be given.
            const QString mods = f.rules().addRole(f.serverId, QStringLiteral("Mods"),
                                                   dev::MembersModule::kKickMembers | dev::MembersModule::kBanMembers
                                                       | dev::MembersModule::kManageRoles,
                                                   2);
            f.rules().giveRole(f.serverId, f.other.id, mods);
        }
        f.signIn(f.other);
        // Gives the status of the failure, or nothing when the call goes through. One call suits
        // all rows because each branch waits for its command inside it.
        const std::optional<int> got = failureStatus([&] {
            if (what == u"server") {
                ServersNotifier& list = f.serverList();
                syncWait(method == u"PATCH" ? list.renameServer(f.serverId, QStringLiteral("X")) : list.deleteServer(f.serverId));
            } else if (what == u"member") {
                syncWait(method == u"PATCH" ? f.roles().setMemberRole(third.id, std::nullopt) : f.members().kick(third.id));
            } else if (what == u"owner") {
                syncWait(f.members().kick(f.account.id));
            } else if (what == u"ban") {
                syncWait(f.members().ban(third.id, std::nullopt));
            } else if (what == u"self") {
                syncWait(f.members().ban(f.other.id, std::nullopt));
            } else if (what == u"webhooks") {
                // Asked through the plain client, so that the refusal comes straight out of this
                // call and not by way of a notifier's state.
                syncWait(f.api().get(QStringLiteral("/servers/") + f.serverId + "/webhooks"));
            }
        });
        QCOMPARE(got.value_or(0), status);
    }

    void webhookAddressIsGivenOnceAndNeverKept()
    {
        MembersFixture f;
        f.signIn();
        QVERIFY(QTest::qWaitFor([&] { return f.webhooks().state().isData(); }, 5000));
        QVERIFY(f.webhooks().valueOrNull()->isEmpty());
        const WebhookInfo created = syncWait(f.webhooks().create(f.channelId, QStringLiteral("CI")));
        QCOMPARE(f.lastBody("POST", "/servers/" + f.serverId + "/webhooks"),
                 (QJsonObject{{"channel_id", f.channelId}, {"name", "CI"}}));
        // The address comes back from create() alone. The entry the notifier keeps for the same
        // webhook has none, as the comparison below shows.
        QVERIFY(created.url && created.url->startsWith(QStringLiteral("http")));
        QCOMPARE(f.webhooks().valueOrNull()->size(), 1);
        QCOMPARE(f.webhooks().valueOrNull()->first().url, std::nullopt);
        QCOMPARE(f.webhooks().valueOrNull()->first().name, QStringLiteral("CI"));

        // An answer without an address is a failure, though the list shows what was made.
        f.backend.inject({.method = "POST", .pathContains = QStringLiteral("/webhooks"), .status = 201,
                          .body = R"({"webhook":{"id":"w9","name":"Bare"}})"});
        // The status 201 says the webhook was made, but without an address the caller has nothing
        // to show, so create() must fail all the same.
        QVERIFY(failureStatus([&] { syncWait(f.webhooks().create(f.channelId, QStringLiteral("Bare"))); }).has_value());

        syncWait(f.webhooks().remove(created.id));
        // The injected webhook existed in that one answer and not in the backend. Once the real
        // one is removed, neither the list nor the backend may hold any.
        QVERIFY(f.webhooks().valueOrNull()->isEmpty());
        QCOMPARE(f.rules().webhookCount(f.serverId), 0);
    }
};

QTEST_MAIN(MembersTest)
#include "tst_members.moc"
