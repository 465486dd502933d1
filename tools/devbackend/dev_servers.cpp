/*
 * Answers the HTTP routes for servers and channels, working on JSON records held in ctx.store. A
 * route finds the viewer from the request first, then checks input and rights, changes the store
 * and replies with a record read back from it. Creating, renaming or deleting a channel is also
 * published on the topic "server:" plus the server's id, so connected members learn of it. Rights,
 * bans, unread counts, agent sessions and voice belong to other modules, reached through
 * ctx.module. Membership lives only in store.members, which both the route checks and the topic
 * checks read.
 */
#include "dev_servers.h"

#include "dev_agent.h"
#include "dev_auth.h"
#include "demo_seed.h"
#include "dev_http.h"
#include "dev_members.h"
#include "dev_notifications.h"
#include "dev_realtime.h"
#include "dev_store.h"
#include "dev_voice.h"
#include "dev_voice_state.h"

#include <QRandomGenerator>

#include <algorithm>

namespace ostrim::dev {

namespace {

// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic
// plane, such as most emoji, uses up two of the 100.
constexpr int kMaxNameLength = 100;

// The create-channel request numbers the types; records carry their names.
const QStringList kTypeByNumber{"text", "voice", "announcement", "dm", "groupDm", "game"};

HttpResponse unauthorized() { return HttpResponse::error(401, "Unauthorized"); }

// Gives the error text, or nothing when the name is fine. The routes trim the name before they
// call this, so one made of spaces alone arrives empty and counts as blank. 100 units pass, 101 do
// not.
std::optional<QString> nameError(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("can't be blank");
  if (name.size() > kMaxNameLength) return QStringLiteral("should be at most 100 character(s)");
  return std::nullopt;
}

}  // namespace

// value() hands back an empty map for an unknown server, so the answer is false and no entry is
// created in the store.
bool ServersModule::isMember(const QString& userId, const QString& serverId) const {
  return ctx.store.members.value(serverId).contains(userId);
}

bool ServersModule::mayManageChannels(const QString& userId, const QString& serverId) const {
  return ctx.module<MembersModule>().may(userId, serverId, MembersModule::kManageChannels);
}

// A channel with a server is open to the members of that server; one without is open only to its
// recipients. An unknown channel is visible to nobody.
bool ServersModule::canSee(const QString& userId, const QString& channelId) const {
  const QJsonObject channel = ctx.store.channels.value(channelId);
  if (channel.isEmpty()) return false;
  // A direct conversation has no string here, whether the field is null or absent, and that is
  // what sends it on to the recipients check.
  const QJsonValue server = channel.value("server_id");
  if (server.isString()) return isMember(userId, server.toString());
  return ctx.store.recipients.value(channelId).contains(userId);
}

// The topics of another member's server or channel are refused. Topics of ids this backend
// does not hold are let through, so protocol tests can use made-up topics.
std::optional<QString> ServersModule::refuseJoin(const QString& userId, const QString& topic) {
  // Typed as an optional so that both arms of the conditionals below share a type; a bare string
  // and std::nullopt would not compile together.
  const std::optional<QString> refused = QStringLiteral("unauthorized");
  if (topic.startsWith(QLatin1String("server:"))) {
    // 7 is the length of "server:", so "server:abc" leaves "abc".
    const QString id = topic.mid(7);
    // && binds tighter than ?:, so a join is refused only when the server is held here and the
    // user is not in it.
    return ctx.store.servers.contains(id) && !isMember(userId, id) ? refused : std::nullopt;
  }
  if (topic.startsWith(QLatin1String("channel:"))) {
    // 8 is the length of "channel:".
    const QString id = topic.mid(8);
    return ctx.store.channels.contains(id) && !canSee(userId, id) ? refused : std::nullopt;
  }
  // Topics with other prefixes get no objection from this module.
  return std::nullopt;
}

// Draws eight characters at random and starts again while a server already has that code. The 56
// letters and digits leave out l, o, I, O, 0 and 1, which are easily misread. With 56^8 possible
// codes a second draw is rare.
QString ServersModule::uniqueInviteCode() const {
  static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
  for (;;) {
    QString code;
    for (int i = 0; i < 8; ++i) code += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    const bool taken = std::any_of(ctx.store.servers.cbegin(), ctx.store.servers.cend(), [&](const QJsonObject& s) {
      return s.value("invite_code").toString() == code;
    });
    if (!taken) return code;
  }
}

// Creates the record and makes the owner the first member, but adds no categories or channels;
// seedTemplate does that. A code passed in is stored as it is, so the caller must pick one that no
// other server uses: joining takes the first match.
QString ServersModule::addServer(const QString& ownerId, const QString& name, const QString& inviteCode) {
  const QString id = Store::newId();
  ctx.store.servers.insert(id, {{"id", id},
                                {"name", name},
                                {"icon_url", QJsonValue::Null},
                                {"owner_id", ownerId},
                                {"invite_code", inviteCode.isEmpty() ? uniqueInviteCode() : inviteCode},
                                {"created_at", Store::isoTime(QDateTime::currentDateTimeUtc())}});
  // Owning a server does not count as membership in isMember, so without this the owner could
  // neither list the server nor join its topics.
  addMember(id, ownerId);
  return id;
}

// Inserting replaces an existing record: a second call for the same user would reset nickname,
// role and join time. The join route therefore checks isMember first.
void ServersModule::addMember(const QString& serverId, const QString& userId) {
  ctx.store.members[serverId].insert(userId, {{"user_id", userId},
                                              {"nickname", QJsonValue::Null},
                                              {"role_id", QJsonValue::Null},
                                              {"joined_at", Store::isoTime(QDateTime::currentDateTimeUtc())}});
}

void ServersModule::removeMember(const QString& serverId, const QString& userId) {
  // The membership goes first, so that refuseJoin already turns the user away when the topics are
  // closed below and a socket cannot simply join again.
  ctx.store.members[serverId].remove(userId);
  // What the member could do there ends with the membership: hearing and typing in its
  // topics, and driving the agent in its channels.
  ctx.realtime.closeTopics(ctx.store.topicsOfServer(serverId), userId);
  // Limited to this server: the call names it, so that sessions elsewhere are not meant by it.
  ctx.module<AgentModule>().endSessionsOf(userId, serverId);
  // And so does being in its voice channels, there and on the voice server, which from now
  // on refuses every token the member took for one of them, used or not.
  VoiceStateModule& voice = ctx.module<VoiceStateModule>();
  // A user can be in voice on some other server, and that stay must survive. Only a current
  // channel whose server_id matches is left.
  if (ctx.store.channels.value(voice.channelOf(userId)).value("server_id").toString() == serverId)
    voice.leave(userId);
  // Goes through every voice channel of the server, not just the current one, because a token may
  // have been taken for a channel the user never entered. std::as_const keeps the loop from
  // detaching the shared container.
  for (const QJsonObject& channel : std::as_const(ctx.store.channels))
    if (channel.value("server_id").toString() == serverId && channel.value("type").toString() == u"voice")
      ctx.module<VoiceModule>().removeFromRoom(userId, channel.value("id").toString());
}

// The new category goes last: its position is one more than the highest in the server, so 0, 1 and
// 4 give 5, and a server with none starts at 0. Gaps are not filled.
QString ServersModule::addCategory(const QString& serverId, const QString& name) {
  int position = 0;
  for (const QJsonObject& c : ctx.store.categories)
    if (c.value("server_id").toString() == serverId) position = std::max(position, c.value("position").toInt() + 1);
  const QString id = Store::newId();
  ctx.store.categories.insert(id, {{"id", id}, {"server_id", serverId}, {"name", name}, {"position", position}});
  return id;
}

// Positions count within the category, not the server: after channels at 0 and 2 the next gets 3.
// Neither id is checked here, nor is the type, so callers must pass a category that belongs to the
// server, as the create route makes sure.
QString ServersModule::addChannel(const QString& serverId, const QString& categoryId, const QString& name,
                                  const QString& type) {
  int position = 0;
  for (const QJsonObject& c : ctx.store.channels)
    if (c.value("category_id").toString() == categoryId) position = std::max(position, c.value("position").toInt() + 1);
  const QString id = Store::newId();
  // The unread_count of 0 is only a starting value; categoriesFor puts the viewer's own count in
  // its place. The last_message fields stay null until Store::addMessage fills them.
  ctx.store.channels.insert(id, {{"id", id},
                                 {"server_id", serverId},
                                 {"name", name},
                                 {"type", type},
                                 {"category_id", categoryId},
                                 {"topic", QJsonValue::Null},
                                 {"position", position},
                                 {"unread_count", 0},
                                 {"last_message_id", QJsonValue::Null},
                                 {"last_message_at", QJsonValue::Null},
                                 {"created_at", Store::isoTime(QDateTime::currentDateTimeUtc())}});
  return id;
}

void ServersModule::setUnread(const QString& userId, const QString& channelId, int count) {
  ctx.module<NotificationsModule>().setUnread(userId, channelId, count);
}

// Takes the nested list from the store and sets in each channel the count that belongs to this
// viewer. The work is done on copies, so one viewer's counts never reach the shared records.
QJsonArray ServersModule::categoriesFor(const QString& serverId, const QString& viewerId) const {
  QJsonArray categories = ctx.store.categoriesOf(serverId);
  const auto& reads = ctx.module<NotificationsModule>();
  for (qsizetype i = 0; i < categories.size(); ++i) {
    // toObject() and toArray() return copies, so each changed channel has to be written back into
    // its array, and the array into its category, or the counts would be lost.
    QJsonObject category = categories[i].toObject();
    QJsonArray channels = category.value("channels").toArray();
    for (qsizetype j = 0; j < channels.size(); ++j) {
      QJsonObject channel = channels[j].toObject();
      channel.insert("unread_count", reads.unread(viewerId, channel.value("id").toString()));
      channels[j] = channel;
    }
    category.insert("channels", channels);
    categories[i] = category;
  }
  return categories;
}

// Fills a new server with categories and channels. A key other than the three named ones,
// including the empty one from a request without a template, gives the plain layout.
// withRepository matters to "dev" alone.
void ServersModule::seedTemplate(const QString& serverId, const QString& templateKey, bool withRepository) {
  // Creates one category and its channels in the order listed. As positions are handed out by
  // appending, the order of the calls and lists below is the order shown to users.
  auto category = [&](const QString& name, const QList<std::pair<QString, QString>>& channels) {
    const QString id = addCategory(serverId, name);
    for (const auto& [channel, type] : channels) addChannel(serverId, id, channel, type);
  };
  if (templateKey == u"dev") {
    category("Information", {{"general", "text"}, {"announcements", "announcement"}});
    category("Development", {{"code-review", "text"}, {"ci-cd", "text"}});
    // These two take positions 2 and 3, which moves "Voice Channels" from 2 to 4.
    if (withRepository) {
      category("GitHub", {{"github-feed", "text"}, {"pull-requests", "text"}});
      category("Branches", {{"branch-main", "text"}});
    }
    category("Voice Channels", {{"Pairing", "voice"}});
  } else if (templateKey == u"gaming") {
    category("Text Channels", {{"general", "text"}, {"lfg", "text"}});
    category("Games", {{"Game Room", "game"}});
    category("Voice Channels", {{"Lobby", "voice"}, {"Squad", "voice"}});
  } else if (templateKey == u"community") {
    category("Information", {{"welcome", "text"}, {"announcements", "announcement"}, {"rules", "text"}});
    // "forum" is not among the numbered types, so the create-channel route cannot produce such a
    // channel; it comes from the template.
    category("Community", {{"general", "text"}, {"events", "text"}, {"ideas", "forum"}});
    category("Voice Channels", {{"Hangout", "voice"}});
  } else {
    category("Text Channels", {{"general", "text"}});
    category("Voice Channels", {{"General", "voice"}});
  }
}

// The handlers run long after this function has returned. Capturing store by reference is still
// valid because it refers to ctx.store itself, so the context and this module must outlive the
// router.
void ServersModule::addRoutes(Router& router) {
  Store& store = ctx.store;

  router.add("GET", "/api/servers", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    // In the order the viewer joined them.
    QStringList ids = store.serverIdsOf(viewer);
    // The times come from Store::isoTime, UTC text of equal width, so comparing them as strings
    // compares them in time. Servers joined at the same millisecond keep the order the store
    // listed them in.
    std::stable_sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
      return store.members.value(a).value(viewer).value("joined_at").toString() <
             store.members.value(b).value(viewer).value("joined_at").toString();
    });
    QJsonArray servers;
    for (const QString& id : ids) servers.append(store.serverFor(id, viewer));
    return HttpResponse::json(QJsonObject{{"servers", servers}});
  });

  router.add("POST", "/api/servers", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    // A body that gives no JSON object is treated as an empty one, so it ends in the "can't be
    // blank" answer below.
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString name = body.value("name").toString().trimmed();
    if (const auto error = nameError(name))
      return HttpResponse::error(422, "The server could not be created.", {{"name", QJsonArray{*error}}});
    // Leaving the template out is allowed, but one that is present must be a known key: null or a
    // number reads as an empty string and is refused.
    const QJsonValue templateKey = body.value("template");
    if (!templateKey.isUndefined() && !QStringList{"dev", "gaming", "community"}.contains(templateKey.toString()))
      return HttpResponse::error(422, "The server could not be created.", {{"template", QJsonArray{"is invalid"}}});
    const QString id = addServer(viewer, name);
    // A slash is the whole test for a repository: "owner/name" adds the GitHub and branch
    // categories, "name" does not.
    seedTemplate(id, templateKey.toString(), body.value("github_repo").toString().contains(u'/'));
    return HttpResponse::json(QJsonObject{{"server", store.serverFor(id, viewer)}}, 201);
  });

  router.add("POST", "/api/servers/join", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString code = request.jsonObject().value_or(QJsonObject{}).value("invite_code").toString().trimmed();
    const auto server = std::find_if(store.servers.cbegin(), store.servers.cend(), [&](const QJsonObject& s) {
      // A server record without an invite_code reads as an empty string, so an empty code must not
      // be compared at all. The match is case-sensitive.
      return !code.isEmpty() && s.value("invite_code").toString() == code;
    });
    if (server == store.servers.cend()) return HttpResponse::error(404, "Invalid invite code");
    const QString id = server.key();
    // Has to come before addMember, which would overwrite the existing membership.
    if (isMember(viewer, id)) return HttpResponse::error(409, "You are already a member of this server");
    if (ctx.module<MembersModule>().isBanned(id, viewer)) return HttpResponse::error(403, "You are banned from this server.");
    addMember(id, viewer);
    return HttpResponse::json(QJsonObject{{"server", store.serverFor(id, viewer)}});
  });

  router.add("DELETE", "/api/servers/*/leave", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString id = request.params.value(0);
    // A server the viewer is not in gets the same answer as one that does not exist.
    if (!store.servers.contains(id) || !isMember(viewer, id)) return HttpResponse::error(404, "Server not found");
    // Leaving would keep owner_id pointing at someone who is no longer a member.
    if (store.servers.value(id).value("owner_id").toString() == viewer)
      return HttpResponse::error(403, "The owner cannot leave their own server; delete it instead.");
    removeMember(id, viewer);
    return HttpResponse::empty(204);
  });

  router.add("GET", "/api/servers/*/channels", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString id = request.params.value(0);
    if (!store.servers.contains(id)) return HttpResponse::error(404, "Server not found");
    if (!isMember(viewer, id)) return HttpResponse::error(403, "You are not a member of this server.");
    return HttpResponse::json(QJsonObject{{"categories", categoriesFor(id, viewer)}});
  });

  router.add("POST", "/api/servers/*/channels", [this, &store](const HttpRequest& request) {
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString id = request.params.value(0);
    if (!store.servers.contains(id)) return HttpResponse::error(404, "Server not found");
    if (!mayManageChannels(viewer, id)) return HttpResponse::error(403, "You may not manage the channels of this server.");
    const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
    const QString name = body.value("name").toString().trimmed();
    // Collects the problems field by field, so one reply can name a bad name, type and category
    // together.
    QJsonObject details;
    if (const auto error = nameError(name)) details.insert("name", QJsonArray{*error});
    const QJsonValue type = body.value("type");
    // Only a whole JSON number counts: "0" as a string and 1.5 both become -1 and are refused. 2
    // stands for "announcement" and 5 for "game".
    const int number = type.isDouble() ? type.toInt(-1) : -1;
    // Direct conversations are not channels of a server.
    if (number < 0 || number >= kTypeByNumber.size() || number == 3 || number == 4)
      details.insert("type", QJsonArray{"is invalid"});
    const QString categoryId = body.value("category_id").toString();
    // An unknown category reads as an empty server_id, so this refuses both made-up ids and
    // categories of another server.
    if (store.categories.value(categoryId).value("server_id").toString() != id)
      details.insert("category_id", QJsonArray{"is invalid"});
    if (!details.isEmpty()) return HttpResponse::error(422, "The channel could not be created.", details);
    // at() needs a valid index; the type check above has already returned for a number out of
    // range.
    const QString channelId = addChannel(id, categoryId, name, kTypeByNumber.at(number));
    const QJsonObject channel = store.channels.value(channelId);
    ctx.realtime.publish("server:" + id, "channel_created", {{"channel", channel}});
    return HttpResponse::json(QJsonObject{{"channel", channel}}, 201);
  });

  // Renaming and deleting: whoever may manage the channels of the channel's server.
  auto managedChannel = [this, &store](const HttpRequest& request, QString* serverIdOut) -> std::optional<HttpResponse> {
    // Returns the response to send when the request is refused; otherwise returns nothing and
    // fills in serverIdOut. Callers must return the refusal before touching the store.
    const QString viewer = ctx.auth.userForRequest(request);
    if (viewer.isEmpty()) return unauthorized();
    const QString id = request.params.value(0);
    const QJsonObject channel = store.channels.value(id);
    // Someone who cannot see the channel gets a 404, as for an unknown id; only those who can see
    // it learn, by a 403, that they lack the right.
    if (channel.isEmpty() || !canSee(viewer, id)) return HttpResponse::error(404, "Channel not found");
    const QString serverId = channel.value("server_id").toString();
    // A direct conversation has no server id, so even its recipients cannot rename or delete it
    // here.
    if (serverId.isEmpty() || !mayManageChannels(viewer, serverId))
      return HttpResponse::error(403, "You may not manage the channels of this server.");
    *serverIdOut = serverId;
    return std::nullopt;
  };

  // managedChannel is a local, so it is captured by value; a reference to it would dangle once
  // addRoutes returns.
  router.add("PATCH", "/api/channels/*", [&store, managedChannel, this](const HttpRequest& request) {
    QString serverId;
    if (auto refused = managedChannel(request, &serverId)) return *refused;
    const QString id = request.params.value(0);
    const QString name = request.jsonObject().value_or(QJsonObject{}).value("name").toString().trimmed();
    if (const auto error = nameError(name))
      return HttpResponse::error(422, "The channel could not be renamed.", {{"name", QJsonArray{*error}}});
    // operator[] would create a record for an unknown id, but managedChannel has already found
    // this one. Only the name changes; the other fields stay.
    store.channels[id].insert("name", name);
    const QJsonObject channel = store.channels.value(id);
    ctx.realtime.publish("server:" + serverId, "channel_updated", {{"channel", channel}});
    return HttpResponse::json(QJsonObject{{"channel", channel}});
  });

  router.add("DELETE", "/api/channels/*", [&store, managedChannel, this](const HttpRequest& request) {
    QString serverId;
    if (auto refused = managedChannel(request, &serverId)) return *refused;
    const QString id = request.params.value(0);
    // serverId was read before this point because the event below needs it and the record is gone
    // from here on. The messages are removed separately, as the store does not tie them to the
    // channel record.
    store.channels.remove(id);
    store.removeMessagesOf(id);
    ctx.realtime.publish("server:" + serverId, "channel_deleted", {{"channel_id", id}, {"server_id", serverId}});
    return HttpResponse::empty(204);
  });
}

// Adds a branches category to the demo server and gives one demo user some unread counts. The
// server, the user and the channels named by demoId are not created here.
void ServersModule::seedDemo(const QDateTime&) {
  const QString hq = demoId("server:hq");
  const QString branches = demoId("category:hq-branches");
  // Inserted directly because addCategory would assign a random id, while this one has to come
  // from demoId. The two channels then get positions 0 and 1.
  ctx.store.categories.insert(branches, {{"id", branches}, {"server_id", hq}, {"name", "Branches"}, {"position", 3}});
  addChannel(hq, branches, "branch-login-fix", "text");
  addChannel(hq, branches, "branch-dark-mode", "text");
  const QString alice = demoId("user:alice");
  setUnread(alice, demoId("channel:random"), 3);
  setUnread(alice, demoId("channel:ideas"), 1);
  setUnread(alice, demoId("channel:standup"), 2);
  setUnread(alice, demoId("channel:clips"), 120);
}

std::unique_ptr<DevModule> makeServersModule(DevContext& context) { return std::make_unique<ServersModule>(context); }

}  // namespace ostrim::dev
