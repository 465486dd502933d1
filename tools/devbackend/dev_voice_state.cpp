/*
 * Keeps in memory which user sits in which voice channel and tells the channel's listeners of each
 * change. The public routes, the test routes and the demo data go through the same join and leave,
 * which change three tables together: the occupants by channel, the channel by user and the join
 * time by user. A user is in at most one channel, and the first two tables must agree, since a
 * flag change finds the channel by user first and then the entry in that channel's list. The
 * public routes check the viewer, then the channel or body, before they change anything.
 */
#include "dev_voice_state.h"

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_http.h"
#include "dev_realtime.h"
#include "dev_store.h"

#include <QDateTime>
#include <QJsonArray>

namespace ostrim::dev {

namespace {
const QStringList kFlags{"muted", "deafened", "streaming"};
}  // namespace

// The names and avatar are read from the store at each call, so a profile change shows without
// touching the occupants. For a user the store does not know they are undefined, and QJsonObject
// then leaves those keys out.
QJsonObject VoiceStateModule::describe(const Occupant& occupant) const {
  const QJsonObject user = ctx.store.users.value(occupant.userId);
  return {{"user_id", occupant.userId},
          {"display_name", user.value("display_name")},
          {"username", user.value("username")},
          {"avatar_url", user.value("avatar_url")},
          {"muted", occupant.muted},
          {"deafened", occupant.deafened},
          {"streaming", occupant.streaming}};
}

// The event carries no flags, only who and what happened; a listener that needs the flags has to
// read them, as from the users route. Callers change the tables first, so such a read finds the
// new state.
void VoiceStateModule::announce(const QString& channelId, const QString& userId, const QString& action) {
  ctx.realtime.publish("channel:" + channelId, "voice_state_update",
                       {{"channel_id", channelId}, {"user_id", userId}, {"action", action}});
}

// Moving to another channel publishes "left" on the old one, then "joined" on the new one, and
// starts with all flags off. Joining the current channel again returns early, so the flags, the
// place in the list and the join time stay and nothing is published.
void VoiceStateModule::join(const QString& userId, const QString& channelId) {
  if (channelOf_.value(userId) == channelId) return;
  leave(userId);
  occupants_[channelId].append({userId});
  channelOf_.insert(userId, channelId);
  joinedAtMs_.insert(userId, QDateTime::currentMSecsSinceEpoch());
  announce(channelId, userId, "joined");
}

// take() both reads and clears the user's channel, so a second leave finds an empty id and
// publishes nothing. That makes it fit for join, which calls it whether or not the user was in a
// channel.
void VoiceStateModule::leave(const QString& userId) {
  const QString channelId = channelOf_.take(userId);
  joinedAtMs_.remove(userId);
  if (channelId.isEmpty()) return;
  occupants_[channelId].removeIf([&](const Occupant& o) { return o.userId == userId; });
  announce(channelId, userId, "left");
}

// Expects a user who is in a channel: the list to change is found through channelOf_, so join has
// to come first.
void VoiceStateModule::setFlag(const QString& userId, const QString& flag, bool value) {
  const QString channelId = channelOf_.value(userId);
  for (Occupant& o : occupants_[channelId]) {
    if (o.userId != userId) continue;
    if (flag == u"muted") o.muted = value;
    if (flag == u"deafened") o.deafened = value;
    if (flag == u"streaming") o.streaming = value;
  }
  announce(channelId, userId, "updated");
}

void VoiceStateModule::addRoutes(Router& router) {
  // The handlers keep the lambda below after this method has returned. Its capture stays valid
  // because store is a reference to the context's Store, not a local object.
  Store& store = ctx.store;
  // A voice channel of a server the user belongs to.
  auto reachableVoiceChannel = [&store](const QString& userId, const QString& channelId) -> std::optional<HttpResponse> {
    const QJsonObject channel = store.channels.value(channelId);
    const QString serverId = channel.value("server_id").toString();
    // An unknown channel and one of a server the user is not in get the same answer, so the reply
    // does not tell them apart. Only members get as far as the check of the type.
    if (channel.isEmpty() || !store.members.value(serverId).contains(userId))
      return HttpResponse::error(404, "Channel not found");
    if (channel.value("type").toString() != u"voice") return HttpResponse::error(422, "That is not a voice channel.");
    return std::nullopt;
  };

  router.add("POST", "/api/voice/join", [this, reachableVoiceChannel](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    // A body that is no JSON object counts as an empty one, which gives an empty channel id and so
    // the 404 below.
    const QString channelId = request.jsonObject().value_or(QJsonObject{}).value("channel_id").toString();
    if (auto refused = reachableVoiceChannel(viewer, channelId)) return *refused;
    join(viewer, channelId);
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });

  router.add("POST", "/api/voice/leave", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    leave(viewer);
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });

  router.add("PATCH", "/api/voice/state", [this](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    if (!channelOf_.contains(viewer)) return HttpResponse::error(409, "You are not in a voice channel.");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    QJsonObject details;
    // The whole body is checked before any flag changes, so a refused request changes nothing:
    // {"muted": true, "volume": 3} answers 422 with "volume" in the details, and muted stays as it
    // was.
    for (auto it = body.constBegin(); it != body.constEnd(); ++it)
      if (!kFlags.contains(it.key()) || !it.value().isBool()) details.insert(it.key(), QJsonArray{"is invalid"});
    if (!details.isEmpty()) return HttpResponse::error(422, "The voice state could not be changed.", details);
    const QString channelId = channelOf_.value(viewer);
    for (Occupant& o : occupants_[channelId]) {
      if (o.userId != viewer) continue;
      // The current value is the default, so a flag missing from the body is kept: {"deafened":
      // true} leaves a muted user muted.
      o.muted = body.value("muted").toBool(o.muted);
      o.deafened = body.value("deafened").toBool(o.deafened);
      o.streaming = body.value("streaming").toBool(o.streaming);
    }
    announce(channelId, viewer, "updated");
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });

  router.add("GET", "/api/voice/channel/*/users", [this, reachableVoiceChannel](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
    const QString channelId = request.params.value(0);
    if (auto refused = reachableVoiceChannel(viewer, channelId)) return *refused;
    QJsonArray users;
    // value() rather than [] here, so that reading a channel nobody has joined adds no empty list
    // to the table.
    for (const Occupant& o : occupants_.value(channelId)) users.append(describe(o));
    return HttpResponse::json(QJsonObject{{"users", users}});
  });
}

void VoiceStateModule::addTestRoutes(Router& router) {
  router.add("POST", "/__test/voice/join", [this](const HttpRequest& request) {
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString userId = body.value("user_id").toString();
    const QString channelId = body.value("channel_id").toString();
    // Only existence is checked, not membership or the channel's type, unlike in the public join.
    if (!ctx.store.users.contains(userId) || !ctx.store.channels.contains(channelId))
      return HttpResponse::error(404, "No such user or channel.");
    join(userId, channelId);
    // Each flag given publishes its own "updated" after the join: entering with muted and deafened
    // gives three events.
    for (const QString& flag : kFlags)
      if (body.value(flag).isBool()) setFlag(userId, flag, body.value(flag).toBool());
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });
  router.add("POST", "/__test/voice/leave", [this](const HttpRequest& request) {
    leave(request.jsonObject().value_or(QJsonObject{}).value("user_id").toString());
    return HttpResponse::json(QJsonObject{{"ok", true}});
  });
}

void VoiceStateModule::seedDemo(const QDateTime&) {
  // The lounge shows every chip: a share, a mute and a deafen.
  join(demoId("user:bob"), demoId("channel:lounge"));
  setFlag(demoId("user:bob"), "streaming", true);
  join(demoId("user:carol"), demoId("channel:lounge"));
  setFlag(demoId("user:carol"), "muted", true);
  setFlag(demoId("user:carol"), "deafened", true);
  join(demoId("user:dave"), demoId("channel:comms"));
}

std::unique_ptr<DevModule> makeVoiceStateModule(DevContext& context) {
  return std::make_unique<VoiceStateModule>(context);
}

}  // namespace ostrim::dev
