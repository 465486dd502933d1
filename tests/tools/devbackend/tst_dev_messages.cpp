// The local backend's messages: who may read, write, edit and delete, pages, the nonce echo
// and the events every socket on a channel's topic receives.

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include "core/network/api_failure.h"
#include "core/network/backend_fixture.h"
#include "core/network/http_client.h"
#include "tools/devbackend/dev_messages.h"
#include "tools/devbackend/dev_servers.h"

using namespace ostrim;
using ostrim::testing::BackendFixture;
using ostrim::testing::syncWait;

namespace {

// Successes and refusals share this shape, so a test compares a 403 the same way as a 200.
struct Answer {
    int status = 0;
    QJsonObject body;
};

// An owner, a member and a stranger of one server with a text channel holding one message
// of the owner's and one of the member's.
struct MessagesBackend : BackendFixture {
    // These members initialise in declaration order and build on each other: the modules come
    // before the server id, and the server id before the channel. Reordering them would use values
    // that do not exist yet.
    dev::DevBackend::Account member = backend.createUser("mo@example.com", "mo", "correct horse", "Mo");
    dev::DevBackend::Account stranger = backend.createUser("st@example.com", "st", "correct horse", "St");
    dev::ServersModule& servers = backend.module<dev::ServersModule>();
    dev::MessagesModule& messages = backend.module<dev::MessagesModule>();
    QString serverId = servers.addServer(account.id, QStringLiteral("Home"));
    QString channel = servers.addChannel(serverId, servers.addCategory(serverId, QStringLiteral("Chat")), "general");
    QString mine;
    QString theirs;
    QHash<QString, QString> tokens;

    MessagesBackend()
    {
        servers.addMember(serverId, member.id);
        // The pages test relies on the order of these two: "theirs" is listed as newer than
        // "mine", and both as newer than the history it adds.
        mine = messages.addMessage(channel, account.id, QStringLiteral("mine"), 2);
        theirs = messages.addMessage(channel, member.id, QStringLiteral("theirs"), 1);
    }

    // Maps the names used in the data rows to accounts. Any name other than "owner" and "member"
    // gives the stranger.
    const dev::DevBackend::Account& who(const QString& name) const
    {
        return name == u"owner" ? account : name == u"member" ? member : stranger;
    }

    // Logs in on first use and keeps the token per account id, so repeated calls cost one login. A
    // failed login throws from here, and call() does not catch it because it builds the request
    // outside its try block.
    QString token(const dev::DevBackend::Account& a)
    {
        if (!tokens.contains(a.id)) {
            HttpClient client({backend.apiBase(), {}, {}, {}});
            ApiRequest login{"POST", QStringLiteral("/auth/login"), {}, {},
                             QJsonObject{{"email", a.email}, {"password", a.password}}};
            tokens.insert(a.id, syncWait(client.send(login)).object().value("access_token").toString());
        }
        return tokens.value(a.id);
    }

    // `path` is taken by value because the placeholders are replaced in it. They match by case, so
    // "/channels/CHANNEL" keeps its first segment. Placeholders inside `body` are left alone;
    // whoMayDoWhat() resolves those.
    Answer call(const dev::DevBackend::Account& a, const QByteArray& method, QString path, const QJsonObject& body = {},
                const QVariantMap& query = {})
    {
        HttpClient client({backend.apiBase(), {}, {}, {}});
        path.replace("SERVER", serverId).replace("CHANNEL", channel).replace("MINE", mine).replace("THEIRS", theirs);
        ApiRequest request{method, path, query, {{"Authorization", "Bearer " + token(a).toLatin1()}}, {}};
        // An empty object means that no body is sent, as for GET and DELETE.
        if (!body.isEmpty()) {
            request.body = body;
        }
        try {
            const ApiResponse r = syncWait(client.send(request));
            return {r.status, r.object()};
        } catch (const ApiFailure& failure) {
            // The client reports refusals by throwing, so they are turned back into an Answer
            // here. A failure may carry no response, in which case the body stays empty.
            return {failure.status(), failure.response() ? failure.response()->body.toObject() : QJsonObject{}};
        }
    }

    // A websocket of the account, joined to the channel's topic, keeping what it receives.
    struct Peer {
        QWebSocket socket;
        QList<QJsonArray> frames;
        // Frames are [join ref, ref, topic, event, payload]: the event is at index 3, and the
        // tests read the payload at index 4. The topic is not compared because each peer joins a
        // single one.
        QList<QJsonArray> of(const QString& event) const
        {
            QList<QJsonArray> out;
            for (const QJsonArray& f : frames) {
                if (f.at(3).toString() == event) {
                    out << f;
                }
            }
            return out;
        }
    };
    // Returns only after the join was answered, so whatever a test triggers next can reach this
    // peer.
    std::unique_ptr<Peer> join(const dev::DevBackend::Account& a)
    {
        auto peer = std::make_unique<Peer>();
        // The lambdas hold the plain pointer, which stays valid when ownership of the peer moves
        // to the caller.
        Peer* raw = peer.get();
        // Connected before open(), so no frame can arrive unrecorded.
        QObject::connect(&raw->socket, &QWebSocket::textMessageReceived, [raw](const QString& text) {
            raw->frames << QJsonDocument::fromJson(text.toUtf8()).array();
        });
        QUrl url = backend.websocketUrl();
        url.setQuery("token=" + token(a) + "&vsn=2.0.0");
        raw->socket.open(url);
        if (!QTest::qWaitFor([raw] { return raw->socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
            // QVERIFY returns void and cannot be used in a function with a result, so a missing
            // connection aborts the whole run.
            qFatal("no socket");
        }
        const QString topic = "channel:" + channel;
        raw->socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonArray{"1", "1", topic, "phx_join", QJsonObject{}}).toJson(QJsonDocument::Compact)));
        if (!QTest::qWaitFor([raw] { return !raw->of("phx_reply").isEmpty(); }, 5000)) {
            qFatal("no join reply");
        }
        return peer;
    }
};

} // namespace

// Each test, and each data row, builds its own MessagesBackend on the stack. Messages, tokens and
// sockets are therefore never shared, and the tests can run in any order or alone.
class DevMessagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows name accounts and ids by placeholder because the real ids exist only once
    // whoMayDoWhat() has built its backend.
    void whoMayDoWhat_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        const QJsonObject text{{"content", "hello"}};
        QTest::newRow("a member reads") << "member" << QByteArray("GET") << "/channels/CHANNEL/messages" << QJsonObject{}
                                        << 200;
        QTest::newRow("a stranger does not") << "stranger" << QByteArray("GET") << "/channels/CHANNEL/messages"
                                             << QJsonObject{} << 403;
        QTest::newRow("a member posts") << "member" << QByteArray("POST") << "/channels/CHANNEL/messages" << text << 201;
        QTest::newRow("a stranger does not post") << "stranger" << QByteArray("POST") << "/channels/CHANNEL/messages"
                                                  << text << 403;
        QTest::newRow("blank text") << "member" << QByteArray("POST") << "/channels/CHANNEL/messages"
                                    << QJsonObject{{"content", "  "}} << 422;
        // 4001 characters are refused with the same 422 as blank text.
        QTest::newRow("too long") << "member" << QByteArray("POST") << "/channels/CHANNEL/messages"
                                  << QJsonObject{{"content", QString(4001, 'x')}} << 422;
        QTest::newRow("a reply to another channel's message")
            << "member" << QByteArray("POST") << "/channels/CHANNEL/messages"
            << QJsonObject{{"content", "x"}, {"reply_to_id", "nowhere"}} << 422;
        QTest::newRow("the author edits") << "owner" << QByteArray("PATCH") << "/messages/MINE" << text << 200;
        QTest::newRow("another member does not") << "member" << QByteArray("PATCH") << "/messages/MINE" << text << 403;
        QTest::newRow("nor deletes") << "member" << QByteArray("DELETE") << "/messages/MINE" << QJsonObject{} << 403;
        QTest::newRow("the author deletes") << "member" << QByteArray("DELETE") << "/messages/THEIRS" << QJsonObject{}
                                            << 204;
        // A member gets 403 for someone else's message but a stranger gets 404, so the answer does
        // not tell him that the message exists.
        QTest::newRow("a stranger sees no message") << "stranger" << QByteArray("DELETE") << "/messages/MINE"
                                                    << QJsonObject{} << 404;
        QTest::newRow("a member reacts") << "member" << QByteArray("POST") << "/messages/MINE/reactions"
                                         << QJsonObject{{"emoji", "👍"}} << 200;
        QTest::newRow("a stranger does not react") << "stranger" << QByteArray("POST") << "/messages/MINE/reactions"
                                                   << QJsonObject{{"emoji", "👍"}} << 404;
        // "THEIRS" in the body is swapped for the real id before sending, while "nowhere" in the
        // next row is sent as it stands.
        QTest::newRow("a member acknowledges") << "member" << QByteArray("POST") << "/channels/CHANNEL/ack"
                                               << QJsonObject{{"last_message_id", "THEIRS"}} << 204;
        QTest::newRow("nothing to acknowledge") << "member" << QByteArray("POST") << "/channels/CHANNEL/ack"
                                                << QJsonObject{{"last_message_id", "nowhere"}} << 422;
        // The path names no channel here, so access has to be decided from the channel_id in the
        // body.
        QTest::newRow("a stranger asks the AI nothing") << "stranger" << QByteArray("POST") << "/ai/ask"
                                                        << QJsonObject{{"prompt", "hi"}, {"channel_id", "CHANNEL"}} << 403;
        QTest::newRow("a stranger runs no command") << "stranger" << QByteArray("POST") << "/servers/SERVER/commands"
                                                    << QJsonObject{{"command", "poll"}, {"channel_id", "CHANNEL"}} << 403;
        // Membership decides between the two refusals: the stranger above gets 403 for "poll", a
        // member gets 404 for a name that is no command.
        QTest::newRow("an unknown command") << "member" << QByteArray("POST") << "/servers/SERVER/commands"
                                            << QJsonObject{{"command", "nope"}, {"channel_id", "CHANNEL"}} << 404;
    }
    void whoMayDoWhat()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        MessagesBackend b;
        // Only values that equal a placeholder exactly are replaced, unlike in the path, where
        // call() replaces any occurrence. Assigning through the iterator changes the fetched copy,
        // not the row.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.value() == QJsonValue("CHANNEL")) {
                it.value() = b.channel;
            } else if (it.value() == QJsonValue("THEIRS")) {
                it.value() = b.theirs;
            }
        }
        QCOMPARE(b.call(b.who(who), method, path, body).status, status);
    }

    // The 120 added messages and the fixture's two make 122, read as pages of 50, 50 and 22. Each
    // page is newest first, so its last entry is the oldest and becomes the cursor for the next.
    void pagesRunBackFromTheNewest()
    {
        MessagesBackend b;
        b.messages.addHistory(b.channel, b.member.id, 120);
        QStringList seen;
        QString before;
        bool more = true;
        while (more) {
            QVariantMap query{{"limit", 50}};
            // The first request has no cursor and so starts at the newest message.
            if (!before.isEmpty()) {
                query.insert("before", before);
            }
            const Answer page = b.call(b.member, "GET", "/channels/CHANNEL/messages", {}, query);
            // Also guards the loop: a refused request would give an empty list, on which last()
            // must not be called.
            QCOMPARE(page.status, 200);
            const QJsonArray list = page.body.value("messages").toArray();
            for (const QJsonValue& m : list) {
                seen << m.toObject().value("content").toString();
            }
            more = page.body.value("has_more").toBool();
            before = list.last().toObject().value("id").toString();
        }
        // An exact count shows that the cursor message itself is not repeated on the next page and
        // that none is skipped between pages.
        QCOMPARE(seen.size(), 122);
        QCOMPARE(seen.mid(0, 3), (QStringList{"theirs", "mine", "Message 120"}));
        QCOMPARE(seen.last(), QStringLiteral("Message 1"));
        // An unknown cursor is an error, not an empty page or a restart from the newest.
        QCOMPARE(b.call(b.member, "GET", "/channels/CHANNEL/messages", {}, {{"before", "unknown"}}).status, 400);
    }

    void everySocketOnTheTopicHearsEveryChange()
    {
        MessagesBackend b;
        auto owner = b.join(b.account);
        auto member = b.join(b.member);
        // The nonce comes back both in this response and in the new_message event, so a sender can
        // match either to what it sent. Giving reply_to_id is what makes the type "reply".
        const Answer sent = b.call(b.account, "POST", "/channels/CHANNEL/messages",
                                   {{"content", "hi"}, {"nonce", "n-1"}, {"reply_to_id", b.mine}});
        QCOMPARE(sent.body.value("nonce").toString(), QStringLiteral("n-1"));
        QCOMPARE(sent.body.value("type").toString(), QStringLiteral("reply"));
        const QString id = sent.body.value("id").toString();
        QCOMPARE(b.call(b.account, "PATCH", "/messages/" + id, {{"content", "hi!"}}).status, 200);
        QCOMPARE(b.call(b.member, "POST", "/messages/" + id + "/reactions", {{"emoji", "👍"}}).status, 200);
        QCOMPARE(b.call(b.account, "DELETE", "/messages/" + id).status, 204);
        for (const auto* peer : {owner.get(), member.get()}) {
            // The deletion is the last of the four changes, so waiting for it first means the
            // earlier frames are normally in and first() has something to return.
            QTRY_COMPARE(peer->of("message_deleted").size(), 1);
            QCOMPARE(peer->of("new_message").first().at(4).toObject().value("nonce").toString(), QStringLiteral("n-1"));
            QCOMPARE(peer->of("message_updated").first().at(4).toObject().value("content").toString(),
                     QStringLiteral("hi!"));
            QCOMPARE(peer->of("reaction_updated").first().at(4).toObject().value("message_id").toString(), id);
        }
        // Typing reaches the others, named.
        owner->socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonArray{QJsonValue::Null, "9", "channel:" + b.channel,
                                                                                  "typing", QJsonObject{}})
                                                            .toJson(QJsonDocument::Compact)));
        QTRY_COMPARE(member->of("typing").size(), 1);
        QCOMPARE(member->of("typing").first().at(4).toObject().value("username").toString(), b.account.username);
        // Checked only after the member has received the event, so the backend has already handled
        // the frame when the owner's list is read.
        QVERIFY(owner->of("typing").isEmpty());
    }

    // The count runs 1, 2, 1 as the member reacts, the owner joins in and the member takes the
    // reaction back. When the owner does the same, the entry disappears instead of staying with a
    // count of 0.
    void reactionsToggle()
    {
        MessagesBackend b;
        auto reactions = [&](const dev::DevBackend::Account& a) {
            return b.call(a, "POST", "/messages/MINE/reactions", {{"emoji", "🎉"}}).body.value("reactions").toArray();
        };
        QCOMPARE(reactions(b.member).first().toObject().value("count").toInt(), 1);
        QCOMPARE(reactions(b.account).first().toObject().value("count").toInt(), 2);
        QCOMPARE(reactions(b.member).first().toObject().value("count").toInt(), 1);
        QVERIFY(reactions(b.account).isEmpty());
    }

    void aWebhookAddressPostsUnderTheWebhooksName()
    {
        MessagesBackend b;
        auto member = b.join(b.member);
        const Answer created = b.call(b.account, "POST", "/servers/SERVER/webhooks", {{"channel_id", b.channel}, {"name", "CI"}});
        QCOMPARE(created.status, 201);
        const QString address = created.body.value("webhook").toObject().value("url").toString();
        // The backend's own address, whatever port it listens on.
        QVERIFY2(address.startsWith(b.backend.apiBase().toString() + "/webhooks/"), qPrintable(address));
        const QString token = created.body.value("webhook").toObject().value("token").toString();

        // A message handler is a plain function pointer, so the lambda below can capture nothing;
        // a static list is reachable without a capture.
        static QStringList logged;
        logged.clear();
        // Turns on the backend's info lines, since the check below needs them to be written.
        QLoggingCategory::setFilterRules(QStringLiteral("ostrim.devbackend.info=true"));
        // From here until the handler is restored, results are only stored. A failing QCOMPARE
        // would return from the test and leave this handler installed for the tests that follow.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            logged << m;
        });
        // Only the address is needed: no account, no bearer.
        auto post = [](const QString& url, const QJsonObject& body) {
            // The client has an empty base address because `url` is already absolute.
            HttpClient client({QUrl(), {}, {}, {}});
            try {
                return syncWait(client.send({"POST", url, {}, {}, body})).status;
            } catch (const ApiFailure& failure) {
                return failure.status();
            }
        };
        const int sent = post(address, {{"content", "Build passed"}});
        // Keeps everything up to and including the last slash and replaces only the token, so the
        // webhook itself still exists.
        const int wrongToken = post(address.left(address.lastIndexOf('/') + 1) + "wrong", {{"content", "x"}});
        const int blank = post(address, {{"content", " "}});
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules({});
        QCOMPARE(sent, 204);
        QCOMPARE(wrongToken, 404);
        QCOMPARE(blank, 422);
        // With nothing logged, the loop below would pass without having checked anything.
        QVERIFY(!logged.isEmpty());
        for (const QString& line : std::as_const(logged)) {
            QVERIFY2(!line.contains(token), qPrintable(line));
        }

        // Three posts but one message: the wrong token and the blank text reached nobody.
        QTRY_COMPARE(member->of("new_message").size(), 1);
        const QJsonObject message = member->of("new_message").first().at(4).toObject();
        QCOMPARE(message.value("content").toString(), QStringLiteral("Build passed"));
        QCOMPARE(message.value("author_display_name").toString(), QStringLiteral("CI"));
        // Lists are newest first, so the first entry has to be the very message the socket
        // announced.
        QCOMPARE(b.call(b.member, "GET", "/channels/CHANNEL/messages").body.value("messages").toArray().first()
                     .toObject().value("id"), message.value("id"));

        QCOMPARE(b.call(b.account, "DELETE", "/webhooks/" + created.body.value("webhook").toObject().value("id").toString())
                     .status, 204);
        // The address stops working along with its webhook, with the same 404 that a wrong token
        // gets.
        QCOMPARE(post(address, {{"content", "late"}}), 404);
    }

    void aSocketDropCanBeOrderedMidBurst()
    {
        MessagesBackend b;
        auto member = b.join(b.member);
        QSignalSpy closed(&member->socket, &QWebSocket::disconnected);
        // Counts messages from this point on, so the two the fixture added do not matter.
        b.messages.dropSocketsAfterMessages(2);
        b.call(b.account, "POST", "/channels/CHANNEL/messages", {{"content", "one"}});
        // The first message must leave the socket open; only the second reaches the ordered count.
        QCOMPARE(closed.size(), 0);
        b.call(b.account, "POST", "/channels/CHANNEL/messages", {{"content", "two"}});
        // The client learns of the drop through its event loop, possibly after the POST has
        // returned, hence the retrying compare.
        QTRY_COMPARE(closed.size(), 1);
    }
};

QTEST_MAIN(DevMessagesTest)
#include "tst_dev_messages.moc"
