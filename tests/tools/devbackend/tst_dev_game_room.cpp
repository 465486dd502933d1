// The game room's part of the local backend: who may read a room, who may hear whose
// topics, and the ingest of the game's live reports into one match message.

#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_game_room.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_store.h"
#include "socket_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>

using namespace ostrim::dev;

using Peer = SocketPeer;

// Drives a DevBackend from three sides: HTTP through call(), websockets through connect(), and
// direct calls into its modules and store. init() builds a new backend before each slot and
// cleanup() drops it, so ids and tokens must not be carried from one slot to the next. Assertions
// on socket frames use the QTRY macros because frames arrive only while the event loop runs.
class DevGameRoomTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DevBackend> backend;
  QNetworkAccessManager nam;
  // Ada owns the server. Bo starts with an account but no membership, so a test that needs him
  // inside has to add him first.
  DevBackend::Account ada, bo;
  QString serverId, channelId;

  // Blocks until the reply finishes or ten seconds pass. Without an HTTP answer the status is 0,
  // and a body that is not a JSON object comes back as an empty object. An empty `bearer` leaves
  // the Authorization header out, which is how the 401 cases are made.
  std::pair<int, QJsonObject> call(const QByteArray& method, const QString& path, const QString& bearer,
                                   const QJsonObject& body = {}) {
    QUrl url = backend->apiBase();
    // setPath() would encode a '?' as part of the path, so the query is split off first:
    // "/a?token=x" gives path "/a" and query "token=x". With no '?' the index is -1, and left(-1)
    // returns the whole string.
    const qsizetype query = path.indexOf('?');
    url.setPath(url.path() + path.left(query));
    if (query >= 0) url.setQuery(path.mid(query + 1));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!bearer.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    QNetworkReply* reply = nam.sendCustomRequest(request, method, QJsonDocument(body).toJson());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waiting for a signal that was already emitted would use up the full timeout, hence the check
    // first.
    if (!reply->isFinished()) finished.wait(10000);
    // Deletion is deferred to the event loop, so the reply can still be read in the return
    // statement.
    reply->deleteLater();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QJsonDocument::fromJson(reply->readAll()).object()};
  }
  // A failed login gives an empty string, which call() then treats as no bearer at all.
  QString signIn(const DevBackend::Account& who) {
    return call("POST", "/auth/login", {}, {{"email", who.email}, {"password", who.password}})
        .second.value("access_token")
        .toString();
  }
  // The peer comes back connected but joined to no topic; the caller sends phx_join itself. It
  // waits at most five seconds and does not report a timeout, which shows up later as a join
  // status that stays empty.
  std::unique_ptr<Peer> connect(const QString& token) {
    QUrl url = backend->websocketUrl();
    url.setQuery("token=" + token + "&vsn=2.0.0");
    auto peer = std::make_unique<Peer>(url);
    QSignalSpy connected(&peer->socket, &QWebSocket::connected);
    if (peer->socket.state() != QAbstractSocket::ConnectedState) connected.wait(5000);
    return peer;
  }
  // Writes the link straight into the store, so a test can have a linked player without any
  // linking request.
  void link(const QString& userId) {
    backend->store().steamLinks.insert(userId, {{"steam_id64", "7656119" + userId.left(10)},
                                                {"persona_name", "p-" + userId.left(4)}});
  }

 private Q_SLOTS:
  void init() {
    backend = std::make_unique<DevBackend>();
    // If this fails, init() returns here and Qt Test does not run the slot.
    QVERIFY(backend->start());
    ada = backend->createUser("ada@example.org", "ada", "long-enough-1", "Ada");
    bo = backend->createUser("bo@example.org", "bo", "long-enough-2", "Bo");
    auto& servers = backend->module<ServersModule>();
    serverId = servers.addServer(ada.id, "Squad");
    channelId = servers.addChannel(serverId, servers.addCategory(serverId, "Games"), "cs2", "game");
  }
  // The slot's local peers are already destroyed when this runs, so no client socket outlives the
  // backend.
  void cleanup() { backend.reset(); }

  void roomsAreForMembersAndLinkedPlayers() {
    link(ada.id);
    link(bo.id);
    const QString adaToken = signIn(ada);
    const QString room = "/servers/" + serverId + "/game-room";
    const auto [status, roster] = call("GET", room, adaToken);
    QCOMPARE(status, 200);
    QCOMPARE(roster.value("players").toArray().size(), 1);  // Bo is linked but not a member
    QCOMPARE(roster.value("member_count").toInt(), 1);
    QCOMPARE(call("GET", room + "/players/" + ada.id, adaToken).first, 200);
    // Bo exists and is linked, yet within this room he is not found, because the room covers the
    // server's members only.
    QCOMPARE(call("GET", room + "/players/" + bo.id, adaToken).first, 404);
    // A signed-in outsider is forbidden (403), while a request with no bearer is unauthenticated
    // (401).
    QCOMPARE(call("GET", room, signIn(bo)).first, 403);
    QCOMPARE(call("GET", room, {}).first, 401);
  }

  void topicsAreGuardedAndActivityReplayed() {
    auto& room = backend->module<GameRoomModule>();
    backend->module<ServersModule>().addMember(serverId, bo.id);
    // Set before any peer connects, so the first game_activity Ada's peer sees can only be the
    // replay on join.
    room.setActivity(bo.id, "Counter-Strike 2");
    auto peer = connect(signIn(ada));
    const QString server = "server:" + serverId;
    peer->send("user:" + bo.id, "phx_join");
    peer->send(server, "phx_join");
    QTRY_COMPARE(peer->joinStatus(server), QStringLiteral("ok"));
    QTRY_COMPARE(peer->joinStatus("user:" + bo.id), QStringLiteral("error"));
    // What was played before the join comes right after it.
    QTRY_COMPARE(peer->payloadsOf(server, "game_activity").size(), 1);
    QCOMPARE(peer->payloadsOf(server, "game_activity").first().value("user_id").toString(), bo.id);

    // A client cannot claim what someone plays.
    auto boPeer = connect(signIn(bo));
    boPeer->send(server, "phx_join");
    QTRY_COMPARE(boPeer->joinStatus(server), QStringLiteral("ok"));
    boPeer->send(server, "game_activity", {{"user_id", ada.id}, {"game", "Chess"}});
    // An empty game clears the activity. This is the second frame Ada's peer waits for, after the
    // replay.
    room.setActivity(bo.id, {});
    QTRY_COMPARE(peer->payloadsOf(server, "game_activity").size(), 2);
    // isNull() is false for a missing key, so the frame has to carry "game" as an explicit JSON
    // null.
    QVERIFY(peer->payloadsOf(server, "game_activity").last().value("game").isNull());
    QCOMPARE(room.activity(ada.id), QString());
  }

  void liveTrackingPostsOneMessagePerMatch() {
    const QString token = signIn(ada);
    // Ada is not linked yet, so setup is refused; the same request succeeds below once link() has
    // run.
    const auto [refused, why] = call("POST", "/steam/gsi/setup", token, {{"channel_id", channelId}});
    QCOMPARE(refused, 409);
    QCOMPARE(why.value("error").toString(), QStringLiteral("Link your Steam account first."));

    link(ada.id);
    const auto [status, setup] = call("POST", "/steam/gsi/setup", token, {{"channel_id", channelId}});
    QCOMPARE(status, 200);
    // The token is read from the module by user and channel, then looked for in the config text
    // handed to the client.
    const QString ingestToken = backend->module<GameRoomModule>().trackingToken(ada.id, channelId);
    QVERIFY(!ingestToken.isEmpty());
    QVERIFY(setup.value("config").toString().contains(ingestToken));

    // Joined before the first report, so the new_message of the card's creation is counted too.
    auto peer = connect(token);
    peer->send("channel:" + channelId, "phx_join");
    QTRY_COMPARE(peer->joinStatus("channel:" + channelId), QStringLiteral("ok"));
    // The reports carry no bearer; the token in the query alone identifies the player and channel.
    // The round is the sum of the scores, so 3:1 is round 4.
    auto report = [&](const QString& phase, int ct, int t) {
      const QJsonObject map{{"name", "de_nuke"}, {"mode", "competitive"}, {"phase", phase}, {"round", ct + t},
                            {"team_ct", QJsonObject{{"score", ct}}}, {"team_t", QJsonObject{{"score", t}}}};
      const QJsonObject player{{"name", "ada"}, {"team", "CT"}, {"match_stats", QJsonObject{{"kills", 9}}}};
      return call("POST", "/steam/gsi/ingest?token=" + ingestToken, {}, {{"map", map}, {"player", player}});
    };
    const QString first = report("live", 3, 1).second.value("message_id").toString();
    QVERIFY(!first.isEmpty());
    // The final report has to return the id of the live one, which shows that the card was updated
    // and not posted again.
    QCOMPARE(report("gameover", 13, 8).second.value("message_id").toString(), first);
    QTRY_COMPARE(peer->payloadsOf("channel:" + channelId, "message_updated").size(), 1);
    QCOMPARE(peer->payloadsOf("channel:" + channelId, "new_message").size(), 1);
    const QJsonObject over = backend->store().messages.value(first).value("metadata").toObject();
    QCOMPARE(over.value("status").toString(), QStringLiteral("over"));
    // The player is on CT and the score is 13:8 for CT, hence a win.
    QCOMPARE(over.value("result").toString(), QStringLiteral("win"));
    // The next match gets a card of its own.
    QVERIFY(report("live", 0, 0).second.value("message_id").toString() != first);
    QCOMPARE(call("POST", "/steam/gsi/ingest?token=wrong", {}, {}).first, 401);
  }

  void aMatchKeepsOneCardUntilTheMenu() {
    link(ada.id);
    const QString token = signIn(ada);
    QCOMPARE(call("POST", "/steam/gsi/setup", token, {{"channel_id", channelId}}).first, 200);
    const QString ingestToken = backend->module<GameRoomModule>().trackingToken(ada.id, channelId);
    auto peer = connect(token);
    const QString channel = "channel:" + channelId;
    const QString server = "server:" + serverId;
    peer->send(channel, "phx_join");
    peer->send(server, "phx_join");
    QTRY_COMPARE(peer->joinStatus(server), QStringLiteral("ok"));
    // Returns only the message id, which is empty when the state describes no match.
    auto report = [&](const QJsonObject& state) {
      return call("POST", "/steam/gsi/ingest?token=" + ingestToken, {}, state).second.value("message_id").toString();
    };
    auto onMap = [](const QString& name, const QString& phase, int ct, int t) {
      return QJsonObject{{"map", QJsonObject{{"name", name}, {"mode", "competitive"}, {"phase", phase},
                                             {"team_ct", QJsonObject{{"score", ct}}}, {"team_t", QJsonObject{{"score", t}}}}},
                         {"player", QJsonObject{{"name", "ada"}, {"team", "T"}}}};
    };
    // Reads the store rather than the socket, so a duplicate card would be found even if no event
    // announced it.
    auto cards = [&] {
      QStringList ids;
      for (const QJsonObject& m : std::as_const(backend->store().messages))
        if (m.value("channel_id").toString() == channelId) ids << m.value("id").toString();
      return ids;
    };
    auto statusOf = [&](const QString& id) {
      return backend->store().messages.value(id).value("metadata").toObject().value("status").toString();
    };
    // Ada is the only member, so the first player of the roster is hers.
    auto rosterStatus = [&] {
      return call("GET", "/servers/" + serverId + "/game-room", token).second.value("players").toArray().first()
          .toObject().value("status").toString();
    };

    const QString match = report(onMap("de_inferno", "live", 5, 7));
    QCOMPARE(rosterStatus(), QStringLiteral("in_cs2"));
    // The game repeats the final state until the map unloads: one card, updated in place.
    for (int i = 0; i < 3; ++i) QCOMPARE(report(onMap("de_inferno", "gameover", 11, 13)), match);
    QCOMPARE(cards(), QStringList{match});
    QCOMPARE(statusOf(match), QStringLiteral("over"));
    // Three identical final reports, but one update: the repeats change nothing and are not
    // broadcast.
    QTRY_COMPARE(peer->payloadsOf(channel, "message_updated").size(), 1);
    QCOMPARE(peer->payloadsOf(channel, "new_message").size(), 1);

    // Back in the menu: the match is over, and so is the game.
    QVERIFY(report(QJsonObject{{"provider", QJsonObject{{"name", "Counter-Strike: Global Offensive"}}}}).isEmpty());
    // The emptiness test comes first because last() must not be called on an empty list.
    QTRY_VERIFY(!peer->payloadsOf(server, "game_activity").isEmpty()
                && peer->payloadsOf(server, "game_activity").last().value("game").isNull());
    QVERIFY(rosterStatus() != QStringLiteral("in_cs2"));

    // The next map is a match of its own; leaving it for the menu unfinished ends its card too.
    const QString next = report(onMap("de_dust2", "live", 0, 0));
    QVERIFY(!next.isEmpty() && next != match);
    QCOMPARE(rosterStatus(), QStringLiteral("in_cs2"));
    QCOMPARE(statusOf(match), QStringLiteral("over"));
    // An empty report has no map either, so it ends the unfinished 0:0 match just as the menu
    // state above ended the finished one.
    report({});
    QCOMPARE(statusOf(next), QStringLiteral("over"));
    QCOMPARE(cards().size(), 2);
  }
};

// Nothing here needs a GUI, so the test runs on a plain QCoreApplication.
QTEST_GUILESS_MAIN(DevGameRoomTest)
#include "tst_dev_game_room.moc"
