/*
 * Tests the server list's state without any window: creating, joining and leaving servers,
 * recovering from failed loads, and changing accounts. A test stocks the development backend,
 * signs in and lets loadedServers() deliver the list, then runs an operation to its end with
 * syncWait and compares the list with what the backend recorded. Some tests script an answer
 * first, so that it fails or comes late. Others follow what hangs on the list, such as the joined
 * presence topics, and the selection, which these operations leave alone.
 */
#include <QJsonDocument>
#include <QJsonArray>
#include <QTest>

#include "core/network/api_failure.h"
#include "core/network/log_capture.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_fixture.h"
#include "tools/devbackend/dev_github_repos.h"

using namespace ostrim;
using ostrim::testing::failureStatus;
using ostrim::testing::LogCapture;
using ostrim::testing::ServersFixture;
using ostrim::testing::syncWait;

class ServersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the exact request body, so a field that was not chosen must be absent, not
    // null or empty. The binding is judged separately from the body: "octo/app/extra" is sent
    // whole but bound as owner "octo" and name "app", while "app" is sent and never bound.
    void createSendsWhatWasChosen_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("templateKey");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QStringList>("binding"); // owner, name, channel; empty: none tried
        QTest::newRow("name only") << QString() << QString() << QJsonObject{{"name", "Alpha"}} << QStringList{};
        QTest::newRow("template only") << QString() << "gaming"
                                       << QJsonObject{{"name", "Alpha"}, {"template", "gaming"}} << QStringList{};
        QTest::newRow("developer template with a repository")
            << "octo/app" << "dev" << QJsonObject{{"name", "Alpha"}, {"template", "dev"}, {"github_repo", "octo/app"}}
            << QStringList{"octo", "app", "github-feed"};
        QTest::newRow("repository without a slash is sent but not bound")
            << "app" << "dev" << QJsonObject{{"name", "Alpha"}, {"template", "dev"}, {"github_repo", "app"}}
            << QStringList{};
        QTest::newRow("a longer path binds its first two parts")
            << "octo/app/extra" << QString() << QJsonObject{{"name", "Alpha"}, {"github_repo", "octo/app/extra"}}
            << QStringList{"octo", "app", "general"};
    }
    void createSendsWhatWasChosen()
    {
        QFETCH(QString, repository);
        QFETCH(QString, templateKey);
        QFETCH(QJsonObject, body);
        QFETCH(QStringList, binding);
        ServersFixture f;
        // The account needs access to the repository before the create, or the backend could not
        // be expected to register the binding.
        f.backend.module<dev::GitHubReposModule>().linkWithRepositories(f.account.id, {QStringLiteral("octo/app")});
        f.signIn();
        f.servers().addServer(f.account.id, QStringLiteral("Existing"));
        // The list is loaded before the create, so the comparison further down can show that the
        // new server is appended to it.
        QCOMPARE(f.loadedServers().size(), 1);

        // An empty column becomes nullopt, because an empty string would be a value that was
        // chosen.
        syncWait(f.serverList().createServer(QStringLiteral("Alpha"),
                                             repository.isEmpty() ? std::nullopt : std::optional(repository),
                                             templateKey.isEmpty() ? std::nullopt : std::optional(templateKey)));
        QCOMPARE(f.lastBody("POST", "/servers"), body);
        const QList<Server> list = f.loadedServers();
        QCOMPARE(ServersFixture::namesOf(list), (QStringList{"Existing", "Alpha"}));
        // Creating a server does not select it; that is left to the caller.
        QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::nullopt);

        const QList<QJsonObject> bound = f.backend.module<dev::GitHubReposModule>().webhookRegistrations();
        // The channels are fetched only to find where the feed goes, so a create without a usable
        // repository must not cost that extra request.
        QCOMPARE(f.backend.count("GET", "/servers/" + list.last().id + "/channels"), binding.isEmpty() ? 0 : 1);
        QCOMPARE(bound.size(), binding.isEmpty() ? 0 : 1);
        if (!binding.isEmpty()) {
            QCOMPARE(bound.first().value("repo_owner").toString(), binding.at(0));
            QCOMPARE(bound.first().value("repo_name").toString(), binding.at(1));
            // The registration holds just a channel id, made up during the create, so the store is
            // asked for its name. The "dev" template gets "github-feed"; without a template the
            // choice falls on "general".
            QCOMPARE(f.backend.store().channels.value(bound.first().value("channel_id").toString()).value("name"),
                     QJsonValue(binding.at(2)));
        }
    }

    void feedChannel_data()
    {
        QTest::addColumn<QJsonArray>("categories");
        QTest::addColumn<QString>("chosen"); // empty: none
        auto channel = [](const char* id, const char* name) { return QJsonObject{{"id", id}, {"name", name}}; };
        auto category = [](QJsonArray channels) { return QJsonObject{{"channels", channels}}; };
        // Here the third channel wins from the second category, although "General" comes first,
        // and its capitals do not prevent the match.
        QTest::newRow("name wins over position")
            << QJsonArray{category({channel("g", "General"), channel("c", "Commits")}),
                          category({channel("f", "GitHub-Feed")})}
            << "f";
        QTest::newRow("first channel when no name matches")
            << QJsonArray{category({channel("v", "voice-lobby"), channel("t", "chat")})} << "v";
        // The nameless channel comes first, yet "general" is taken: it counts as a match by name,
        // and the first position is used only when no name matches.
        QTest::newRow("a channel without a name never matches")
            << QJsonArray{category({QJsonObject{{"id", "x"}}, channel("g", "general")})} << "g";
        // Covers both an empty channel list and a category lacking the key altogether. Neither
        // leaves anything to choose, so the result is nullopt.
        QTest::newRow("no channels") << QJsonArray{category({}), QJsonObject{}} << QString();
    }
    void feedChannel()
    {
        QFETCH(QJsonArray, categories);
        QFETCH(QString, chosen);
        // Static and fed with plain JSON, so the choice can be tested without a backend or a
        // session.
        const std::optional<QString> id = ServersNotifier::_feedChannelId(QJsonObject{{"categories", categories}});
        QCOMPARE(id.value_or(QString()), chosen);
    }

    void failedBindingKeepsTheServerAndSaysSo()
    {
        ServersFixture f;
        f.backend.module<dev::GitHubReposModule>().linkWithRepositories(f.account.id, {QStringLiteral("octo/app")});
        f.signIn();
        QCOMPARE(f.loadedServers().size(), 0);
        // Only the webhook registration fails. By then the server already exists, so the create as
        // a whole has to succeed.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/github/webhooks"), 1, 500});
        // Has to exist before the call, as it collects the lines logged from here on.
        LogCapture log(QStringLiteral("[Servers] "));
        syncWait(f.serverList().createServer(QStringLiteral("Alpha"), QStringLiteral("octo/app"),
                                             QStringLiteral("dev")));
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"Alpha"});
        QCOMPARE(log.lines().size(), 1);
        // The binding's failure is not passed to the caller, so this one line, with its status, is
        // how it becomes known.
        QVERIFY(log.lines().first().contains(QLatin1String("500")));
    }

    void join_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status"); // 0: joined
        QTest::newRow("valid code") << "open-door" << 0;
        QTest::newRow("unknown code") << "no-such-code" << 404;
        QTest::newRow("already a member") << "own-place" << 409;
    }
    void join()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        ServersFixture f;
        const QString theirs = f.servers().addServer(f.other.id, QStringLiteral("Theirs"), QStringLiteral("open-door"));
        f.servers().addServer(f.account.id, QStringLiteral("Mine"), QStringLiteral("own-place"));
        f.signIn();
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"Mine"});
        // failureStatus() gives the status of a refused request and nothing when the call
        // succeeds, which value_or(0) turns into the table's 0 for "joined".
        const std::optional<int> refused = failureStatus([&] { syncWait(f.serverList().joinServer(code)); });
        QCOMPARE(refused.value_or(0), status);
        // A refusal leaves the list as it was, and a join adds the server at the end. The
        // backend's membership is checked as well, so the two cannot drift apart unnoticed.
        const QStringList expected = status ? QStringList{"Mine"} : QStringList{"Mine", "Theirs"};
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), expected);
        QCOMPARE(f.servers().isMember(f.account.id, theirs), status == 0);
    }

    void leaveRemovesTheServerButNotTheSelection()
    {
        ServersFixture f;
        const QString a = f.servers().addServer(f.other.id, QStringLiteral("A"));
        f.servers().addServer(f.other.id, QStringLiteral("B"));
        // keys() returns a list of its own, so members can be added to the store while the loop
        // runs.
        for (const QString& id : f.backend.store().servers.keys()) {
            f.servers().addMember(id, f.account.id);
        }
        f.signIn();
        const state::Watch rail = f.c.watch(serversProvider.ref()); // the rail shows the list
        QCOMPARE(f.loadedServers().size(), 2);
        f.c.read(selectedServerIdProvider.ref()).set(a);
        syncWait(f.serverList().leaveServer(a));
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"B"});
        // The selection still names the server that was left. Whoever shows the selection has to
        // cope with an id that is no longer in the list.
        QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::optional(a));
        // The owner cannot leave: the list stays as it was.
        const QString own = f.servers().addServer(f.account.id, QStringLiteral("Own"));
        // The server was added on the backend alone, so the client learns of it only through the
        // reload a reconnect brings.
        f.reconnect();
        // The list the reconnect reloads comes back in its own time.
        QTRY_COMPARE(f.loadedServers().size(), 2);
        QCOMPARE(failureStatus([&] { syncWait(f.serverList().leaveServer(own)); }), std::optional(403));
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), (QStringList{"B", "Own"}));
    }

    void failedLoadRecoversWhenTheConnectionReturns()
    {
        ServersFixture f;
        f.servers().addServer(f.account.id, QStringLiteral("Mine"));
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/servers"), 1, 503});
        f.signIn();
        const state::Watch rail = f.c.watch(serversProvider.ref()); // the rail shows the list
        // Called for its waiting, not its result: it lets the failing load finish before the error
        // is checked.
        f.loadedServers();
        QVERIFY(f.serverList().state().hasError());
        f.reconnect();
        QTRY_COMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"Mine"});
        // The recovered state must be plain data again, with the earlier error cleared.
        QVERIFY(f.serverList().state().isData());
    }

    void reloadStartedBeforeALeaveNeverUndoesIt()
    {
        ServersFixture f;
        const QString gone = f.servers().addServer(f.other.id, QStringLiteral("Gone"));
        f.servers().addMember(gone, f.account.id);
        f.signIn();
        const state::Watch rail = f.c.watch(serversProvider.ref()); // the rail shows the list
        QCOMPARE(f.loadedServers().size(), 1);
        // The reload after the reconnect is answered late, with the list as it was before.
        const QJsonObject stale{{"servers", QJsonArray{f.backend.store().serverFor(gone, f.account.id)}}};
        dev::Injection late{QStringLiteral("GET"), QStringLiteral("/servers"), 1, 200,
                            QJsonDocument(stale).toJson(QJsonDocument::Compact)};
        // Long enough for the leave to finish while this answer is still on its way, which is the
        // order of events under test.
        late.delayMs = 300;
        f.backend.inject(late);
        f.backend.dropAllSockets();
        QTRY_COMPARE(f.realtime().state(), ConnectionState::connected);
        // The first request belongs to the initial load, the second is the delayed reload. Leaving
        // before it had been sent would mean the reload started after the leave, and nothing would
        // overlap.
        QTRY_COMPARE(f.backend.count("GET", "/servers"), 2);
        syncWait(f.serverList().leaveServer(gone));
        QVERIFY(f.loadedServers().isEmpty());
        // The late answer is given and handled, and changes nothing.
        QTRY_VERIFY(f.allAnswered());
        // An answer given is not yet an answer handled, so pending work is let through before the
        // list is checked a second time.
        ServersFixture::settle();
        QVERIFY(f.loadedServers().isEmpty());
    }

    void presenceFollowsTheServersOfTheList()
    {
        ServersFixture f;
        const QString theirs = f.servers().addServer(f.other.id, QStringLiteral("Theirs"));
        f.servers().addMember(theirs, f.account.id);
        const QString topic = QStringLiteral("server:") + theirs;
        f.signIn();
        f.c.read(userPresenceProvider.ref());
        // The topic has to be joined before anything is published on it, or the update would have
        // no one to receive it.
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));
        f.publishAndSettle(topic, QStringLiteral("presence_update"), {{"user_id", f.other.id}, {"status", 3}});
        // The wire value 3 has to arrive as dnd. The casts let QCOMPARE print both sides as
        // numbers.
        QCOMPARE(int(f.presence().value(f.other.id)), int(UserStatus::dnd));
        syncWait(f.serverList().leaveServer(theirs));
        QTRY_VERIFY(!f.backend.joinedTopics().contains(topic));
        const QString mine = f.servers().addServer(f.account.id, QStringLiteral("Mine"));
        // The server was added without a chosen code, so the one the store holds is read back.
        syncWait(f.serverList().joinServer(f.backend.store().servers.value(theirs).value("invite_code").toString()));
        QTRY_VERIFY(f.backend.joinedTopics().contains(topic));
        // Shows that a join adds only the joined server. If it reloaded the whole list, this
        // server would be in it and its topic joined too.
        QVERIFY(!f.backend.joinedTopics().contains(QStringLiteral("server:") + mine)); // not in the list yet
    }

    void secondAccountNeverSeesTheFirstOnesServers_data()
    {
        QTest::addColumn<bool>("signOutFirst");
        QTest::newRow("through a sign-out") << true;
        QTest::newRow("one session straight after the other") << false;
    }
    void secondAccountNeverSeesTheFirstOnesServers()
    {
        QFETCH(bool, signOutFirst);
        ServersFixture f;
        f.servers().addServer(f.account.id, QStringLiteral("Ada's"));
        f.servers().addServer(f.other.id, QStringLiteral("Bo's"));
        f.signIn();
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"Ada's"});
        // Keeps each list the notifier announces during the change. Looking at the final list
        // alone would miss names that showed for a moment.
        QList<QStringList> seen;
        // Registered once the first account's list is in, so what is recorded belongs to the
        // change of account. A state without a value is recorded as an empty list, which is
        // allowed.
        state::Watch watch = f.c.listen<ServersNotifier>(serversProvider.ref(), [&](ServersNotifier& s) {
            seen << ServersFixture::namesOf(s.valueOrNull() ? *s.valueOrNull() : QList<Server>{});
        });
        if (signOutFirst) {
            f.switchTo(f.other);
        } else {
            // Here the new session replaces the old one with no signed-out state between, so
            // nothing but the change of account can clear the list.
            f.signIn(f.other);
        }
        QTRY_COMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"Bo's"});
        for (const QStringList& names : seen) {
            QVERIFY2(!names.contains("Ada's"), qPrintable(names.join(", ")));
        }
    }
};

// Runs with a QCoreApplication and no GUI, so nothing in these tests may create a widget.
QTEST_GUILESS_MAIN(ServersTest)
#include "tst_servers.moc"
