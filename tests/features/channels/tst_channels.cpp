/*
 * Exercises the per-server channel list end to end against a fake backend that records requests,
 * publishes realtime events and can delay or replace its answers. All tests but the last, which
 * checks the cache value alone, build a fresh ChannelsFixture, so no state passes between them.
 * The usual order is sign in, let the list settle, wait until the server's topic is joined, clear
 * the request log, then act. Acting before the join could lose the event, and skipping the clear
 * would count the first fetch as a reload. Results are read as channel names, request counts and
 * joined topics.
 */
#include <QJsonDocument>
#include <QTest>

#include "core/network/api_failure.h"
#include "core/network/log_capture.h"
#include "core/network/realtime_frame.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channels_notifier.h"
#include "features/servers/servers_fixture.h"

using namespace ostrim;
using ostrim::testing::LogCapture;
using ostrim::testing::ServersFixture;
using ostrim::testing::syncWait;

namespace {

// A signed-in account that owns one server with two categories.
struct ChannelsFixture : ServersFixture {
    // These initializers run in declaration order, after the base fixture is built: the server id
    // feeds both categories, and the chat id feeds the channel. Moving a line above one it reads
    // from would pass an id that is not built yet.
    QString serverId = servers().addServer(account.id, QStringLiteral("Home"));
    QString chat = servers().addCategory(serverId, QStringLiteral("Chat"));
    QString general = servers().addChannel(serverId, chat, QStringLiteral("general"));
    // Starts with no channels and comes after Chat, so a channel created here is expected behind
    // "general".
    QString voice = servers().addCategory(serverId, QStringLiteral("Voice"));

    ChannelsNotifier& channels(const QString& id) { return c.read(channelsProvider(id)); }
    // The id goes in as it stands, so this matches a request only for ids that need no escaping.
    QString path(const QString& id) const { return QStringLiteral("/servers/") + id + QStringLiteral("/channels"); }
    // Waits for the list to stop loading, then flattens it in category order. No value and a list
    // without channels both give an empty result, so a test that must tell them apart has to look
    // at the state as well.
    QStringList namesIn(const QString& id)
    {
        // The wait keeps the event loop turning so that answers can arrive. A timeout ends the
        // whole run, because QVERIFY returns without a value and cannot be used in a function that
        // has a result.
        if (!QTest::qWaitFor([&] { return !channels(id).state().isLoading(); }, 10000)) {
            qFatal("the channel list did not settle");
        }
        QStringList names;
        if (const auto* list = channels(id).valueOrNull()) {
            for (const ChannelCategory& category : *list) {
                for (const Channel& channel : category.channels) {
                    names << channel.name;
                }
            }
        }
        return names;
    }
    QString topic(const QString& id) const { return QStringLiteral("server:") + id; }
};

} // namespace

// Qt Test runs each private slot as a test; a slot with the same name plus "_data" supplies its
// rows, and the test then runs once per row.
class ChannelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedOutMeansNoChannelsNoRequestNoTopic()
    {
        ChannelsFixture f;
        QCOMPARE(f.namesIn(f.serverId), QStringList{});
        // An empty name list alone would also fit a failed load; signed out has to count as loaded
        // data.
        QVERIFY(f.channels(f.serverId).state().isData());
        QCOMPARE(f.backend.count("GET", f.path(f.serverId)), 0);
        f.signIn();
        // Retried, since the first look after signing in may still find the empty signed-out list.
        QTRY_COMPARE(f.namesIn(f.serverId), QStringList{"general"});
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.topic(f.serverId)));
    }

    void serverEventsReloadTheList_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("reloads");
        QTest::newRow("created") << "channel_created" << 1;
        QTest::newRow("updated") << "channel_updated" << 1;
        QTest::newRow("deleted") << "channel_deleted" << 1;
        QTest::newRow("another event of the topic") << "presence_update" << 0;
    }
    void serverEventsReloadTheList()
    {
        QFETCH(QString, event);
        QFETCH(int, reloads);
        ChannelsFixture f;
        f.signIn();
        QCOMPARE(f.namesIn(f.serverId), QStringList{"general"});
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.topic(f.serverId)));
        LogCapture log(QStringLiteral("[Channels] "));
        f.backend.clearRequests();
        f.publishAndSettle(f.topic(f.serverId), event);
        // For the row with 0 reloads this passes at once, and for the others as soon as the first
        // reload is sent. The same check after settling is what catches a late or second request.
        QTRY_COMPARE(f.backend.count("GET", f.path(f.serverId)), reloads);
        ServersFixture::settle();
        QCOMPARE(f.backend.count("GET", f.path(f.serverId)), reloads);
        const QStringList expected{QStringLiteral("[Channels] %1 on server %2 — reloading channels").arg(event, f.serverId)};
        QCOMPARE(log.lines(), reloads ? expected : QStringList{});
    }

    // A flood of changes is one reload: its answer already holds every change of the flood.
    void aBurstOfChangesIsOneReload()
    {
        ChannelsFixture f;
        f.signIn();
        QCOMPARE(f.namesIn(f.serverId), QStringList{"general"});
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.topic(f.serverId)));
        // Stored before the events go out. Their payload holds only a counter, so the name "new"
        // can reach the list only through a fetch.
        f.servers().addChannel(f.serverId, f.chat, QStringLiteral("new"));
        f.backend.clearRequests();
        // The frames are handed over directly, and the loop does not return to the event loop
        // between them, so they arrive as one burst.
        for (int i = 0; i < 2000; ++i) {
            f.realtime().receiveFrame(RealtimeFrame::encode(QJsonValue::Null, QJsonValue::Null, f.topic(f.serverId),
                                                            QStringLiteral("channel_created"), {{"n", i}}));
        }
        QTRY_COMPARE(f.namesIn(f.serverId), (QStringList{"general", "new"}));
        QTRY_VERIFY(f.allAnswered());
        ServersFixture::settle();
        QCOMPARE(f.backend.count("GET", f.path(f.serverId)), 1);
        // The next change after the burst is heard as before.
        f.servers().addChannel(f.serverId, f.chat, QStringLiteral("later"));
        f.publishAndSettle(f.topic(f.serverId), QStringLiteral("channel_created"));
        QTRY_COMPARE(f.namesIn(f.serverId), (QStringList{"general", "new", "later"}));
        // The log was not cleared in between: one reload for the burst plus one for the later
        // change makes 2.
        QCOMPARE(f.backend.count("GET", f.path(f.serverId)), 2);
    }

    // The list shown reloads once when the connection returns; one browsed before and shown
    // no more reloads once it is shown again.
    void aShownListReloadsOnceWhenTheConnectionReturns()
    {
        ChannelsFixture f;
        const QString second = f.servers().addServer(f.account.id, QStringLiteral("Second"));
        f.signIn();
        // Read once without keeping a watch, which makes this the list that was browsed but is no
        // longer shown.
        f.namesIn(second);
        // The handle has to stay alive across the reconnect, as it is what keeps this list shown.
        const state::Watch shown = f.c.watch(channelsProvider(f.serverId));
        f.namesIn(f.serverId);
        f.backend.clearRequests();
        f.reconnect();
        QTRY_COMPARE(f.backend.count("GET", f.path(f.serverId)), 1);
        ServersFixture::settle();
        // Asks with the path ending shared by both servers, so a total of 1 leaves no room for a
        // reload of the second list.
        QCOMPARE(f.backend.count("GET", "/channels"), 1);
        QCOMPARE(f.backend.count("GET", f.path(second)), 0);
        // Added after the reconnect while the second list is not shown, so its old value cannot
        // contain "missed".
        f.servers().addChannel(second, f.servers().addCategory(second, QStringLiteral("Text")), QStringLiteral("missed"));
        const state::Watch shownNow = f.c.watch(channelsProvider(second));
        QTRY_VERIFY(f.namesIn(second).contains(QStringLiteral("missed")));
        ServersFixture::settle();
        QCOMPARE(f.backend.count("GET", f.path(second)), 1);
    }

    void createSendsTheTypeNumberAndBuildsAgain_data()
    {
        QTest::addColumn<ChannelType>("type");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("recorded");
        // A forum is sent as 0 and stored as "text", so the stored record no longer tells it apart
        // from a text channel.
        QTest::newRow("forum goes as text") << ChannelType::forum << 0 << "text";
        QTest::newRow("voice") << ChannelType::voice << 1 << "voice";
        QTest::newRow("announcement") << ChannelType::announcement << 2 << "announcement";
        QTest::newRow("game") << ChannelType::game << 5 << "game";
    }
    void createSendsTheTypeNumberAndBuildsAgain()
    {
        QFETCH(ChannelType, type);
        QFETCH(int, number);
        QFETCH(QString, recorded);
        ChannelsFixture f;
        f.signIn();
        QCOMPARE(f.namesIn(f.serverId), QStringList{"general"});
        f.backend.clearRequests();
        const Channel made = syncWait(f.channels(f.serverId).createChannel(f.voice, QStringLiteral("new one"), type));
        QCOMPARE(made.name, QStringLiteral("new one"));
        // The log was cleared just before the call, so the first entry is the creation itself; the
        // fetch that follows comes later.
        const dev::RecordedRequest post = f.backend.requests().first();
        QCOMPARE(post.body.toObject(),
                 (QJsonObject{{"name", "new one"}, {"type", number}, {"category_id", f.voice}}));
        QCOMPARE(f.backend.store().channels.value(made.id).value("type").toString(), recorded);
        // The list is not edited in place: it shows the channel once it is fetched again.
        QTRY_COMPARE(f.namesIn(f.serverId), (QStringList{"general", "new one"}));
        // Only a lower bound: what matters is that the list was fetched again, not how often.
        QVERIFY(f.backend.count("GET", f.path(f.serverId)) >= 1);
        QVERIFY(f.backend.joinedTopics().contains(f.topic(f.serverId)));
    }

    void onlyTheOwnerManagesChannels()
    {
        ChannelsFixture f;
        f.servers().addMember(f.serverId, f.other.id);
        f.signIn(f.other);
        QCOMPARE(f.namesIn(f.serverId), QStringList{"general"});
        // Stays 0 if nothing is thrown, so a creation that wrongly succeeds fails the comparison
        // with 403.
        int status = 0;
        try {
            syncWait(f.channels(f.serverId).createChannel(f.chat, QStringLiteral("mine"), ChannelType::text));
        } catch (const ApiFailure& failure) {
            status = failure.status();
        }
        QCOMPARE(status, 403);
        QVERIFY(!f.channels(f.serverId).state().isLoading()); // no rebuild after a failure
    }

    void anOlderReloadNeverBringsADeletedChannelBack()
    {
        ChannelsFixture f;
        const QString doomed = f.servers().addChannel(f.serverId, f.chat, QStringLiteral("doomed"));
        f.signIn();
        QCOMPARE(f.namesIn(f.serverId), (QStringList{"general", "doomed"}));
        // The first reload is answered late with the list as it was.
        const QJsonObject stale{{"categories", f.backend.store().categoriesOf(f.serverId)}};
        // The body was built while "doomed" was still stored, so this answer lists both channels
        // and arrives after the deletion.
        dev::Injection late{QStringLiteral("GET"), f.path(f.serverId), 1, 200,
                            QJsonDocument(stale).toJson(QJsonDocument::Compact)};
        late.delayMs = 300;
        f.backend.inject(late);
        // The first load is already in the log, so the wait below looks for one request more than
        // this.
        const int before = f.backend.count("GET", f.path(f.serverId));
        f.publishAndSettle(f.topic(f.serverId), QStringLiteral("channel_updated"));
        // The deletion comes after the first reload has left, as the late answer's list says.
        QTRY_VERIFY(f.backend.count("GET", f.path(f.serverId)) > before);
        f.backend.store().channels.remove(doomed);
        f.publishAndSettle(f.topic(f.serverId), QStringLiteral("channel_deleted"));
        QTRY_COMPARE(f.namesIn(f.serverId), QStringList{"general"});
        // The list may already be right before the 300 ms are over. Only once the late answer is
        // in does the last comparison prove that it was ignored.
        QTRY_VERIFY(f.allAnswered());
        ServersFixture::settle();
        QCOMPARE(f.namesIn(f.serverId), QStringList{"general"});
    }

    void aServerLeavingTheListTakesItsChannelsAlong()
    {
        ChannelsFixture f;
        const QString theirs = f.servers().addServer(f.other.id, QStringLiteral("Theirs"));
        const QString lounge = f.servers().addChannel(theirs, f.servers().addCategory(theirs, "Talk"), "lounge");
        f.servers().addMember(theirs, f.account.id);
        f.signIn();
        QCOMPARE(f.loadedServers().size(), 2);
        QCOMPARE(f.namesIn(theirs), QStringList{"lounge"});
        QCOMPARE(f.namesIn(f.serverId), QStringList{"general"});
        // One channel of each server goes into the cache, so that leaving can be seen to remove
        // "lounge" and keep "general". Both lists must be loaded by now, as their values are
        // dereferenced directly.
        auto& cache = f.c.read(channelCacheProvider.ref());
        cache.set(cache.value().merged({f.channels(theirs).valueOrNull()->first().channels.first(),
                                        f.channels(f.serverId).valueOrNull()->first().channels.first()}));
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.topic(theirs)));

        syncWait(f.serverList().leaveServer(theirs));
        QCOMPARE(f.namesIn(theirs), QStringList{});
        QTRY_VERIFY(!f.backend.joinedTopics().contains(f.topic(theirs)));
        QCOMPARE(f.c.read(channelCacheProvider.ref()).value().ids(), QStringList{f.general});
        QVERIFY(!f.c.read(channelCacheProvider.ref()).value().contains(lounge));
        f.backend.clearRequests();
        const state::Watch shown = f.c.watch(channelsProvider(f.serverId));
        f.reconnect();
        QTRY_COMPARE(f.backend.count("GET", f.path(f.serverId)), 1);
        QCOMPARE(f.backend.count("GET", f.path(theirs)), 0);
    }

    void secondAccountSeesNoneOfTheFirstOnesChannels()
    {
        ChannelsFixture f;
        f.signIn();
        QCOMPARE(f.namesIn(f.serverId), QStringList{"general"});
        auto& cache = f.c.read(channelCacheProvider.ref());
        cache.set(cache.value().merged(f.channels(f.serverId).valueOrNull()->first().channels));
        QStringList seen;
        // Collects the names at every notification, so old channels that showed only briefly are
        // caught too. It starts with "general" already loaded and still expects nothing, so it
        // relies on not being called for the current value.
        state::Watch watch = f.c.listen<ChannelsNotifier>(channelsProvider(f.serverId), [&](ChannelsNotifier& h) {
            if (const auto* list = h.valueOrNull()) {
                for (const ChannelCategory& category : *list) {
                    for (const Channel& channel : category.channels) {
                        seen << channel.name;
                    }
                }
            }
        });
        // Bo's server list arrives late (the session's fetch and the one after its socket
        // opens): nothing of Ada's shows meanwhile either.
        dev::Injection slow{QStringLiteral("GET"), QStringLiteral("/servers"), 4, 0};
        slow.delayMs = 300;
        f.backend.inject(slow);
        f.signIn(f.other);
        // Checked without waiting: the cache must be empty while the new server list is still
        // loading, not just after it arrives.
        QVERIFY(f.serverList().state().isLoading());
        QCOMPARE(f.c.read(channelCacheProvider.ref()).value().size(), 0);
        // Both conditions are needed, since the list can also look empty while it is loading.
        QTRY_VERIFY(f.loadedServers().isEmpty() && !f.serverList().state().isLoading());
        QTRY_COMPARE(f.namesIn(f.serverId), QStringList{});
        QCOMPARE(seen, QStringList{});
        QCOMPARE(f.c.read(channelCacheProvider.ref()).value().size(), 0);
    }

    void anIdStaysOneSegmentOfThePath()
    {
        ChannelsFixture f;
        // An id the path would otherwise read as more than one segment.
        const QString odd = QStringLiteral("odd/id?x");
        // Copies the stored server under the odd id. Put into the path unescaped, "odd/id?x" would
        // end the path at "/servers/odd/id" and turn "x/channels" into the query, so "found" would
        // not come back.
        QJsonObject server = f.backend.store().servers.value(f.serverId);
        server.insert("id", odd);
        f.backend.store().servers.insert(odd, server);
        f.servers().addMember(odd, f.account.id);
        f.servers().addChannel(odd, f.servers().addCategory(odd, QStringLiteral("Talk")), QStringLiteral("found"));
        f.signIn();
        QCOMPARE(f.loadedServers().size(), 2);
        QCOMPARE(f.namesIn(odd), QStringList{"found"});
    }

    void cacheMergeKeepsOrderAndTakesTheNewRecord()
    {
        Channel a{.id = "a", .name = "a"};
        Channel b{.id = "b", .name = "b"};
        Channel b2{.id = "b", .name = "b renamed"};
        Channel c{.id = "c", .name = "c"};
        const ChannelCache first = ChannelCache{}.merged({a, b});
        // Merging c and the renamed b into a, b gives a, b, c: a known id keeps its place and
        // takes the new record, and an unknown one goes to the end.
        const ChannelCache second = first.merged({c, b2});
        QCOMPARE(second.ids(), (QStringList{"a", "b", "c"}));
        QCOMPARE(second.find("b")->name, QStringLiteral("b renamed"));
        QCOMPARE(first.find("b")->name, QStringLiteral("b")); // a value: the first cache is untouched
    }
};

// Runs with a QCoreApplication, which gives the waits their event loop without a display. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ChannelsTest)
#include "tst_channels.moc"
