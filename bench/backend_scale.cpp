// The local backend at the scale the client's own benchmarks use: a server of 60,000 members
// whose channel holds 50,000 messages, beside 50,000 more in other channels. Reported per
// request, over loopback: a post in that channel (everyone's unread count, and a mention
// for whoever it names) and a page of its newest messages. These stay small, so that the
// benchmarks that drive the client against this backend measure the client.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_messages.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;

namespace {

// Both benchmarks share one LargeServer, which largeServer() builds before the timed loop starts,
// so the seeding is left out of the figures. Its constructor starts the backend, fills it directly
// through the store and the modules, and signs in last through send(), which carries the resulting
// token on later requests. Each send() blocks in a local event loop until its reply has finished,
// so requests go out strictly one after another. Posts are kept in the same backend, so the state
// grows as the run goes on.
constexpr int kMembers = 60000;
constexpr int kMessages = 50000;

struct LargeServer {
    // Members are destroyed in reverse order, so the network manager goes before the backend it
    // talks to.
    std::unique_ptr<dev::DevBackend> backend;
    QString channelId;
    // Empty until the constructor's login has answered; send() leaves out the Authorization header
    // until then.
    QByteArray token;
    QNetworkAccessManager network;

    LargeServer()
    {
        dev::DevBackendOptions options;
        options.demoData = false;
        backend = std::make_unique<dev::DevBackend>(options);
        if (!backend->start()) {
            qFatal("the local backend did not start");
        }
        const auto ada = backend->createUser(QStringLiteral("ada@example.com"), QStringLiteral("ada"),
                                             QStringLiteral("correct horse"), QStringLiteral("Ada"));
        auto& servers = backend->module<dev::ServersModule>();
        const QString serverId = servers.addServer(ada.id, QStringLiteral("Everyone"));
        const QString category = servers.addCategory(serverId, QStringLiteral("Text"));
        channelId = servers.addChannel(serverId, category, QStringLiteral("general"));
        const QString other = servers.addChannel(serverId, category, QStringLiteral("random"));
        // Members without a password: nobody signs in as them, and hashing 60,000 would
        // take minutes.
        dev::Store& store = backend->store();
        // The names run from member_0 to member_59999, the range the post benchmark mentions.
        for (int i = 0; i < kMembers; ++i) {
            const QString id = dev::Store::newId();
            const QString name = QStringLiteral("member_%1").arg(i);
            store.users.insert(id, QJsonObject{{"id", id}, {"username", name}, {"display_name", name}});
            servers.addMember(serverId, id);
        }
        auto& messages = backend->module<dev::MessagesModule>();
        messages.addHistory(channelId, ada.id, kMessages);
        messages.addHistory(other, ada.id, kMessages);
        token = send("POST", "/auth/login",
                     QJsonObject{{"email", "ada@example.com"}, {"password", "correct horse"}})
                    .value("access_token")
                    .toString()
                    .toLatin1();
    }

    QJsonObject send(const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        QUrl url = backend->apiBase();
        // For "/channels/7/messages?limit=50" the part before the question mark extends the base
        // path and "limit=50" becomes the query; setPath() alone would percent-encode the question
        // mark. Without one, indexOf() gives -1 and left(-1) returns the whole path.
        const qsizetype query = path.indexOf(u'?');
        url.setPath(url.path() + path.left(query));
        if (query >= 0) {
            url.setQuery(path.mid(query + 1));
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty()) {
            request.setRawHeader("Authorization", "Bearer " + token);
        }
        QNetworkReply* reply = network.sendCustomRequest(
            request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // finished is not emitted again for a late listener, so entering the loop after it would
        // wait forever.
        if (!reply->isFinished()) {
            loop.exec();
        }
        // Deletion waits for an event loop to run, so the reply can still be read below.
        reply->deleteLater();
        // HTTP statuses of 400 and above count as errors too, so a refused request ends the run
        // instead of being timed as a quick one.
        if (reply->error() != QNetworkReply::NoError) {
            qFatal("%s %s failed: %s", method.constData(), qPrintable(path), qPrintable(reply->errorString()));
        }
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
};

LargeServer& largeServer()
{
    // Built once, on the first call; this needs the QCoreApplication that main() creates first.
    static LargeServer server;
    return server;
}

void BM_PostInLargeServer(benchmark::State& state)
{
    LargeServer& s = largeServer();
    int n = 0;
    for (auto _ : state) {
        // The counter moves the mention to another member each time: the first post names
        // member_1, the 59,999th member_59999, and the 60,000th wraps to member_0. No seeded user
        // is called nobody.
        s.send("POST", "/channels/" + s.channelId + "/messages",
               {{"content", QStringLiteral("hello @member_%1 and @nobody").arg(++n % kMembers)}});
    }
}
BENCHMARK(BM_PostInLargeServer)->Unit(benchmark::kMillisecond);

void BM_NewestPageOfLargeChannel(benchmark::State& state)
{
    LargeServer& s = largeServer();
    for (auto _ : state) {
        // The time includes parsing the page's JSON, since send() does that before returning.
        s.send("GET", "/channels/" + s.channelId + "/messages?limit=50");
    }
}
BENCHMARK(BM_NewestPageOfLargeChannel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The backend's request log would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrim.devbackend.debug=false\nostrim.devbackend.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
