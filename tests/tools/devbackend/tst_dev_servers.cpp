/*
 * Sends HTTP requests to a development backend as people of different standing and compares the
 * status codes that come back with a table. For every row a new PermissionFixture starts from a
 * fresh backend, fills one server with roles, members, a bound repository, a ban and a block, and
 * records the ids it got. Rows are written with placeholder words such as SERVER or MOD_ROLE,
 * since real ids exist only once the fixture has run. The fixture's status() logs the chosen
 * account in, swaps the placeholders for ids, sends the request and turns a thrown ApiFailure back
 * into a plain status code.
 */
#include <QHash>
#include <QList>
#include <QTest>

#include <algorithm>
#include <utility>

#include "core/network/api_failure.h"
#include "core/network/backend_fixture.h"
#include "core/network/http_client.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_members.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_voice_state.h"

using namespace ostrim;
using ostrim::testing::BackendFixture;
using ostrim::testing::syncWait;

namespace {

using dev::MembersModule;

// One server with a text and a voice channel and a repository bound to it: its owner,
// members standing at each level of its roles, a banned former member, a stranger, and one
// who blocked the owner.
//   Admin (10): administrator; Mod (5): roles, kicks, bans; Manager (4): the server itself;
//   Channels (3): channels; Helper (2): kicks; the default role: nothing.
struct PermissionFixture : BackendFixture {
    // Member initialisers run in declaration order, after the BackendFixture base, which supplies
    // backend and account. The order below therefore matters: the accounts need backend, serverId
    // needs servers, and the channels need both serverId and category.
    dev::DevBackend::Account member = backend.createUser("mo@example.com", "mo", "correct horse", "Mo");
    dev::DevBackend::Account stranger = backend.createUser("st@example.com", "st", "correct horse", "St");
    dev::DevBackend::Account admin = backend.createUser("ad@example.com", "ad", "correct horse", "Ad");
    dev::DevBackend::Account mod = backend.createUser("md@example.com", "md", "correct horse", "Md");
    dev::DevBackend::Account channels = backend.createUser("ch@example.com", "ch", "correct horse", "Ch");
    dev::DevBackend::Account manager = backend.createUser("mg@example.com", "mg", "correct horse", "Mg");
    dev::DevBackend::Account banned = backend.createUser("bn@example.com", "bn", "correct horse", "Bn");
    dev::DevBackend::Account blocker = backend.createUser("bl@example.com", "bl", "correct horse", "Bl");
    // Bound before serverId, category, text and voice, whose initialisers call through this
    // reference.
    dev::ServersModule& servers = backend.module<dev::ServersModule>();
    MembersModule& rules = backend.module<MembersModule>();
    // The rows that join by invite post the same "come-in" as invite_code, so the two must change
    // together.
    QString serverId = servers.addServer(account.id, QStringLiteral("Home"), QStringLiteral("come-in"));
    QString category = servers.addCategory(serverId, QStringLiteral("Chat"));
    QString text = servers.addChannel(serverId, category, QStringLiteral("general"));
    QString voice = servers.addChannel(serverId, category, QStringLiteral("Lounge"), QStringLiteral("voice"));
    QHash<QString, QString> ids; // what the names in a case's path and body stand for

    PermissionFixture()
    {
        // The last argument is the role's rank. Roles at 10, 5, 4, 3 and 2 leave room above and
        // below Mod, which the role and kick rows rely on.
        const QString adminRole = rules.addRole(serverId, "Admin", MembersModule::kAdministrator, 10);
        const QString modRole = rules.addRole(serverId, "Mod",
                                              MembersModule::kManageRoles | MembersModule::kKickMembers
                                                  | MembersModule::kBanMembers,
                                              5);
        const QString managerRole = rules.addRole(serverId, "Manager", MembersModule::kManageServer, 4);
        const QString channelsRole = rules.addRole(serverId, "Channels", MembersModule::kManageChannels, 3);
        const QString helperRole = rules.addRole(serverId, "Helper", MembersModule::kKickMembers, 2);
        // An empty role id means membership without a role of one's own. The stranger is left out
        // on purpose, and the banned account is entered here first so that the later ban ends a
        // real membership.
        const QList<std::pair<dev::DevBackend::Account, QString>> roleOf{
            {member, {}},   {admin, adminRole}, {mod, modRole}, {manager, managerRole}, {channels, channelsRole},
            {banned, {}},   {blocker, {}}};
        for (const auto& [who, role] : roleOf) {
            servers.addMember(serverId, who.id);
            rules.giveRole(serverId, who.id, role);
        }
        // Must be filled before the first status() or authorized() call, because both replace
        // placeholders from it. The assignment replaces the whole hash, so DM can only be inserted
        // afterwards.
        ids = {{"SERVER", serverId}, {"TEXT", text}, {"VOICE", voice}, {"CATEGORY", category},
               {"ADMIN_ROLE", adminRole}, {"MOD_ROLE", modRole}, {"HELPER_ROLE", helperRole},
               {"DEFAULT_ROLE", rules.defaultRole(serverId)}, {"OWNER", account.id}, {"MEMBER", member.id},
               {"ADMIN", admin.id}, {"MOD", mod.id}, {"BLOCKER", blocker.id}};
        auto& github = backend.module<dev::GitHubReposModule>();
        // The repository rows spell these values out: "o/r" is in their paths, and pull request 1
        // with the title "One" is what the files, reviews and summary rows ask for.
        github.bind(serverId, QStringLiteral("o/r"), text, {QStringLiteral("push")});
        github.addPull(QStringLiteral("o/r"), QJsonObject{{"number", 1}, {"title", "One"}},
                       QJsonArray{QJsonObject{{"filename", "a.cpp"}, {"patch", "+x"}}});
        // Banned and blocking before the case runs, through the routes a client uses.
        QVERIFY(status(account, "POST", "/servers/SERVER/bans", {{"user_id", banned.id}, {"reason", QJsonValue::Null}}) == 204);
        // The conversation has to be opened before the block below, since opening one between
        // these two accounts is refused afterwards. Its id lets the DM rows test posting into a
        // conversation that already exists.
        ids.insert("DM", syncWait(client().send(authorized(blocker, "POST", "/dms", {{"user_id", account.id}})))
                             .object().value("dm").toObject().value("id").toString());
        QVERIFY(status(blocker, "POST", "/friends/block", {{"user_id", account.id}}) == 204);
    }

    // Maps the "who" column to an account. The name must be one of the keys listed here: value()
    // yields a null pointer for another one, and it is dereferenced. The reference points into the
    // fixture and is valid as long as the fixture is.
    const dev::DevBackend::Account& who(const QString& name) const
    {
        const QHash<QString, const dev::DevBackend::Account*> all{
            {"owner", &account}, {"member", &member}, {"stranger", &stranger}, {"admin", &admin}, {"mod", &mod},
            {"manager", &manager}, {"channels", &channels}, {"banned", &banned}, {"blocker", &blocker}};
        return *all.value(name);
    }

    // Carries no login; authorized() puts the token on the single request instead, so consecutive
    // requests can come from different accounts. Callers use the temporary inside syncWait(...),
    // where it lives until the wait is over.
    HttpClient client() { return HttpClient({backend.apiBase(), {}, {}, {}}); }

    // Replaces placeholders wherever they occur in the text. Matching is case-sensitive, so in
    // "/servers/SERVER/members/MEMBER" only the upper-case words change. Names still to come are
    // also looked for in ids already inserted, so an id must not contain a placeholder word.
    QString substituted(QString text) const
    {
        // Longest names first: "ADMIN_ROLE" before "ADMIN".
        QStringList names = ids.keys();
        // With "ADMIN" first, "/roles/ADMIN_ROLE" would become the admin's user id followed by
        // "_ROLE". The same order keeps "DM" from matching inside "ADMIN".
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& name : names) {
            text.replace(name, ids.value(name));
        }
        return text;
    }

    // Builds a request on behalf of an account by logging in anew and sending the token as a
    // bearer header. The body is taken by value, so replacing placeholders does not touch the
    // caller's object.
    ApiRequest authorized(const dev::DevBackend::Account& a, const QByteArray& method, const QString& path,
                          QJsonObject body = {})
    {
        ApiRequest login{"POST", QStringLiteral("/auth/login"), {}, {},
                         QJsonObject{{"email", a.email}, {"password", a.password}}};
        const QString token = syncWait(client().send(login)).object().value("access_token").toString();
        // Only strings at the top level of the body are replaced; numbers, nulls and nested values
        // go out as written.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it->isString()) {
                *it = substituted(it->toString());
            }
        }
        ApiRequest request{method, substituted(path), {}, {{"Authorization", "Bearer " + token.toLatin1()}}, {}};
        // An empty object means no body at all, which is how the GET and DELETE rows are sent.
        if (!body.isEmpty()) {
            request.body = body;
        }
        return request;
    }

    // Gives accepted and refused requests the same form, so that a row can expect 403 as simply as
    // 200. The login runs inside the try as well, so an ApiFailure from it would also be returned
    // as the status.
    int status(const dev::DevBackend::Account& a, const QByteArray& method, const QString& path, const QJsonObject& body = {})
    {
        try {
            return syncWait(client().send(authorized(a, method, path, body))).status;
        } catch (const ApiFailure& failure) {
            return failure.status();
        }
    }
};

} // namespace

// Qt Test calls whoMayDoWhat_data() once to build the table and then whoMayDoWhat() once for every
// row in it.
class DevServersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whoMayDoWhat_data()
    {
        // Column names and types have to match the QFETCH lines in whoMayDoWhat(), and their order
        // has to match the values streamed by row.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        const QJsonObject newChannel{{"name", "new"}, {"type", 0}, {"category_id", "CATEGORY"}};
        // The method is wrapped in QByteArray because Qt Test stores a streamed const char* as a
        // QString, which suits the "who" and "path" columns but not this one.
        const auto row = [](const char* name, const char* who, const char* method, const char* path,
                            const QJsonObject& body, int status) {
            QTest::newRow(name) << who << QByteArray(method) << path << body << status;
        };
        row("a member lists the channels", "member", "GET", "/servers/SERVER/channels", {}, 200);
        row("a stranger does not", "stranger", "GET", "/servers/SERVER/channels", {}, 403);
        row("the owner creates a channel", "owner", "POST", "/servers/SERVER/channels", newChannel, 201);
        row("a member does not", "member", "POST", "/servers/SERVER/channels", newChannel, 403);
        row("a member renames nothing", "member", "PATCH", "/channels/TEXT", {{"name", "x"}}, 403);
        row("a member deletes nothing", "member", "DELETE", "/channels/TEXT", {}, 403);
        // An outsider gets 404 where a member gets 403 for the same request, so the answer does
        // not tell them that the channel exists.
        row("a stranger does not see the channel", "stranger", "DELETE", "/channels/TEXT", {}, 404);
        // The Admin role carries kAdministrator alone, so 201 shows that this right covers
        // managing channels too.
        row("an administrator creates a channel", "admin", "POST", "/servers/SERVER/channels", newChannel, 201);
        row("a channel manager creates one", "channels", "POST", "/servers/SERVER/channels", newChannel, 201);
        row("a channel manager renames one", "channels", "PATCH", "/channels/TEXT", {{"name", "x"}}, 200);
        row("a channel manager deletes one", "channels", "DELETE", "/channels/VOICE", {}, 204);
        // Mod ranks 5 and Channels only 3, yet Mod is refused: rank limits whom one may act on but
        // does not replace the right itself.
        row("a role manager manages no channel", "mod", "POST", "/servers/SERVER/channels", newChannel, 403);
        row("the owner cannot leave", "owner", "DELETE", "/servers/SERVER/leave", {}, 403);
        row("a member can", "member", "DELETE", "/servers/SERVER/leave", {}, 204);
        row("a stranger sees no voice users", "stranger", "GET", "/voice/channel/VOICE/users", {}, 404);
        // The owner may create channels, as the 201 above shows, so 422 is about type 3 and not
        // about permission.
        row("a direct conversation is no server channel", "owner", "POST", "/servers/SERVER/channels",
            {{"name", "x"}, {"type", 3}, {"category_id", "CATEGORY"}}, 422);
        // The fixture puts nobody into a voice channel, so there is no state to change and the
        // answer is 409.
        row("the voice state needs a voice channel", "member", "PATCH", "/voice/state", {{"muted", true}}, 409);

        // Roles: below the owner, only what stands under one's own role, and no right one lacks.
        row("a role manager gives herself the administrator role", "mod", "PATCH", "/servers/SERVER/members/MOD",
            {{"role_id", "ADMIN_ROLE"}}, 403);
        row("... or a member", "mod", "PATCH", "/servers/SERVER/members/MEMBER", {{"role_id", "ADMIN_ROLE"}}, 403);
        // Equal rank is not enough: MOD_ROLE stands at 5, as she does. The next row succeeds
        // because Helper stands at 2.
        row("... or her own role", "mod", "PATCH", "/servers/SERVER/members/MEMBER", {{"role_id", "MOD_ROLE"}}, 403);
        row("... gives one below hers", "mod", "PATCH", "/servers/SERVER/members/MEMBER", {{"role_id", "HELPER_ROLE"}},
            200);
        // A null role_id takes the role away. The target ranks 10 against her 5, so this is
        // refused as well.
        row("... takes no role from someone above her", "mod", "PATCH", "/servers/SERVER/members/ADMIN",
            {{"role_id", QJsonValue::Null}}, 403);
        row("... makes the default role administrator", "mod", "PATCH", "/roles/DEFAULT_ROLE",
            {{"name", "@everyone"}, {"permissions", MembersModule::kAdministrator}}, 403);
        // Helper is below her, so rank would allow the edit; kManageWebhooks is what she lacks.
        // The next row swaps it for kBanMembers, which her role has, and passes.
        row("... grants a right she lacks", "mod", "PATCH", "/roles/HELPER_ROLE",
            {{"name", "Helper"}, {"permissions", MembersModule::kKickMembers | MembersModule::kManageWebhooks}}, 403);
        row("... grants one she holds", "mod", "PATCH", "/roles/HELPER_ROLE",
            {{"name", "Helper"}, {"permissions", MembersModule::kKickMembers | MembersModule::kBanMembers}}, 200);
        row("... edits no role as high as hers", "mod", "PATCH", "/roles/MOD_ROLE", {{"name", "Mods"}}, 403);
        row("... deletes no role above hers", "mod", "DELETE", "/roles/ADMIN_ROLE", {}, 403);
        row("an administrator grants administrator", "admin", "PATCH", "/roles/HELPER_ROLE",
            {{"name", "Helper"}, {"permissions", MembersModule::kAdministrator}}, 200);
        row("the owner gives the administrator role", "owner", "PATCH", "/servers/SERVER/members/MEMBER",
            {{"role_id", "ADMIN_ROLE"}}, 200);

        // Kicks and bans reach only those ranked below oneself; the owner reaches anyone.
        row("a role manager kicks no administrator", "mod", "DELETE", "/servers/SERVER/members/ADMIN", {}, 403);
        row("... nor bans one", "mod", "POST", "/servers/SERVER/bans", {{"user_id", "ADMIN"}}, 403);
        row("... kicks a member below her", "mod", "DELETE", "/servers/SERVER/members/MEMBER", {}, 204);
        row("... bans one", "mod", "POST", "/servers/SERVER/bans", {{"user_id", "MEMBER"}}, 204);
        row("an administrator kicks a role manager", "admin", "DELETE", "/servers/SERVER/members/MOD", {}, 204);
        // The fixture gives the owner no role, so this reach comes from owning the server and not
        // from a rank above 10.
        row("the owner kicks an administrator", "owner", "DELETE", "/servers/SERVER/members/ADMIN", {}, 204);
        row("the owner bans one", "owner", "POST", "/servers/SERVER/bans", {{"user_id", "ADMIN"}}, 204);

        // The server itself: renamed by whoever may manage it, deleted by its owner alone.
        row("a member renames no server", "member", "PATCH", "/servers/SERVER", {{"name", "x"}}, 403);
        row("nor does a channel manager", "channels", "PATCH", "/servers/SERVER", {{"name", "x"}}, 403);
        row("a server manager renames it", "manager", "PATCH", "/servers/SERVER", {{"name", "x"}}, 200);
        // Again through kAdministrator alone, as the Admin role does not list kManageServer.
        row("so does an administrator", "admin", "PATCH", "/servers/SERVER", {{"name", "x"}}, 200);
        row("an administrator deletes no server", "admin", "DELETE", "/servers/SERVER", {}, 403);
        row("nor does a server manager", "manager", "DELETE", "/servers/SERVER", {}, 403);
        row("the owner deletes it", "owner", "DELETE", "/servers/SERVER", {}, 204);

        // A repository's pull requests are for the members of a server it is bound to.
        row("a member lists the pull requests", "member", "GET", "/github/repos/o/r/pulls", {}, 200);
        row("a stranger does not", "stranger", "GET", "/github/repos/o/r/pulls", {}, 404);
        // The ban in the fixture ended the membership, so the answer is the same 404 a stranger
        // gets.
        row("nor does a banned former member", "banned", "GET", "/github/repos/o/r/pulls", {}, 404);
        row("a stranger reads no changed files", "stranger", "GET", "/github/repos/o/r/pulls/1/files", {}, 404);
        row("... reviews nothing", "stranger", "POST", "/github/repos/o/r/pulls/1/reviews",
            {{"event", "COMMENT"}, {"body", "x"}}, 404);
        row("... is summarised nothing", "stranger", "POST", "/github/pr-summary",
            {{"owner", "o"}, {"repo", "r"}, {"number", 1}, {"title", "One"}}, 404);
        row("a member is", "member", "POST", "/github/pr-summary",
            {{"owner", "o"}, {"repo", "r"}, {"number", 1}, {"title", "One"}}, 200);

        row("a member lists no webhooks", "member", "GET", "/servers/SERVER/webhooks", {}, 403);
        row("nor does a role manager", "mod", "GET", "/servers/SERVER/webhooks", {}, 403);
        row("an administrator does", "admin", "GET", "/servers/SERVER/webhooks", {}, 200);

        // The next row sends the same code as a stranger and gets 200, so the code is valid and
        // the ban is what refuses here.
        row("a banned user does not rejoin by invite", "banned", "POST", "/servers/join", {{"invite_code", "come-in"}},
            403);
        row("a stranger joins by invite", "stranger", "POST", "/servers/join", {{"invite_code", "come-in"}}, 200);

        // A block ends direct messages, whichever side blocked.
        row("the blocked opens no conversation", "owner", "POST", "/dms", {{"user_id", "BLOCKER"}}, 403);
        row("nor does the blocker", "blocker", "POST", "/dms", {{"user_id", "OWNER"}}, 403);
        // The conversation was opened before the block, so 403 concerns the posting and not a
        // missing channel.
        row("the blocked posts nothing into it", "owner", "POST", "/channels/DM/messages", {{"content", "hi"}}, 403);
        row("nor does the blocker post", "blocker", "POST", "/channels/DM/messages", {{"content", "hi"}}, 403);
        // The recipient is the owner, who is part of the block above, but it covers only that pair
        // of accounts.
        row("others still open one", "member", "POST", "/dms", {{"user_id", "OWNER"}}, 201);
    }
    // A new fixture for every row keeps rows independent: one of them deletes the whole server,
    // and later rows still find theirs.
    void whoMayDoWhat()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        PermissionFixture f;
        QCOMPARE(f.status(f.who(who), method, path, body), status);
    }
};

QTEST_GUILESS_MAIN(DevServersTest)
#include "tst_dev_servers.moc"
