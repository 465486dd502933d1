/*
 * Fills a development backend's store with a fixed set of accounts, servers, conversations and
 * messages, plus the pictures and files they refer to. Ids are computed from short text keys, so
 * the steps can point at each other's records by key without passing ids around. Times are counted
 * in minutes back from one given moment. The order is users, then structure, then messages: a
 * message copies its author's name and avatar out of the user record, which must be complete by
 * then.
 */
#include "demo_seed.h"

#include "dev_auth.h"
#include "dev_store.h"
#include "dev_uploads.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace ostrim::dev {

// A version 5 UUID is a hash of namespace and key, so the same key gives the same id in every run
// and process. Changing the namespace changes every demo id, and two records of one kind with the
// same key would share an id.
QString demoId(const QString& key) {
  static const QUuid ns(QStringLiteral("6f1c2a0e-5b7d-4c1e-9a43-0d8e2f6b7a91"));
  return QUuid::createUuidV5(ns, key).toString(QUuid::WithoutBraces);
}

namespace {

// The prefix keeps users apart from other kinds of record with the same key. Names aren't checked:
// a misspelled one gives a valid id that belongs to no account.
QString userId(const char* name) { return demoId(QStringLiteral("user:") + QLatin1String(name)); }

// A diagonal two-colour gradient, so image attachments and avatars have real pixels.
// Kept per process: tests start many backends and the pictures never change.
QByteArray gradientPng(int width, int height, QColor from, QColor to) {
  // The cache has no lock, so calls are expected to come from one thread.
  static QHash<QString, QByteArray> made;
  // The key holds everything the pixels depend on, for instance "128x128 #f472b6 #7c3aed". name()
  // leaves alpha out, and so does the drawing below.
  const QString key = QStringLiteral("%1x%2 %3 %4").arg(width).arg(height).arg(from.name(), to.name());
  if (const auto it = made.constFind(key); it != made.cend()) return *it;
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // Format_RGB32 stores a pixel as one 32-bit QRgb, which is what makes writing the scan line
    // through this pointer valid.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Runs from 0 at the top left to just under 1 at the bottom right. In a 96 by 96 picture
      // going from red 99 to red 34, pixel (48, 48) has t = 0.5 and red 66.5, cut to 66; the last
      // pixel has t = 190/192 and red 34.
      const double t = double(x + y) / double(width + height);
      line[x] = qRgb(int(from.red() + t * (to.red() - from.red())), int(from.green() + t * (to.green() - from.green())),
                     int(from.blue() + t * (to.blue() - from.blue())));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A buffer has no file extension to tell the format from, so it is named here.
  image.save(&buffer, "PNG");
  made.insert(key, bytes);
  return bytes;
}

// What a demo message carries besides its author, time and text.
struct Extra {
  // The key of the message answered, not its id; null means no reply. Callers use designated
  // initializers, which must follow the declaration order of these fields, so moving a field
  // breaks those calls.
  const char* replyTo = nullptr;
  QJsonArray attachments = {};
  // Pairs of an emoji and the names of the people who chose it. The count isn't given here, since
  // message() takes it from the list.
  QList<std::pair<QString, QList<const char*>>> reactions = {};
  bool pinned = false;
  // Negative means never edited. Zero can't serve as the default because it would mean edited at
  // this very moment.
  int editedMinutesAgo = -1;
  bool system = false;
};

// Turns short keys into complete records. The store and the uploads are held by reference and must
// outlive it; the moment is copied, so times from one Seeder share the same origin.
class Seeder {
 public:
  Seeder(Store& store, UploadStore& uploads, const QDateTime& now) : store_(store), uploads_(uploads), now_(now) {}

  // Larger numbers lie further in the past: ago(60) is one hour before the given moment. The long
  // long factor makes the multiplication 64-bit.
  QString ago(int minutes) const { return Store::isoTime(now_.addSecs(-60LL * minutes)); }

  // Returns what the upload store gives back for the file; callers save it as an icon or avatar
  // address.
  QString image(const QString& filename, int width, int height, QColor from, QColor to) {
    return uploads_.addFile(gradientPng(width, height, from, to), "image/png", filename);
  }

  // The size drawn is also the size reported, so the record always agrees with the real pixels.
  QJsonObject imageAttachment(const QString& filename, int width, int height, QColor from, QColor to) {
    const QByteArray bytes = gradientPng(width, height, from, to);
    return attachment(filename, "image/png", bytes, width, height);
  }

  // A width or height of 0 stands for a file without dimensions and is stored as null. The id
  // comes from the file name alone, so each attachment needs a name of its own, even across
  // channels.
  QJsonObject attachment(const QString& filename, const QString& contentType, const QByteArray& bytes,
                         int width = 0, int height = 0) {
    return {{"id", demoId("attachment:" + filename)},
            {"filename", filename},
            {"content_type", contentType},
            {"size_bytes", bytes.size()},
            {"url", uploads_.addFile(bytes, contentType, filename)},
            {"width", width ? QJsonValue(width) : QJsonValue(QJsonValue::Null)},
            {"height", height ? QJsonValue(height) : QJsonValue(QJsonValue::Null)}};
  }

  // The owner isn't made a member automatically, so each call names the owner in memberNames as
  // well.
  void server(const char* key, const QString& name, const char* owner, const QString& invite, const QJsonValue& icon,
              const QList<const char*>& memberNames, int daysAgo) {
    const QString id = demoId(QStringLiteral("server:") + QLatin1String(key));
    store_.servers.insert(id, {{"id", id},
                               {"name", name},
                               {"icon_url", icon},
                               {"owner_id", userId(owner)},
                               {"invite_code", invite},
                               {"created_at", ago(daysAgo * 1440)}});
    // Members are kept per server and then per user id. They join one hour after the server is
    // created: with daysAgo 60, creation lies 86400 minutes back and joining 86340.
    for (const char* member : memberNames)
      store_.members[id].insert(userId(member), {{"user_id", userId(member)},
                                                 {"nickname", QJsonValue::Null},
                                                 {"role_id", QJsonValue::Null},
                                                 {"joined_at", ago(daysAgo * 1440 - 60)}});
  }

  // The id doesn't include the server, so the key must be unique across servers; hence keys such
  // as "hq-info" and "night-lobby".
  void category(const char* server, const char* key, const QString& name, int position) {
    const QString id = demoId(QStringLiteral("category:") + QLatin1String(key));
    store_.categories.insert(id, {{"id", id},
                                  {"server_id", demoId(QStringLiteral("server:") + QLatin1String(server))},
                                  {"name", name},
                                  {"position", position}});
  }

  // `server` and `category` are null for direct conversations only: a server's channel is
  // listed within its category, and one without a category would never be.
  void channel(const char* server, const char* category, const char* key, const QString& name, const char* type,
               int position, const QJsonValue& topic = QJsonValue::Null) {
    // The key, not the visible name, identifies a channel: "lfg" is shown as looking-for-group.
    // Like category keys, channel keys are shared by all servers and must not repeat.
    const QString id = channelId(key);
    // A null key becomes JSON null. Hashing the bare prefix instead would give an id that looks
    // real but points at nothing.
    auto ref = [](const char* prefix, const char* k) {
      return k ? QJsonValue(demoId(QLatin1String(prefix) + QLatin1String(k))) : QJsonValue(QJsonValue::Null);
    };
    store_.channels.insert(id, {{"id", id},
                                {"server_id", ref("server:", server)},
                                {"name", name},
                                {"type", QLatin1String(type)},
                                {"category_id", ref("category:", category)},
                                {"topic", topic},
                                {"position", position},
                                {"unread_count", 0},
                                {"last_message_id", QJsonValue::Null},
                                {"last_message_at", QJsonValue::Null},
                                {"created_at", ago(30 * 1440)}});
  }

  // A conversation is a channel without server or category. Its people go into the recipients
  // list, not into a server's members, and the name is display text that plays no part in who
  // belongs.
  void conversation(const char* key, const QString& name, const char* type, const QList<const char*>& people) {
    channel(nullptr, nullptr, key, name, type, 0);
    for (const char* person : people) store_.recipients[channelId(key)] << userId(person);
  }

  // Username, display name and avatar are copied from the user record at this point, so later
  // changes to the user don't reach the message. For an unknown author the lookup yields an empty
  // object, and the author fields carry no value.
  void message(const char* channel, const char* key, const char* author, int minutesAgo, const QString& content,
               const Extra& extra = {}) {
    const QJsonObject user = store_.users.value(userId(author));
    QJsonArray reactions;
    for (const auto& [emoji, people] : extra.reactions) {
      QJsonArray ids;
      for (const char* person : people) ids.append(userId(person));
      // The count is taken from the id list, so the two can't disagree: a thumbs-up from alice and
      // carol is stored with count 2.
      reactions.append(QJsonObject{{"emoji", emoji}, {"count", ids.size()}, {"user_ids", ids}});
    }
    // The system flag wins over a reply target. So "w1" is stored as system, "w2", which answers
    // it, as reply, and a message with neither as defaultMsg.
    const char* type = extra.system ? "system" : extra.replyTo ? "reply" : "defaultMsg";
    // The reply id is computed from the key without looking the message up, so a wrong key raises
    // no error and leaves a reply to a message that doesn't exist.
    store_.addMessage({{"id", messageId(key)},
                       {"channel_id", channelId(channel)},
                       {"author_id", user.value("id")},
                       {"content", content},
                       {"type", QLatin1String(type)},
                       {"reply_to_id", extra.replyTo ? QJsonValue(messageId(extra.replyTo)) : QJsonValue::Null},
                       {"attachments", extra.attachments},
                       {"reactions", reactions},
                       {"pinned", extra.pinned},
                       {"edited_at", extra.editedMinutesAgo >= 0 ? QJsonValue(ago(extra.editedMinutesAgo))
                                                                 : QJsonValue(QJsonValue::Null)},
                       {"created_at", ago(minutesAgo)},
                       {"author_username", user.value("username")},
                       {"author_display_name", user.value("display_name")},
                       {"author_avatar_url", user.value("avatar_url")},
                       {"metadata", QJsonValue::Null}});
  }

 private:
  static QString channelId(const char* key) { return demoId(QStringLiteral("channel:") + QLatin1String(key)); }
  // The channel isn't part of the id, so message keys must be unique over all channels: "r1" is
  // taken by read-me, and random therefore starts at "rn1".
  static QString messageId(const char* key) { return demoId(QStringLiteral("message:") + QLatin1String(key)); }

  Store& store_;
  UploadStore& uploads_;
  QDateTime now_;
};

// Minutes in a day, the unit message times are given in. A smaller total is later: 2 * kDay - 20
// is 2860 minutes ago, 20 minutes after a message at 2 * kDay.
constexpr int kDay = 1440;

// Adds status, avatar and dates to the users. It has to run before any message is seeded, because
// an avatar set afterwards would be missing from the messages.
void seedUsers(Store& store, AuthService& auth, Seeder& seed) {
  struct Profile {
    const char* name;
    int status;
    const char* statusText;
    QColor avatarFrom, avatarTo;  // invalid: no avatar, initials are shown
  };
  // Matched with demoAccountList by index, and the name is not compared. Both lists must keep the
  // same order, and an account added there needs an entry here, or the loop reads past the end.
  const QList<Profile> profiles{
      {"alice", 1, "Shipping the new build", QColor(0xf4, 0x72, 0xb6), QColor(0x7c, 0x3a, 0xed)},
      {"bob", 1, nullptr, {}, {}},
      {"carol", 2, "On a coffee break", QColor(0x14, 0xb8, 0xa6), QColor(0x0e, 0x74, 0x90)},
      {"dave", 3, "Heads down until 3pm", {}, {}},
  };
  const QList<DevBackend::Account> accounts = demoAccountList();
  for (qsizetype i = 0; i < accounts.size(); ++i) {
    const auto& account = accounts[i];
    const Profile& profile = profiles[i];
    // The account comes first; the lines below add their fields to the user record with the same
    // id.
    auth.createAccount(account.email, account.username, account.password, account.displayName, account.id);
    // A reference, so the inserts change the stored record itself and not a copy.
    QJsonObject& user = store.users[account.id];
    user.insert("status", profile.status);
    user.insert("status_text", profile.statusText ? QJsonValue(QLatin1String(profile.statusText)) : QJsonValue::Null);
    // A default-constructed QColor is invalid, so bob and dave get no picture.
    if (profile.avatarFrom.isValid())
      user.insert("avatar_url", seed.image(account.username + ".png", 128, 128, profile.avatarFrom, profile.avatarTo));
    // Spreads the users out: last seen 5, 42, 79 and 116 minutes ago.
    user.insert("last_seen_at", seed.ago(5 + int(i) * 37));
    // Gives 90, 80, 70 and 60 days, so no account is younger than the oldest server, which was
    // created 60 days ago.
    user.insert("created_at", seed.ago((90 - int(i) * 10) * kDay));
  }
}

// Positions start again at 0 for each server's categories and for each category's channels. Server
// and category are passed separately and not compared, so the category named must be one created
// for that same server.
void seedStructure(Seeder& seed) {
  seed.server("hq", "Ostrim HQ", "alice", "ostrim-hq",
              seed.image("hq-icon.png", 96, 96, QColor(0x63, 0x66, 0xf1), QColor(0x22, 0xd3, 0xee)),
              {"alice", "bob", "carol", "dave"}, 60);
  seed.category("hq", "hq-info", "Information", 0);
  seed.channel("hq", "hq-info", "read-me", "read-me", "text", 0, "Start here");
  seed.channel("hq", "hq-info", "announcements", "announcements", "announcement", 1, "News from the team");
  seed.channel("hq", "hq-info", "welcome", "welcome", "text", 2);
  seed.category("hq", "hq-chat", "Chat", 1);
  seed.channel("hq", "hq-chat", "general", "general", "text", 0, "Anything goes");
  seed.channel("hq", "hq-chat", "random", "random", "text", 1);
  seed.channel("hq", "hq-chat", "ideas", "ideas", "forum", 2, "One thread per idea");
  seed.category("hq", "hq-voice", "Voice", 2);
  seed.channel("hq", "hq-voice", "lounge", "Lounge", "voice", 0);
  seed.channel("hq", "hq-voice", "standup", "Stand-up", "voice", 1);

  // Carol is left out here, and alice and dave are left out of the third server, so the accounts
  // see different server lists. Messages in a server's channels should come from its members only.
  seed.server("night", "Night Shift Gaming", "bob", "night-shift", QJsonValue::Null, {"bob", "alice", "dave"}, 40);
  seed.category("night", "night-lobby", "Lobby", 0);
  seed.channel("night", "night-lobby", "lfg", "looking-for-group", "text", 0);
  seed.channel("night", "night-lobby", "clips", "clips", "text", 1, "Highlights only");
  seed.category("night", "night-games", "Games", 1);
  seed.channel("night", "night-games", "cs2", "CS2 Squad", "game", 0);
  seed.channel("night", "night-games", "comms", "Match Comms", "voice", 1);

  seed.server("pixel", "Pixel Guild", "carol", "pixel-guild",
              seed.image("pixel-icon.png", 96, 96, QColor(0xf5, 0x9e, 0x0b), QColor(0xef, 0x44, 0x44)),
              {"carol", "bob"}, 20);
  seed.category("pixel", "pixel-studio", "Studio", 0);
  seed.channel("pixel", "pixel-studio", "showcase", "showcase", "announcement", 0);
  seed.channel("pixel", "pixel-studio", "critique", "critique", "forum", 1, "Be specific, be kind");
  seed.channel("pixel", "pixel-studio", "pixel-chat", "chat", "text", 2);

  // The text "alice, bob" is only the name; the participants are the list at the end.
  seed.conversation("dm-alice-bob", "alice, bob", "dm", {"alice", "bob"});
  seed.conversation("group-weekend", "Weekend trip", "groupDm", {"alice", "bob", "carol"});
}

void seedMessages(Seeder& seed) {
  using R = QList<std::pair<QString, QList<const char*>>>;
  // Prepared as bytes up front because the recorded size is taken from the content itself.
  const QByteArray notes =
      "Ostrim 1.12 release notes (draft)\n\n- Faster start-up\n- Reworked sign-in screens\n- Backend status dialog\n";
  const QByteArray log = QJsonDocument(QJsonObject{{"build", "1.11.4"},
                                                   {"crash", "null pointer in updater"},
                                                   {"frames", QJsonArray{"Updater::check", "Feed::parse"}}})
                             .toJson();

  // Within a channel the calls run from oldest to newest, and a reply comes after the message it
  // answers. Channels are named by key, so the "#random" in a text is plain text and links to
  // nothing here.
  seed.message("read-me", "r1", "alice", 30 * kDay, "Be kind, keep threads on topic, and use #random for everything else.",
               {.pinned = true});
  seed.message("announcements", "a1", "alice", 7 * kDay, "Welcome to Ostrim HQ! Read #read-me first.",
               {.reactions = R{{"👋", {"bob", "carol", "dave"}}}, .pinned = true});
  seed.message("announcements", "a2", "alice", 2 * kDay, "Testers wanted for 1.12 — reply here if you want in.");
  seed.message("announcements", "a3", "bob", 2 * kDay - 20, "I'm in.", {.replyTo = "a2"});
  // A system message still has an author, whose name and avatar are copied as for any other.
  seed.message("welcome", "w1", "dave", 4 * kDay, "dave joined the server.", {.system = true});
  seed.message("welcome", "w2", "alice", 4 * kDay - 3, "Welcome, Dave!", {.replyTo = "w1"});

  // Adding to a day count moves a message back: 3 * kDay + 30 is half an hour earlier than 3 *
  // kDay.
  seed.message("general", "g1", "bob", 3 * kDay + 30, "Morning all! Who's around today?");
  seed.message("general", "g2", "alice", 3 * kDay + 25, "Here. Pushing the new build to the testers after lunch.");
  seed.message("general", "g3", "carol", 3 * kDay + 20, "I'll look at the onboarding flow once it's out.",
               {.replyTo = "g2"});
  seed.message("general", "g4", "dave", 2 * kDay + 300, "Does anyone have the link to the design board?");
  seed.message("general", "g5", "carol", 2 * kDay + 295, "Here you go — the latest mockups.",
               {.replyTo = "g4",
                .attachments = {seed.imageAttachment("mockup.png", 800, 500, QColor(0x1e, 0x29, 0x3b),
                                                     QColor(0x63, 0x66, 0xf1))}});
  seed.message("general", "g6", "dave", 2 * kDay + 290, "Perfect, thanks!", {.reactions = R{{"👍", {"alice", "carol"}}}});
  seed.message("general", "g7", "alice", kDay + 120, "Reminder: stand-up moves to 10:30 tomorrow.", {.pinned = true});
  seed.message("general", "g8", "bob", kDay + 110, "Noted 👍");
  // Only the two required sizes are left out here, so the file is stored with null width and
  // height.
  seed.message("general", "g9", "bob", 600, "The release notes draft is in the file.",
               {.attachments = {seed.attachment("release-notes.txt", "text/plain", notes)}});
  // Posted 590 minutes ago and edited at 585, five minutes later. The edit number must be the
  // smaller of the two, or the edit would precede the message.
  seed.message("general", "g10", "alice", 590, "Looks good. Small typo in the second heading.",
               {.replyTo = "g9", .editedMinutesAgo = 585});
  // One person may appear under several emoji: bob is counted in both, giving 3 and 1.
  seed.message("general", "g11", "carol", 300, "Anyone up for lunch at the usual place?",
               {.reactions = R{{"🍜", {"alice", "bob", "dave"}}, {"🙋", {"bob"}}}});
  seed.message("general", "g12", "dave", 295, "Count me in");
  seed.message("general", "g13", "alice", 60, "Build 1.12 is live for testers 🎉",
               {.reactions = R{{"🎉", {"bob", "carol", "dave"}}, {"🚀", {"carol"}}}});
  // Tied to the direct conversation below, where bob mentions this log at 44 minutes, one minute
  // after posting it. Moving one of the two times means moving the other.
  seed.message("general", "g14", "bob", 45, "The installer works here. Attaching the crash log from the old one.",
               {.attachments = {seed.attachment("crash-log.json", "application/json", log)}});
  seed.message("general", "g15", "carol", 10, "The welcome screen looks great on the new build.", {.replyTo = "g13"});
  seed.message("general", "g16", "dave", 2,
               "A longer message to see how a bubble wraps: the new build starts noticeably faster on my old laptop, "
               "the sign-in screen remembers the e-mail address, and the status dialog finally shows which parts of "
               "the backend are switched off instead of a generic error.");

  seed.message("random", "rn1", "carol", kDay + 400, "Sunset from the office roof",
               {.attachments = {seed.imageAttachment("sunset.png", 640, 360, QColor(0xf9, 0x73, 0x16),
                                                     QColor(0x7c, 0x3a, 0xed))}});
  seed.message("random", "rn2", "bob", kDay + 390, "Wow", {.replyTo = "rn1", .reactions = R{{"😍", {"alice", "bob"}}}});
  seed.message("ideas", "i1", "dave", 5 * kDay, "Idea: a dark theme for the status page");
  seed.message("ideas", "i2", "alice", 5 * kDay - 60, "Already on the list!", {.replyTo = "i1"});

  seed.message("lfg", "l1", "bob", 200, "Anyone for a few rounds tonight?");
  seed.message("lfg", "l2", "dave", 190, "Yes! 9pm?", {.replyTo = "l1"});
  seed.message("lfg", "l3", "alice", 185, "I can join at 9:30");
  seed.message("lfg", "l4", "bob", 30, "Lobby is up, come to CS2 Squad", {.reactions = R{{"🔥", {"dave"}}}});
  seed.message("clips", "c1", "dave", kDay, "That clutch from last night",
               {.attachments = {seed.imageAttachment("clutch.png", 480, 270, QColor(0x0f, 0x17, 0x2a),
                                                     QColor(0x22, 0xc5, 0x5e))}});

  seed.message("showcase", "s1", "carol", 3 * kDay, "Portfolio update is live.", {.pinned = true});
  seed.message("critique", "k1", "carol", 2 * kDay, "Feedback wanted on the new icon set",
               {.attachments = {seed.imageAttachment("icons.png", 512, 512, QColor(0xfd, 0xe6, 0x8a),
                                                     QColor(0xf4, 0x3f, 0x5e))}});
  seed.message("critique", "k2", "bob", 2 * kDay - 45, "The stroke weight on the smaller ones feels heavy.",
               {.replyTo = "k1"});
  // Uses the key "pixel-chat"; the visible name "chat" would produce the id of a channel that
  // doesn't exist.
  seed.message("pixel-chat", "pc1", "bob", 120, "Coffee later?");
  seed.message("pixel-chat", "pc2", "carol", 115, "Sure.", {.replyTo = "pc1"});

  seed.message("dm-alice-bob", "d1", "bob", 50, "Got a minute to look at the crash?");
  seed.message("dm-alice-bob", "d2", "alice", 48, "Sure, send it over");
  seed.message("dm-alice-bob", "d3", "bob", 44, "It's the log I posted in #general");
  seed.message("dm-alice-bob", "d4", "alice", 20, "Found it — a null pointer in the updater.",
               {.reactions = R{{"🙏", {"bob"}}}});
  // Authors here are taken from the conversation's own three people; nothing in message() compares
  // an author with the recipients.
  seed.message("group-weekend", "gd1", "carol", 400, "Weekend trip: Saturday or Sunday?");
  seed.message("group-weekend", "gd2", "alice", 380, "Saturday works");
  seed.message("group-weekend", "gd3", "bob", 370, "Saturday 👍");
  seed.message("group-weekend", "gd4", "carol", 360, "Saturday it is!", {.replyTo = "gd2"});
}

}  // namespace

// The ids come from the same function that members, authors and reactions use, so those references
// resolve to these accounts. The order is tied to the profiles in seedUsers.
QList<DevBackend::Account> demoAccountList() {
  return {
      {userId("alice"), "alice@ostrim.dev", "alice", "ostrim-alice", "Alice Moreau"},
      {userId("bob"), "bob@ostrim.dev", "bob", "ostrim-bob", "Bob Tanaka"},
      {userId("carol"), "carol@ostrim.dev", "carol", "ostrim-carol", "Carol Jensen"},
      {userId("dave"), "dave@ostrim.dev", "dave", "ostrim-dave", "Dave Okafor"},
  };
}

// The Seeder lives only for this call. With the same moment passed in, the demo ids and times come
// out the same again.
void seedDemo(Store& store, AuthService& auth, UploadStore& uploads, const QDateTime& now) {
  Seeder seed(store, uploads, now);
  seedUsers(store, auth, seed);
  seedStructure(seed);
  seedMessages(seed);
}

}  // namespace ostrim::dev
