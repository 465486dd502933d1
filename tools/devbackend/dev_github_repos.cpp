#include "dev_github_repos.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_bot_messages.h"
#include "dev_http.h"
#include "dev_store.h"

namespace ostrim::dev {

namespace {

const QString kConnectFirst = QStringLiteral("Connect your GitHub account first.");

HttpResponse page(const QString& html) {
  HttpResponse r;
  r.contentType = "text/html; charset=utf-8";
  r.body = ("<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in to GitHub (local)</title></head>"
            "<body style=\"font-family:sans-serif;max-width:32em;margin:4em auto\">" + html + "</body></html>")
               .toUtf8();
  return r;
}

QJsonObject pull(int number, const QString& title, const QString& login, const QString& head, bool draft,
                 const QJsonValue& body = QJsonValue::Null) {
  return {{"number", number},
          {"title", title},
          {"state", "open"},
          {"draft", draft},
          {"user", QJsonObject{{"login", login}, {"avatar_url", QJsonValue::Null}}},
          {"head", QJsonObject{{"ref", head}}},
          {"base", QJsonObject{{"ref", "main"}}},
          {"body", body},
          {"updated_at", "2026-12-01T10:00:00Z"}};
}

QJsonObject file(const QString& name, const QString& status, const QJsonValue& patch) {
  int additions = 0, deletions = 0;
  for (const QString& line : patch.toString().split('\n')) {
    if (line.startsWith('+')) ++additions;
    if (line.startsWith('-')) ++deletions;
  }
  QJsonObject f{{"filename", name}, {"status", status}, {"additions", additions}, {"deletions", deletions}};
  if (!patch.isNull()) f.insert("patch", patch);
  return f;
}

// A long, realistic-looking patch: hunks of context, deletions and additions.
QString longPatch(int lines) {
  QStringList out;
  for (int i = 0; i < lines; ++i) {
    if (i % 40 == 0)
      out << QStringLiteral("@@ -%1,38 +%1,38 @@ void MessageList::relayout()").arg(i + 1);
    else if (i % 7 == 3)
      out << QStringLiteral("-    const int rowHeight%1 = metrics.height() + kSpacing * %2;").arg(i).arg(i % 5);
    else if (i % 7 == 4)
      out << QStringLiteral("+    const int rowHeight%1 = metrics.lineSpacing() + kSpacing * %2; // keeps descenders").arg(i).arg(i % 5);
    else
      out << QStringLiteral("     rows[%1].top = y; y += rows[%1].height;").arg(i);
  }
  return out.join('\n');
}

QString bodyError(const char* field) { return QString::fromLatin1(field) + QStringLiteral(" can't be blank"); }

}  // namespace

QString GitHubReposModule::bind(const QString& serverId, const QString& repo, const QString& channelId,
                                const QStringList& events) {
  const QString id = Store::newId();
  QJsonObject binding{{"id", id}, {"channel_id", channelId}, {"events", QJsonArray::fromStringList(events)}};
  if (!repo.isEmpty()) binding.insert("repo", repo);
  bindings_[serverId].append(binding);
  return id;
}

void GitHubReposModule::addRepository(const QString& fullName) { repos_[fullName]; }

bool GitHubReposModule::mayRead(const QString& userId, const QString& fullName) const {
  for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it) {
    if (!ctx.store.members.value(it.key()).contains(userId)) continue;
    for (const QJsonValue& binding : it.value())
      if (binding.toObject().value("repo").toString() == fullName) return true;
  }
  return false;
}

void GitHubReposModule::addPull(const QString& fullName, const QJsonObject& pull, const QJsonArray& files) {
  Repository& repo = repos_[fullName];
  repo.pulls.append(pull);
  repo.files.insert(pull.value("number").toInt(), files);
}

void GitHubReposModule::removePull(const QString& fullName, int number) {
  Repository& repo = repos_[fullName];
  for (qsizetype i = 0; i < repo.pulls.size(); ++i)
    if (repo.pulls.at(i).toObject().value("number").toInt() == number) repo.pulls.removeAt(i--);
  repo.files.remove(number);
}

void GitHubReposModule::addRoutes(Router& router) {
  auto viewerOf = [this](const HttpRequest& request) { return ctx.auth.userForRequest(request); };

  // The account link.
  router.add("GET", "/api/github/status", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    QJsonObject status{{"connected", isLinked(viewer)}, {"oauth_available", true}};
    if (isLinked(viewer)) status.insert("github_username", loginOf(viewer));
    return HttpResponse::json(status);
  });
  // Creating a server from a repository: the linked account's repositories, and binding one
  // to a channel of a server the viewer owns.
  router.add("GET", "/api/github/repos", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    if (!isLinked(viewer)) return HttpResponse::error(400, "No GitHub account is linked.");
    QJsonArray repos;
    for (const QString& full : accountRepos_.value(viewer))
      repos.append(QJsonObject{{"full_name", full}, {"name", full.section(u'/', 1)}, {"private", false}});
    return HttpResponse::json(QJsonObject{{"repos", repos}});
  });
  router.add("POST", "/api/github/webhooks", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString serverId = body.value("server_id").toString();
    const QString channelId = body.value("channel_id").toString();
    const QString owner = body.value("repo_owner").toString();
    const QString repo = body.value("repo_name").toString();
    const QJsonObject server = ctx.store.servers.value(serverId);
    if (server.isEmpty()) return HttpResponse::error(404, "Server not found");
    if (server.value("owner_id").toString() != viewer)
      return HttpResponse::error(403, "Only the owner can link a repository.");
    if (ctx.store.channels.value(channelId).value("server_id").toString() != serverId)
      return HttpResponse::error(422, "The channel is not part of this server.", {{"channel_id", QJsonArray{"is invalid"}}});
    if (!accountRepos_.value(viewer).contains(owner + "/" + repo))
      return HttpResponse::error(422, "That repository is not one of the linked account's.");
    const QString id = bind(serverId, owner + "/" + repo, channelId, {"push", "pull_request", "check_run"});
    addRepository(owner + "/" + repo);
    const QJsonObject webhook{{"id", id},           {"server_id", serverId}, {"channel_id", channelId},
                              {"repo_owner", owner}, {"repo_name", repo},     {"registration", "created"}};
    registrations_.append(webhook);
    return HttpResponse::json(QJsonObject{{"webhook", webhook}}, 201);
  });
  router.add("GET", "/api/github/auth-url", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString state = randomToken();
    signInStates_.insert(state, viewer);
    return HttpResponse::json(QJsonObject{{"url", ctx.baseUrl.toString() + "/github/sign-in?state=" + state}});
  });
  router.add("GET", "/github/sign-in", [this](const HttpRequest& request) {
    const QString state = request.query.queryItemValue("state");
    if (!signInStates_.contains(state)) return page("<p>This sign-in link has expired. Start again in Ostrim.</p>");
    ++signInPages_;
    return page("<h2>Authorize Ostrim</h2><p>This local page stands in for GitHub's sign-in.</p>"
                "<p><a href=\"/github/sign-in/complete?state=" + state.toHtmlEscaped() +
                "\">Authorize the demo account</a></p>");
  });
  router.add("GET", "/github/sign-in/complete", [this](const HttpRequest& request) {
    const QString userId = signInStates_.take(request.query.queryItemValue("state"));
    if (userId.isEmpty()) return page("<p>This sign-in link has expired. Start again in Ostrim.</p>");
    link(userId, ctx.store.users.value(userId).value("username").toString() + "-gh");
    return page("<h2>GitHub is linked</h2><p>You can close this window and open the GitHub dialog again.</p>");
  });
  router.add("POST", "/api/github/connect-token", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString token = request.jsonObject().value_or(QJsonObject{}).value("token").toString();
    if (token == QLatin1String(kTakenToken))
      return HttpResponse::error(422, "That GitHub account is already linked to another user.");
    // A refused token is answered as GitHub answers it: 401, which the client must not
    // take for the end of its own session.
    if (token != QLatin1String(kAcceptedToken)) return HttpResponse::error(401, "Bad credentials");
    link(viewer, ctx.store.users.value(viewer).value("username").toString() + "-gh");
    return HttpResponse::json(QJsonObject{{"connected", true}});
  });
  router.add("DELETE", "/api/github/disconnect", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    unlink(viewer);
    return HttpResponse::json(QJsonObject{{"connected", false}});
  });

  // Bindings.
  router.add("GET", "/api/github/webhooks/*", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString serverId = request.params.value(0);
    if (!ctx.store.servers.contains(serverId)) return HttpResponse::error(404, "Server not found");
    if (!ctx.store.members.value(serverId).contains(viewer)) return HttpResponse::error(403, "Not a member of this server");
    return HttpResponse::json(QJsonObject{{"webhooks", bindings_.value(serverId)}});
  });
  router.add("POST", "/api/github/webhooks/*/resync", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString id = request.params.value(0);
    for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
      QJsonArray& list = it.value();
      for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject binding = list.at(i).toObject();
        if (binding.value("id").toString() != id) continue;
        if (ctx.store.servers.value(it.key()).value("owner_id").toString() != viewer)
          return HttpResponse::error(403, "Missing the Manage Webhooks permission.");
        if (!isLinked(viewer)) return HttpResponse::error(403, kConnectFirst);
        QJsonArray events = binding.value("events").toArray();
        if (events.contains("create") && events.contains("delete"))
          return HttpResponse::json(QJsonObject{{"status", "already_current"}});
        for (const char* e : {"create", "delete"})
          if (!events.contains(QLatin1String(e))) events.append(QLatin1String(e));
        binding.insert("events", events);
        list.replace(i, binding);
        return HttpResponse::json(QJsonObject{{"status", "updated"}});
      }
    }
    return HttpResponse::error(404, "Binding not found");
  });

  // Pull requests.
  // A repository that is bound to none of the viewer's servers is one they do not know of.
  const auto notFound = [] { return HttpResponse::error(404, "Repository not found"); };
  router.add("GET", "/api/github/repos/*/*/pulls", [this, viewerOf, notFound](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString repo = request.params.value(0) + '/' + request.params.value(1);
    if (!mayRead(viewer, repo) || !repos_.contains(repo)) return notFound();
    return HttpResponse::json(QJsonObject{{"pulls", repos_.value(repo).pulls}});
  });
  router.add("GET", "/api/github/repos/*/*/pulls/*/files", [this, viewerOf, notFound](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString repo = request.params.value(0) + '/' + request.params.value(1);
    if (!mayRead(viewer, repo)) return notFound();
    const Repository r = repos_.value(repo);
    bool ok = false;
    const int number = request.params.value(2).toInt(&ok);
    if (!ok || !r.files.contains(number)) return HttpResponse::error(404, "Pull request not found");
    return HttpResponse::json(QJsonObject{{"files", r.files.value(number)}});
  });
  router.add("POST", "/api/github/repos/*/*/pulls/*/reviews", [this, viewerOf, notFound](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString repo = request.params.value(0) + '/' + request.params.value(1);
    if (!mayRead(viewer, repo)) return notFound();
    const int number = request.params.value(2).toInt();
    QJsonObject pr;
    for (const QJsonValue& v : repos_.value(repo).pulls)
      if (v.toObject().value("number").toInt() == number) pr = v.toObject();
    if (pr.isEmpty()) return HttpResponse::error(404, "Pull request not found");
    if (!isLinked(viewer)) return HttpResponse::error(403, kConnectFirst);
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString event = body.value("event").toString();
    const QString text = body.value("body").toString();
    if (event != "APPROVE" && event != "REQUEST_CHANGES" && event != "COMMENT")
      return HttpResponse::error(422, "Unknown review event.");
    if (event != "APPROVE" && text.trimmed().isEmpty())
      return HttpResponse::error(422, "Review body is required.", {{"body", QJsonArray{bodyError("body")}}});
    if (event == "APPROVE" && pr.value("user").toObject().value("login").toString() == loginOf(viewer))
      return HttpResponse::error(422, "Can not approve your own pull request.");
    reviews_.append({{"repo", repo}, {"number", number}, {"event", event}, {"body", text}, {"user_id", viewer}});
    return HttpResponse::json(QJsonObject{{"review", QJsonObject{{"id", Store::newId()}, {"state", event}}}});
  });
  router.add("POST", "/api/github/pr-summary", [this, viewerOf, notFound](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString repo = body.value("owner").toString() + '/' + body.value("repo").toString();
    if (!mayRead(viewer, repo) || !repos_.contains(repo)) return notFound();
    const int number = body.value("number").toInt();
    const QJsonArray files = repos_.value(repo).files.value(number);
    QStringList names;
    for (const QJsonValue& f : files) names << f.toObject().value("filename").toString();
    const QString summary = QStringLiteral("“%1” changes %2 file(s): %3. The change looks self-contained; check the error "
                                           "handling paths before approving.")
                                .arg(body.value("title").toString())
                                .arg(files.size())
                                .arg(names.join(", "));
    return HttpResponse::json(QJsonObject{{"summary", summary}});
  });
  router.add("POST", "/api/github/propose", [this, viewerOf](const HttpRequest& request) {
    const QString viewer = viewerOf(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString serverId = body.value("server_id").toString();
    const QString path = body.value("path").toString().trimmed();
    const QString instruction = body.value("instruction").toString().trimmed();
    if (!ctx.store.members.value(serverId).contains(viewer)) return HttpResponse::error(403, "Not a member of this server");
    if (!isLinked(viewer)) return HttpResponse::error(403, kConnectFirst);
    QString repo;
    for (const QJsonValue& b : bindings_.value(serverId)) {
      const QString r = b.toObject().value("repo").toString();
      if (r.count('/') == 1 && !r.startsWith('/') && !r.endsWith('/')) {
        repo = r;
        break;
      }
    }
    if (repo.isEmpty()) return HttpResponse::error(422, "No repository is bound to this server.");
    if (path.isEmpty() || instruction.isEmpty()) return HttpResponse::error(422, "A file and an instruction are needed.");
    if (path.contains("..")) return HttpResponse::error(422, "That path is outside the repository.");
    int number = 1;
    for (const QJsonValue& v : repos_.value(repo).pulls) number = std::max(number, v.toObject().value("number").toInt() + 1);
    const QString patch = "@@ -1,3 +1,4 @@\n // " + path + "\n-constexpr int kTimeoutS = 30;\n+// " + instruction.left(70) +
                          "\n+constexpr int kRequestTimeoutS = 30;\n \n";
    const QJsonObject pr = pull(number, "AI: " + instruction.left(60), "ostrim-ai[bot]", "ai/proposal-" + QString::number(number),
                                false, "Proposed by the AI for " + path + ".");
    addPull(repo, pr, QJsonArray{file(path, "modified", patch)});
    return HttpResponse::json(QJsonObject{{"pull_request", pr}}, 201);
  });
}

void GitHubReposModule::seedDemo(const QDateTime& now) {
  const QString hq = demoId("server:hq");
  const QString channelId = demoId("channel:github");
  ctx.store.channels.insert(channelId, {{"id", channelId},
                                        {"server_id", hq},
                                        {"name", "github"},
                                        {"type", "text"},
                                        {"category_id", demoId("category:hq-chat")},
                                        {"topic", "Commits, pull requests and checks of ostrim/desktop"},
                                        {"position", 4},
                                        {"unread_count", 0},
                                        {"last_message_id", QJsonValue::Null},
                                        {"last_message_at", QJsonValue::Null},
                                        {"created_at", Store::isoTime(now.addDays(-20))}});
  link(demoId("user:alice"), "alice-moreau");
  linkWithRepositories(demoId("user:alice"), QStringList{"ostrim/desktop", "ostrim/backend", "alice/dotfiles"});
  bind(hq, "ostrim/desktop", channelId, {"push", "pull_request", "check_run", "create", "delete"});
  bind(hq, "ostrim/backend", channelId, {"push", "pull_request"});
  bind(demoId("server:night"), {}, {}, {"push"});

  const QString patch42 = QStringLiteral(
      "@@ -38,12 +38,18 @@ QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)\n"
      "     QPointer<ApiClient> self(this);\n"
      "     const std::shared_ptr<TokenStorage> storage = _storage;\n"
      "-    std::exception_ptr first401;\n"
      "+    std::exception_ptr first401;\n"
      "+    int attempt = 0;\n"
      "     for (int refreshes = 0;; ++refreshes) {\n"
      "\t\tconst auto token = co_await storage->getAccessToken();\r\n"
      "-        if (!self) {\n"
      "-            throw clientGone(request);\n"
      "-        }\n"
      "+        if (!self) throw clientGone(request);\n"
      "+        // Transient failures wait before the next try.\n"
      "+        if (attempt++ > 0) co_await QCoro::sleepFor(_retry.delayFor(attempt));\n"
      " \n"
      "         ApiRequest sent = request;\n"
      "@@ -90,3 +96,4 @@ QCoro::Task<bool> ApiClient::_refreshTokenSingleFlight()\n"
      "     co_return flight->result.value_or(false);\n"
      " }\n"
      "+\n"
      "\\ No newline at end of file");
  const QString longName = "src/features/messages/presentation/voice/screen_share/quality/preset_picker_dialog_controller.cpp";
  addRepository("ostrim/desktop");
  addPull("ostrim/desktop",
          pull(42, "Retry transient network failures with back-off", "bob", "bob/retry-backoff", false,
               "Waits between attempts instead of failing at once."),
          {file("src/core/network/api_client.cpp", "modified", patch42),
           file("src/core/network/retry_policy.h", "added", "@@ -0,0 +1,6 @@\n+#pragma once\n+\n+struct RetryPolicy {\n+    int attempts = 3;\n+};\n+"),
           file("docs/retry-notes.md", "removed", "@@ -1,3 +0,0 @@\n-# Retry notes\n-\n-Outdated."),
           file("src/core/network/backoff.cpp", "renamed", QJsonValue::Null),
           file("src/core/network/retry_copy.cpp", "copied", "@@ -1 +1 @@\n-old\n+new"),
           file("assets/icons/retry.png", "added", QJsonValue::Null),
           file(longName, "modified", "@@ -1,2 +1,2 @@\n-int quality = 1;\n+int quality = 2;\n context")});
  addPull("ostrim/desktop", pull(41, "Dark theme for the status page", "alice-moreau", "alice/status-dark", false),
          {file("src/features/status/status_dialog.cpp", "modified", "@@ -10,2 +10,3 @@\n paint();\n+applyTheme();\n done();")});
  addPull("ostrim/desktop",
          pull(40, "WIP: game room roster with ranks, statistics and a much longer title that wraps onto a second line and beyond",
               "carol", "carol/roster", true),
          {});
  addPull("ostrim/desktop", pull(39, "Relayout the message list in one pass", "dave", "dave/one-pass-layout", false),
          {file("src/features/messages/presentation/message_list.cpp", "modified", longPatch(5000))});
  addRepository("ostrim/backend");

  const BotAuthor bot{demoId("user:github"), "github", "GitHub"};
  QDateTime at = now.addSecs(-5 * 3600);
  auto event = [&](const QString& content, const QJsonObject& meta) {
    at = at.addSecs(600);
    postBotMessage(ctx.store, nullptr, bot, channelId, content, meta, at);
  };
  const QJsonObject repo{{"kind", "event"}, {"repo", "ostrim/desktop"}};
  auto with = [&](QJsonObject extra) {
    for (auto it = repo.begin(); it != repo.end(); ++it) extra.insert(it.key(), it.value());
    return extra;
  };
  event("alice pushed 3 commits", with({{"event", "push"}, {"actor", "alice"}, {"count", 3}, {"branch", "main"},
                                        {"url", "https://github.com/ostrim/desktop/compare/a1b2c3...d4e5f6"}}));
  event("1 commit pushed", with({{"event", "push"}, {"count", 1}, {"branch", "bob/retry-backoff"}}));
  event("#42 opened", with({{"event", "pull_request"}, {"number", 42}, {"title", "Retry transient network failures with back-off"},
                            {"action", "opened"}, {"actor", "bob"}, {"branch", "bob/retry-backoff"},
                            {"url", "https://github.com/ostrim/desktop/pull/42"}}));
  event("build running", with({{"event", "check_run"}, {"name", "build"}, {"branch", "bob/retry-backoff"}}));
  event("tests passed", with({{"event", "check_run"}, {"name", "tests"}, {"conclusion", "success"}, {"duration_ms", 125000},
                              {"branch", "bob/retry-backoff"}, {"url", "https://github.com/ostrim/desktop/actions/runs/3"}}));
  event("lint failed", with({{"event", "check_run"}, {"name", "lint"}, {"conclusion", "failure"}, {"duration_ms", 59999},
                             {"url", "https://github.com/ostrim/desktop/actions/runs/4"}}));
  event("release cancelled", with({{"event", "check_run"}, {"name", "release"}, {"conclusion", "cancelled"},
                                   {"duration_ms", 3600000}}));
}

std::unique_ptr<DevModule> makeGitHubReposModule(DevContext& context) {
  return std::make_unique<GitHubReposModule>(context);
}

}  // namespace ostrim::dev
