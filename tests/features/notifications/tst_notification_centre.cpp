/*
 * Runs the notification centre of a signed-in client against the local backend and checks what
 * events leave in its list, its unread counts, the toast queue, the last sound and a recorded
 * desktop. CentreFixture replaces the preferences and the desktop service before they are first
 * read. A test then signs in, calls centre() so that the centre exists and follows its topics,
 * publishes through the backend and looks at the state once the event has settled. Later tests
 * change the server list, the connection or the account and check that topics and counts follow.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "core/settings/prefs_controller.h"
#include "features/friends/friends_notifier.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/notifications/native_notification_service.h"
#include "features/voice/notification_sound_service.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/toast_queue.h"
#include "features/servers/servers_fixture.h"
#include "features/voice/voice_session_notifier.h"
#include "tools/devbackend/dev_notifications.h"

using namespace ostrim;
using namespace ostrim::testing;

using Counts = QMap<QString, int>;

namespace {

// One call to the desktop; the numeric id is left out, as no test here looks at it.
struct Shown {
    QString title;
    QString body;
    QString payload;
};

// Keeps what would have gone to the desktop.
class RecordingNotifier : public DesktopNotifier {
public:
    // The list is shared because the notifier disappears into the service inside the container,
    // while the test goes on reading its own reference.
    explicit RecordingNotifier(std::shared_ptr<QList<Shown>> shown) : _shown(std::move(shown)) {}
    // Ready a little later, as a real service is.
    QCoro::Task<> init() override
    {
        // The timer lives in the coroutine's frame across the wait. Since init suspends, the
        // service is not ready until the event loop has run for about 20 ms, which is what
        // desktopReady() waits for.
        QTimer later;
        later.setSingleShot(true);
        later.start(20);
        co_await later;
    }
    QCoro::Task<> show(quint32, QString title, QString body, QString payload) override
    {
        _shown->append({title, body, payload});
        co_return;
    }

private:
    std::shared_ptr<QList<Shown>> _shown;
};

// A session against the local backend whose desktop notifications are recorded and whose
// preferences live in a file of their own.
struct CentreFixture : ServersFixture {
    // Must stay above prefsStore: members are initialised in order of declaration, and the store's
    // path is built from this directory.
    QTemporaryDir dir;
    PreferenceStore prefsStore{dir.filePath(QStringLiteral("prefs.json"))};
    std::shared_ptr<QList<Shown>> desktop = std::make_shared<QList<Shown>>();
    // Set when the provider's factory runs, which shows whether something has asked for the
    // desktop service yet.
    std::shared_ptr<bool> desktopMade = std::make_shared<bool>(false);

    CentreFixture()
    {
        // The overrides are registered before any test reads a provider; the factories run later,
        // at the first read.
        PreferenceStore* store = &prefsStore;
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        // The factory captures copies of the shared pointers, not the fixture, so list and flag
        // live as long as either side needs them.
        auto shown = desktop;
        auto made = desktopMade;
        c.overrideProvider(nativeNotificationServiceProvider.ref(), [shown, made] {
            *made = true;
            return std::make_unique<NativeNotificationHolder>(
                std::make_shared<NativeNotificationService>(std::make_unique<RecordingNotifier>(shown)));
        });
    }

    // The first read creates the centre, so tests call this for its effect alone, before they
    // publish anything.
    NotificationsNotifier& centre() { return c.read(notificationsProvider.ref()); }
    // The desktop service was made with the signed-in centre, not at the first notification,
    // and has readied itself since.
    bool desktopReady()
    {
        // The flag is tested first on purpose: reading the provider in the wait below would itself
        // make the service, and the check could no longer tell that the centre had done so.
        return *desktopMade && QTest::qWaitFor([this] {
            return c.read(nativeNotificationServiceProvider.ref()).value()->isReady();
        }, 5000);
    }
    const NotificationsState& state() { return centre().value(); }
    const QList<AppNotification>& toasts() { return c.read(toastQueueProvider.ref()).value(); }
    QString lastSound() { return c.read(notificationSoundServiceProvider.ref()).value()->lastNotificationSound(); }
    dev::NotificationsModule& unreadModule() { return backend.module<dev::NotificationsModule>(); }

    // Counts over the whole run of the backend, so a test compares with an earlier count or with a
    // known start. The path is compared without its query, which is recorded separately.
    int gets(const QString& path) const
    {
        const QList<dev::RecordedRequest> requests = backend.requests();
        return int(std::count_if(requests.cbegin(), requests.cend(), [&path](const dev::RecordedRequest& r) {
            return r.method == QLatin1String("GET") && r.path == path;
        }));
    }

    // A signed-in user with one server whose topic the centre follows.
    QString signInWithServer()
    {
        // Server and membership exist before the sign-in, so the first load of the server list
        // already contains them.
        const QString serverId = servers().addServer(other.id, QStringLiteral("Arena"));
        servers().addMember(serverId, account.id);
        signIn();
        centre();
        loadedServers();
        const QString topic = QStringLiteral("server:") + serverId;
        // An event published before the topic is joined would reach no one, so the helper returns
        // only after the join. It returns a value, so QVERIFY cannot be used here and a failure
        // ends the run.
        if (!QTest::qWaitFor([&] { return backend.joinedTopics().contains(topic); }, 5000)) {
            qFatal("the server's topic was not joined");
        }
        return serverId;
    }

    void userEvent(const QString& event, const QJsonObject& payload = {})
    {
        publishAndSettle(userTopic(), event, payload);
    }
};

} // namespace

class NotificationCentreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userEvents_data()
    {
        // A row with an empty title stands for an event that adds no entry and makes neither toast
        // nor sound; it may still cause a fetch, as a new conversation does.
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("friendRequests");
        QTest::addColumn<Counts>("dmCounts");
        QTest::addColumn<QStringList>("refetched");

        const QJsonObject from{{"display_name", "Bo"}};
        QTest::newRow("friend request") << "friend_request" << QJsonObject{{"from", from}} << "Friend Request"
                                        << "Bo sent you a friend request" << 1 << Counts{}
                                        << QStringList{"/friends/pending"};
        // Without a usable name the sentence begins with "Someone", and the request is counted all
        // the same.
        QTest::newRow("friend request from nobody named")
            << "friend_request" << QJsonObject{} << "Friend Request" << "Someone sent you a friend request" << 1
            << Counts{} << QStringList{"/friends/pending"};
        QTest::newRow("friend accepted") << "friend_accepted" << QJsonObject{{"by", from}} << "Friend Added"
                                         << "Bo accepted your friend request" << 0 << Counts{}
                                         << QStringList{"/friends", "/friends/pending"};
        QTest::newRow("new conversation") << "new_dm" << QJsonObject{{"channel_id", "d1"}} << QString() << QString()
                                          << 0 << Counts{} << QStringList{"/dms"};
        // With both names present the display name wins: "Bo", not "bo". The next row leaves only
        // the username.
        QTest::newRow("direct message by display name")
            << "new_dm_message"
            << QJsonObject{{"channel_id", "d1"}, {"sender", QJsonObject{{"display_name", "Bo"}, {"username", "bo"}}}}
            << "Direct Message" << "Bo sent you a message" << 0 << Counts{{"d1", 1}} << QStringList{};
        QTest::newRow("direct message by username")
            << "new_dm_message" << QJsonObject{{"channel_id", "d1"}, {"sender", QJsonObject{{"username", "bo"}}}}
            << "Direct Message" << "bo sent you a message" << 0 << Counts{{"d1", 1}} << QStringList{};
        // A name that would turn the sentence round is set apart from it.
        QTest::newRow("direct message from a name with a right-to-left override")
            << "new_dm_message"
            << QJsonObject{{"channel_id", "d1"}, {"sender", QJsonObject{{"display_name", "Bo\u202E"}}}}
            << "Direct Message" << "\u2068Bo\u202E\u2069 sent you a message" << 0 << Counts{{"d1", 1}} << QStringList{};
        // The entry is still made, but there is no channel to count it under, so the counts stay
        // empty.
        QTest::newRow("direct message without a channel")
            << "new_dm_message" << QJsonObject{} << "Direct Message" << "Someone sent you a message" << 0 << Counts{}
            << QStringList{};
        QTest::newRow("mention") << "mention" << QJsonObject{{"message", "Bo mentioned you in #general"}}
                                 << "Mentioned" << "Bo mentioned you in #general" << 0 << Counts{} << QStringList{};
        // 7 is not a string, so the fixed sentence takes its place.
        QTest::newRow("mention without a text") << "mention" << QJsonObject{{"message", 7}} << "Mentioned"
                                                << "You were mentioned" << 0 << Counts{} << QStringList{};
        QTest::newRow("another event") << "presence_update" << QJsonObject{{"channel_id", "d1"}} << QString()
                                       << QString() << 0 << Counts{} << QStringList{};
    }
    // What each event on the user's topic adds, counts, shows and makes others fetch again.
    void userEvents()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(int, friendRequests);
        QFETCH(Counts, dmCounts);
        QFETCH(QStringList, refetched);
        CentreFixture f;
        f.signIn();
        f.centre();
        // Must be ready before the event, because the native service drops what it is asked to
        // show earlier.
        QVERIFY(f.desktopReady());
        // The three watches are held to the end of the test, so the lists are in use when the
        // event arrives.
        const state::Watch friends = f.c.watch(friendsProvider.ref());
        const state::Watch pending = f.c.watch(pendingRequestsProvider.ref());
        const state::Watch dms = f.c.watch(dmsProvider.ref());
        const QStringList paths{"/friends", "/friends/pending", "/dms"};
        // Each list has been fetched exactly once before the event; a second GET can then be put
        // down to the event.
        QTRY_VERIFY(std::all_of(paths.cbegin(), paths.cend(), [&f](const QString& p) { return f.gets(p) == 1; }));
        QTRY_VERIFY(f.allAnswered());

        f.userEvent(event, payload);
        for (const QString& path : paths) {
            // The first load counts as 1, so a path fetched again stands at 2. For friend_accepted
            // that means 2 for /friends and /friends/pending, and 1 for /dms.
            QTRY_COMPARE_WITH_TIMEOUT(f.gets(path), refetched.contains(path) ? 2 : 1, 2000);
        }
        const NotificationsState& s = f.state();
        QCOMPARE(s.unreadFriendRequests, friendRequests);
        QCOMPARE(s.unreadDmCounts, dmCounts);
        if (title.isEmpty()) {
            QVERIFY(s.notifications.isEmpty());
            QVERIFY(f.toasts().isEmpty());
            QVERIFY(f.lastSound().isEmpty());
            return;
        }
        QCOMPARE(s.notifications.size(), 1);
        const AppNotification& n = s.notifications.first();
        QCOMPARE(n.type, event);
        QCOMPARE(n.title, title);
        QCOMPARE(n.body, body);
        QCOMPARE(n.payload, payload);
        QVERIFY(!n.read);
        QCOMPARE(f.toasts().size(), 1);
        // The toast carries the id of the list entry, which ties the two together.
        QCOMPARE(f.toasts().first().id, n.id);
        QCOMPARE(f.lastSound(), QStringLiteral("qrc:/sounds/notification.wav"));
        QCOMPARE(f.desktop->size(), 1);
        QCOMPARE(f.desktop->first().title, title);
        QCOMPARE(f.desktop->first().body, body);
        // The desktop gets the event's name as its payload, not the JSON that came with the event.
        QCOMPARE(f.desktop->first().payload, event);
    }

    // The open conversation counts too (the message list clears it), and the list keeps the
    // newest fifty.
    void listKeepsTheNewestFifty()
    {
        CentreFixture f;
        f.signIn();
        // Set to the conversation the messages belong to, so the count below shows that being open
        // does not keep a direct message from counting.
        f.centre().setActiveChannel(QStringLiteral("d1"));
        for (int i = 1; i <= 51; ++i) {
            f.backend.publish(f.userTopic(), QStringLiteral("new_dm_message"),
                              {{"channel_id", "d1"}, {"sender", QJsonObject{{"display_name", QString::number(i)}}}});
        }
        // The count has no cap and reaches 51 only when the last message has been handled, so the
        // list is complete from here on.
        QTRY_COMPARE(f.state().unreadDmCounts.value(QStringLiteral("d1")), 51);
        const QList<AppNotification>& list = f.state().notifications;
        QCOMPARE(list.size(), NotificationsNotifier::maxNotifications);
        // Newest first: message 51 leads, and message 1 has fallen off the end, which leaves 51
        // down to 2, fifty entries.
        QCOMPARE(list.first().body, QStringLiteral("51 sent you a message"));
        QCOMPARE(list.last().body, QStringLiteral("2 sent you a message"));
        QSet<QString> ids;
        for (const AppNotification& n : list) {
            ids.insert(n.id);
        }
        // Ids stay distinct even for entries made in quick succession.
        QCOMPARE(ids.size(), list.size());
        // The toast queue has a smaller limit of its own: four remain of the 51.
        QCOMPARE(f.toasts().size(), 4);
    }

    void suppression_data()
    {
        QTest::addColumn<QVariant>("suppressInDnd");
        QTest::addColumn<bool>("dnd");
        QTest::addColumn<QVariant>("suppressInVoice");
        QTest::addColumn<bool>("inVoice");
        QTest::addColumn<QVariant>("desktopPref");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("onDesktop");
        // An invalid QVariant means the preference is not written, so the row tests the default.
        // By these rows the defaults hold back in do not disturb, do not hold back in voice, and
        // use the desktop.
        const QVariant unset;
        QTest::newRow("nothing set") << unset << false << unset << false << unset << true << true;
        QTest::newRow("do not disturb") << unset << true << unset << false << unset << false << false;
        QTest::newRow("do not disturb, not held back") << QVariant(false) << true << unset << false << unset << true << true;
        QTest::newRow("in voice") << unset << false << unset << true << unset << true << true;
        QTest::newRow("in voice, held back") << unset << false << QVariant(true) << true << unset << false << false;
        QTest::newRow("held back in voice, not in voice") << unset << false << QVariant(true) << false << unset << true << true;
        // The desktop preference concerns the desktop alone; toast and sound still come.
        QTest::newRow("desktop off") << unset << false << unset << false << QVariant(false) << true << false;
    }
    // Held back: no toast, no sound, nothing on the desktop; the list and the counts still change.
    void suppression()
    {
        QFETCH(QVariant, suppressInDnd);
        QFETCH(bool, dnd);
        QFETCH(QVariant, suppressInVoice);
        QFETCH(bool, inVoice);
        QFETCH(QVariant, desktopPref);
        QFETCH(bool, shown);
        QFETCH(bool, onDesktop);
        CentreFixture f;
        PrefsController& prefs = f.c.read(prefsProvider.ref());
        // Written only when the row gives a value, as writing one for an unset row would hide the
        // default.
        if (suppressInDnd.isValid()) {
            prefs.set(Prefs::suppressInDnd, suppressInDnd.toBool());
        }
        if (suppressInVoice.isValid()) {
            prefs.set(Prefs::suppressInVoice, suppressInVoice.toBool());
        }
        if (desktopPref.isValid()) {
            prefs.set(Prefs::desktopNotifications, desktopPref.toBool());
        }
        f.signIn();
        f.centre();
        QVERIFY(f.desktopReady());
        if (dnd) {
            // Changes the status in this client alone; no request to the backend is needed for the
            // centre to heed it.
            f.auth().setStatusLocally(UserStatus::dnd);
        }
        if (inVoice) {
            // The voice session is set directly, with just a channel and the connected flag, so no
            // real call has to be set up.
            VoiceSession voice;
            voice.channelId = QStringLiteral("v1");
            voice.connected = true;
            f.c.read(voiceSessionProvider.ref()).set(voice);
        }
        f.userEvent(QStringLiteral("friend_request"));
        // Holds for all rows: holding back concerns the toast, sound and desktop, never the record
        // of the event.
        QCOMPARE(f.state().notifications.size(), 1);
        QCOMPARE(f.state().unreadFriendRequests, 1);
        QCOMPARE(f.toasts().size(), shown ? 1 : 0);
        QCOMPARE(f.lastSound().isEmpty(), !shown);
        QCOMPARE(f.desktop->size(), onDesktop ? 1 : 0);

        // A server's system message is never held back and never goes to the desktop.
        f.centre().showToast(QStringLiteral("Deploy finished"));
        QCOMPARE(f.toasts().last().body, QStringLiteral("Deploy finished"));
        // In the rows held back no sound had been played until now, so this one can only come from
        // the system message.
        QVERIFY(!f.lastSound().isEmpty());
        QCOMPARE(f.desktop->size(), onDesktop ? 1 : 0);
        // Still the one friend request: showToast adds no entry to the list.
        QCOMPARE(f.state().notifications.size(), 1);
    }

    void channelActivity_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("counted");
        // No server id here, because the real one exists only once the fixture has run; the test
        // adds it to payloads that lack the key.
        const QJsonObject base{{"channel_id", "c1"}, {"author_id", "u-bo"}};
        QTest::newRow("someone else writes") << "channel_activity" << base << true;
        // "self" is a placeholder that the test replaces by the signed-in account's id.
        QTest::newRow("own message") << "channel_activity" << QJsonObject{{"channel_id", "c1"}, {"author_id", "self"}}
                                     << false;
        QTest::newRow("active channel") << "channel_activity" << QJsonObject{{"channel_id", "open"}} << false;
        // The null is an instruction to the test, not something sent: the key is taken out and the
        // event travels without a server id.
        QTest::newRow("no server id") << "channel_activity" << QJsonObject{{"channel_id", "c1"}, {"server_id", QJsonValue::Null}}
                                      << false;
        // A number is no channel id, so nothing is counted.
        QTest::newRow("no channel id") << "channel_activity" << QJsonObject{{"channel_id", 4}} << false;
        QTest::newRow("another event") << "game_activity" << base << false;
    }
    void channelActivity()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(bool, counted);
        CentreFixture f;
        const QString serverId = f.signInWithServer();
        f.centre().setActiveChannel(QStringLiteral("open"));
        if (payload.value("author_id") == QJsonValue("self")) {
            payload.insert("author_id", f.account.id);
        }
        // The key decides: absent, the real server id goes in; present, as in the "no server id"
        // row, it is removed.
        if (!payload.contains("server_id")) {
            payload.insert("server_id", serverId);
        } else {
            payload.remove("server_id");
        }
        const QString topic = QStringLiteral("server:") + serverId;
        // Sent twice so that the count shows adding up: 2, and not merely a mark that something is
        // unread.
        f.publishAndSettle(topic, event, payload);
        f.publishAndSettle(topic, event, payload);
        const NotificationsState& s = f.state();
        QCOMPARE(s.unreadChannelCounts, (counted ? Counts{{"c1", 2}} : Counts{}));
        // The centre also remembers which server a channel belongs to; serverHasUnread answers for
        // the server as a whole.
        QCOMPARE(s.channelServerMap, (counted ? QMap<QString, QString>{{"c1", serverId}} : QMap<QString, QString>{}));
        QCOMPARE(s.serverHasUnread(serverId), counted);
        // Channel activity raises counts only; it makes no entry and no toast.
        QVERIFY(s.notifications.isEmpty());
        QVERIFY(f.toasts().isEmpty());
    }

    // The centre's server topics follow the server list; a server that leaves and comes back
    // is heard once.
    void serverTopicsFollowTheList()
    {
        CentreFixture f;
        const QString serverId = f.signInWithServer();
        const QString topic = QStringLiteral("server:") + serverId;
        // Read while the server is still in reach, since the way back in below is by this code.
        const QString code = f.backend.store().servers.value(serverId).value("invite_code").toString();
        syncWait(f.serverList().leaveServer(serverId));
        QTRY_VERIFY(!f.backend.joinedTopics().contains(topic));
        syncWait(f.serverList().joinServer(code));
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));
        // Another holder keeps the topic joined while the server is away and back again.
        f.realtime().joinTopic(topic);
        syncWait(f.serverList().leaveServer(serverId));
        // The leave must have taken effect in the list before the server is joined again,
        // otherwise there would be no departure for the centre to follow.
        QVERIFY(f.serverList().valueOrNull() && f.serverList().valueOrNull()->isEmpty());
        syncWait(f.serverList().joinServer(code));
        QCOMPARE(f.serverList().valueOrNull()->size(), 1);
        // Leaving ended the socket's join on the backend; the topic, still counted, is
        // joined again with the next connection.
        QVERIFY(!f.backend.joinedTopics().contains(topic));
        f.backend.dropAllSockets();
        QTRY_VERIFY_WITH_TIMEOUT(f.backend.joinedTopics().contains(topic), 10000);
        f.publishAndSettle(topic, QStringLiteral("channel_activity"), {{"channel_id", "c1"}, {"server_id", serverId}});
        // By now the server has entered the list three times. Had the centre kept its listener
        // from an earlier stay, this single event would have counted more than once.
        QCOMPARE(f.state().unreadChannelCounts, (Counts{{"c1", 1}}));
    }

    void reconciliation_data()
    {
        // What the backend answers to /channels/unread; the two other columns are the counts
        // expected afterwards.
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<Counts>("channels");
        QTest::addColumn<Counts>("dms");
        // Tracked before the reconnect: channels c1 (2) and c2 (0) of a server, DM d1 (4),
        // and the open channel "open" (7).
        QTest::newRow("whole numbers") << QJsonObject{{"c1", 5}, {"c2", 1}, {"d1", 2}}
                                       << Counts{{"c1", 5}, {"c2", 1}, {"open", 7}} << Counts{{"d1", 2}};
        // "3" is read as 3. c2 is missing from the answer and keeps the 0 it had.
        QTest::newRow("decimal text counts") << QJsonObject{{"c1", "3"}, {"d1", "9"}}
                                             << Counts{{"c1", 3}, {"c2", 0}, {"open", 7}} << Counts{{"d1", 9}};
        // "three", 1.5 and true all count as 0, and a direct message at 0 loses its entry, so d1
        // disappears.
        QTest::newRow("no number counts 0") << QJsonObject{{"c1", "three"}, {"c2", 1.5}, {"d1", true}}
                                            << Counts{{"c1", 0}, {"c2", 0}, {"open", 7}} << Counts{};
        // The two kinds differ at 0: a channel stays in the map with 0, a direct message is
        // removed.
        QTest::newRow("0 keeps a channel, drops a DM") << QJsonObject{{"c1", 0}, {"d1", 0}}
                                                       << Counts{{"c1", 0}, {"c2", 0}, {"open", 7}} << Counts{};
        // The open channel keeps 7 although the answer says 1, and x9, which was not tracked, is
        // not taken in.
        QTest::newRow("open channel and unknown ids left alone")
            << QJsonObject{{"open", 1}, {"x9", 4}} << Counts{{"c1", 2}, {"c2", 0}, {"open", 7}} << Counts{{"d1", 4}};
        QTest::newRow("nothing answered") << QJsonObject{} << Counts{{"c1", 2}, {"c2", 0}, {"open", 7}}
                                          << Counts{{"d1", 4}};
    }
    void reconciliation()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(Counts, channels);
        QFETCH(Counts, dms);
        CentreFixture f;
        f.signIn();
        NotificationsNotifier& n = f.centre();
        n.setServerChannelUnreads({{"c1", 2}, {"c2", 0}, {"open", 7}}, QStringLiteral("s1"));
        // Direct message counts are put in by copying the state, changing the copy and setting it
        // whole.
        NotificationsState s = n.value();
        s.unreadDmCounts = {{"d1", 4}};
        n.set(s);
        // Making a channel active does not clear its count: all rows still expect 7 for it at the
        // end.
        n.setActiveChannel(QStringLiteral("open"));
        // The answer has to be in place before the reconnect, which is what triggers the request.
        f.unreadModule().answerUnreadWith(answer);
        const int before = f.gets(QStringLiteral("/channels/unread"));
        f.reconnect();
        QTRY_COMPARE(f.gets(QStringLiteral("/channels/unread")), before + 1);
        QTRY_VERIFY(f.allAnswered());
        // The answer has left the backend by now; the client still needs time to take it in.
        f.settle();
        QCOMPARE(n.value().unreadChannelCounts, channels);
        QCOMPARE(n.value().unreadDmCounts, dms);
        const QList<dev::RecordedRequest> requests = f.backend.requests();
        // Searched from the end to find the latest request. The iterator points into the local
        // list, which therefore has to outlive it.
        const auto asked = std::find_if(requests.crbegin(), requests.crend(), [](const dev::RecordedRequest& r) {
            return r.path == QLatin1String("/channels/unread");
        });
        // Channels come first, then direct messages; the active channel is not asked about. Fully
        // decoded, so the comparison holds even if the commas were percent-encoded on the way.
        QCOMPARE(asked->query.queryItemValue(QStringLiteral("channel_ids"), QUrl::FullyDecoded), QStringLiteral("c1,c2,d1"));
    }

    void nothingTrackedAsksNothing()
    {
        CentreFixture f;
        f.signIn();
        f.centre();
        f.reconnect();
        QTRY_VERIFY(f.allAnswered());
        // With no channel or conversation tracked there are no ids to ask about, and the reconnect
        // sends no request instead of an empty one.
        QCOMPARE(f.gets(QStringLiteral("/channels/unread")), 0);
    }

    // What the local backend makes of a message someone else writes in a server channel:
    // activity on the server's topic, a mention for the one named, and a count it serves.
    void messagesOfOthersThroughTheBackend()
    {
        CentreFixture f;
        const QString serverId = f.signInWithServer();
        const QString channel = f.servers().addChannel(serverId, f.servers().addCategory(serverId, "Chat"), "general", "text");
        // Written by the other account, since a message of one's own would not be counted; "@Ada"
        // names the signed-in user.
        f.backend.publish(QStringLiteral("channel:") + channel, QStringLiteral("new_message"),
                          {{"id", "m1"}, {"author_id", f.other.id}, {"content", "look @Ada"}});
        // Activity and mention are separate events on the server's and the user's topic, so each
        // is waited for by itself.
        QTRY_COMPARE(f.state().unreadChannelCounts.value(channel), 1);
        QTRY_COMPARE(f.state().notifications.size(), 1);
        QCOMPARE(f.state().notifications.first().type, QStringLiteral("mention"));
        QCOMPARE(f.state().notifications.first().body, QStringLiteral("Bo mentioned you in #general"));
        // The backend now holds 5 while the client still shows 1; the reconnect makes the client
        // take over the backend's number.
        f.unreadModule().setUnread(f.account.id, channel, 5);
        f.reconnect();
        QTRY_COMPARE(f.state().unreadChannelCounts.value(channel), 5);
    }

    // A second account in the same run starts with nothing, and the first one's topic is left.
    void tiedToTheSignedInUser()
    {
        CentreFixture f;
        const QString serverId = f.signInWithServer();
        // The first account gets both an entry and a channel count, so the comparison with an
        // empty state after the switch has something to prove.
        f.userEvent(QStringLiteral("friend_request"));
        f.publishAndSettle(QStringLiteral("server:") + serverId, QStringLiteral("channel_activity"),
                           {{"channel_id", "c1"}, {"server_id", serverId}});
        QCOMPARE(f.state().notifications.size(), 1);
        f.switchTo(f.other);
        QCOMPARE(f.state(), NotificationsState{});
        // userTopic() still names the first account's topic here; the second account's is spelled
        // out below.
        QTRY_VERIFY(!f.backend.joinedTopics().contains(f.userTopic()));
        f.backend.publish(f.userTopic(), QStringLiteral("friend_request"), {});
        // Published after the event for the first account, so once this one has settled, a single
        // entry and no friend request show that the earlier event was not heard.
        f.publishAndSettle(QStringLiteral("user:") + f.other.id, QStringLiteral("mention"), {});
        QCOMPARE(f.state().notifications.size(), 1);
        QCOMPARE(f.state().unreadFriendRequests, 0);
    }
};

QTEST_MAIN(NotificationCentreTest)
#include "tst_notification_centre.moc"
