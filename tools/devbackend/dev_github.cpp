/*
 * Answers the GitHub endpoints from memory: whether an account is linked, which repositories it
 * offers, and the binding of a repository to a channel. link() fills linked_, the state all three
 * routes share, and the binding route appends what it accepts to bindings_. Each route first
 * resolves the viewer and replies 401 when there is none.
 */
#include "dev_github.h"

#include "dev_auth.h"
#include "demo_seed.h"
#include "dev_http.h"
#include "dev_store.h"


namespace ostrim::dev {

// Replaces the user's whole list. An empty list still counts as connected, because the routes test
// for the key, not for repositories.
void GitHubModule::link(const QString& userId, const QStringList& repositories) { linked_.insert(userId, repositories); }

void GitHubModule::addRoutes(Router& router) {
  router.add("GET", "/api/github/status", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    return HttpResponse::json(QJsonObject{{"connected", linked_.contains(viewer)}});
  });

  router.add("GET", "/api/github/repos", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    if (!linked_.contains(viewer)) return HttpResponse::error(400, "No GitHub account is linked.");
    QJsonArray repos;
    // The short name is everything after the first slash: "alice/dotfiles" gives "dotfiles".
    for (const QString& full : linked_.value(viewer))
      repos.append(QJsonObject{{"full_name", full}, {"name", full.section(u'/', 1)}, {"private", false}});
    return HttpResponse::json(QJsonObject{{"repos", repos}});
  });

  router.add("POST", "/api/github/webhooks", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    // A body that is not a JSON object becomes an empty one, so it ends in the 404 for an unknown
    // server.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString serverId = body.value("server_id").toString();
    const QString channelId = body.value("channel_id").toString();
    const QString owner = body.value("repo_owner").toString();
    const QString repo = body.value("repo_name").toString();
    const QJsonObject server = ctx.store.servers.value(serverId);
    if (server.isEmpty()) return HttpResponse::error(404, "Server not found");
    if (server.value("owner_id").toString() != viewer)
      return HttpResponse::error(403, "Only the owner can link a repository.");
    // An unknown channel has an empty server id and is refused here as well.
    if (ctx.store.channels.value(channelId).value("server_id").toString() != serverId)
      return HttpResponse::error(422, "The channel is not part of this server.", {{"channel_id", QJsonArray{"is invalid"}}});
    // Compares the exact "owner/name" text, so a difference in case is a mismatch.
    if (!linked_.value(viewer).contains(owner + "/" + repo))
      return HttpResponse::error(422, "That repository is not one of the linked account's.");
    const QJsonObject webhook{{"id", Store::newId()},
                              {"server_id", serverId},
                              {"channel_id", channelId},
                              {"repo_owner", owner},
                              {"repo_name", repo},
                              {"registration", "created"}};
    bindings_.append(webhook);
    return HttpResponse::json(QJsonObject{{"webhook", webhook}}, 201);
  });
}

void GitHubModule::seedDemo(const QDateTime&) {
  link(demoId("user:alice"), {"ostrim/desktop", "ostrim/backend", "alice/dotfiles"});
}

std::unique_ptr<DevModule> makeGitHubModule(DevContext& context) { return std::make_unique<GitHubModule>(context); }

}  // namespace ostrim::dev
