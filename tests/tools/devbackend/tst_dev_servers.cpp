#include <QTest>

#include "core/network/api_failure.h"
#include "core/network/backend_fixture.h"
#include "core/network/http_client.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_voice_state.h"

using namespace ostrim;
using ostrim::testing::BackendFixture;
using ostrim::testing::syncWait;

namespace {

// An owner, a member and a stranger of one server with a text and a voice channel.
struct PermissionFixture : BackendFixture {
    dev::DevBackend::Account member = backend.createUser("mo@example.com", "mo", "correct horse", "Mo");
    dev::DevBackend::Account stranger = backend.createUser("st@example.com", "st", "correct horse", "St");
    dev::ServersModule& servers = backend.module<dev::ServersModule>();
    QString serverId = servers.addServer(account.id, QStringLiteral("Home"));
    QString category = servers.addCategory(serverId, QStringLiteral("Chat"));
    QString text = servers.addChannel(serverId, category, QStringLiteral("general"));
    QString voice = servers.addChannel(serverId, category, QStringLiteral("Lounge"), QStringLiteral("voice"));

    PermissionFixture() { servers.addMember(serverId, member.id); }

    int status(const dev::DevBackend::Account& who, const QByteArray& method, QString path, QJsonObject body = {})
    {
        HttpClient client({backend.apiBase(), {}, {}, {}});
        ApiRequest login{"POST", QStringLiteral("/auth/login"), {}, {},
                         QJsonObject{{"email", who.email}, {"password", who.password}}};
        const QString token = syncWait(client.send(login)).object().value("access_token").toString();
        path.replace("SERVER", serverId).replace("TEXT", text).replace("VOICE", voice).replace("CATEGORY", category);
        if (body.value("category_id") == QJsonValue("CATEGORY")) {
            body.insert("category_id", category);
        }
        ApiRequest request{method, path, {}, {{"Authorization", "Bearer " + token.toLatin1()}}, {}};
        if (!body.isEmpty()) {
            request.body = body;
        }
        try {
            return syncWait(client.send(request)).status;
        } catch (const ApiFailure& failure) {
            return failure.status();
        }
    }
};

} // namespace

class DevServersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whoMayDoWhat_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        const QJsonObject newChannel{{"name", "new"}, {"type", 0}, {"category_id", "CATEGORY"}};
        QTest::newRow("a member lists the channels") << "member" << QByteArray("GET") << "/servers/SERVER/channels"
                                                     << QJsonObject{} << 200;
        QTest::newRow("a stranger does not") << "stranger" << QByteArray("GET") << "/servers/SERVER/channels"
                                             << QJsonObject{} << 403;
        QTest::newRow("the owner creates a channel") << "owner" << QByteArray("POST") << "/servers/SERVER/channels"
                                                     << newChannel << 201;
        QTest::newRow("a member does not") << "member" << QByteArray("POST") << "/servers/SERVER/channels" << newChannel
                                           << 403;
        QTest::newRow("a member renames nothing") << "member" << QByteArray("PATCH") << "/channels/TEXT"
                                                  << QJsonObject{{"name", "x"}} << 403;
        QTest::newRow("a member deletes nothing") << "member" << QByteArray("DELETE") << "/channels/TEXT"
                                                  << QJsonObject{} << 403;
        QTest::newRow("a stranger does not see the channel") << "stranger" << QByteArray("DELETE") << "/channels/TEXT"
                                                             << QJsonObject{} << 404;
        QTest::newRow("the owner cannot leave") << "owner" << QByteArray("DELETE") << "/servers/SERVER/leave"
                                                << QJsonObject{} << 403;
        QTest::newRow("a member can") << "member" << QByteArray("DELETE") << "/servers/SERVER/leave" << QJsonObject{}
                                      << 204;
        QTest::newRow("a stranger sees no voice users") << "stranger" << QByteArray("GET") << "/voice/channel/VOICE/users"
                                                        << QJsonObject{} << 404;
        QTest::newRow("a direct conversation is no server channel")
            << "owner" << QByteArray("POST") << "/servers/SERVER/channels"
            << QJsonObject{{"name", "x"}, {"type", 3}, {"category_id", "CATEGORY"}} << 422;
        QTest::newRow("the voice state needs a voice channel") << "member" << QByteArray("PATCH") << "/voice/state"
                                                               << QJsonObject{{"muted", true}} << 409;
    }
    void whoMayDoWhat()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        PermissionFixture f;
        const auto& account = who == "owner" ? f.account : who == "member" ? f.member : f.stranger;
        QCOMPARE(f.status(account, method, path, body), status);
    }
};

QTEST_GUILESS_MAIN(DevServersTest)
#include "tst_dev_servers.moc"
