// The messaging views in the gallery: a channel and a direct conversation over the demo
// session, the composer with its suggestions, the emoji picker, and a list of fixed messages
// in every state a row can be in.
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

#include "core/state/state.h"
#include "features/messages/presentation/dm_screen.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/messages/presentation/emoji_picker.h"
#include "features/messages/presentation/message_input.h"
#include "features/messages/presentation/message_list_view.h"
#include "gallery_section.h"
#include "servers_demo.h"
#include "tools/devbackend/demo_seed.h"

namespace ostrim::gallery {

namespace {

// Fixes the size and hands the same widget back, so a section can build, size and return it in one
// expression.
QWidget* sized(QWidget* w, int width, int height)
{
    w->setFixedSize(width, height);
    return w;
}

// Counts back from the clock at the moment of the call. The 60LL makes the product 64-bit: 60 * 26
// = 1560 minutes becomes -93600 seconds, which is 26 hours ago.
DateTime minutesAgo(int minutes)
{
    return DateTime::fromQDateTime(QDateTime::currentDateTime().addSecs(-60LL * minutes));
}

} // namespace

// Writes the messages oldest first, so the conversation reads downwards here, and returns them
// newest first, the order in which the Message states section passes them to setMessages. The ids
// are fixed but the times are counted from now, so the messages keep the same ages whenever the
// gallery is opened.
QList<Message> galleryMessageStates()
{
    const QString alice = dev::demoId(QStringLiteral("user:alice"));
    const QString bob = dev::demoId(QStringLiteral("user:bob"));
    // Fills in the author and the channel; id, content and time are left to the caller. The
    // channel id is the one the Message states section gives its MessageListView, so change both
    // together.
    auto by = [](const QString& id, const QString& name, const QString& user) {
        Message m;
        m.authorId = id;
        m.authorDisplayName = name;
        m.authorUsername = user;
        m.channelId = QStringLiteral("gallery");
        return m;
    };
    QList<Message> oldestFirst;
    Message first = by(bob, QStringLiteral("Bob Tanaka"), QStringLiteral("bob"));
    first.id = QStringLiteral("g1");
    first.content = QStringLiteral("Release checklist:\n\n1. Tag the build\n2. Upload the installer\n\n"
                                   "> Never ship on a Friday.\n\nRun `scripts/test.sh` first,\nthen build the installer:\n\n```\nscripts/test.sh\n"
                                   "OSTRIM_JOBS=4 OSTRIM_BUILD_DIR=$PWD/build-run OSTRIM_BUILD_TYPE=RelWithDebInfo scripts/build.sh "
                                   "-DOSTRIM_BUILD_TESTS=OFF\n```");
    first.createdAt = minutesAgo(60 * 26);
    first.editedAt = minutesAgo(60 * 25);
    first.reactions = {{QStringLiteral("👍"), 2, false, {alice, bob}}, {QStringLiteral("🚀"), 1, false, {bob}}};
    oldestFirst << first;

    Message grouped = by(bob, QStringLiteral("Bob Tanaka"), QStringLiteral("bob"));
    grouped.id = QStringLiteral("g2");
    grouped.content = QStringLiteral("And the notes are attached. Sizes:\n\n| Installer | Size |\n|---|--:|\n| Linux | 18 MB |\n| Windows | 21 MB |");
    // 60 * 26 - 1 = 1559 minutes ago: one minute after the first message and by the same author,
    // so the two can be drawn as one group.
    grouped.createdAt = minutesAgo(60 * 26 - 1);
    grouped.editedAt = minutesAgo(60 * 25);
    // The address is on the local machine, so opening the attachment from the gallery asks no
    // outside server for it.
    grouped.attachments = {{QStringLiteral("a1"), QStringLiteral("release-notes.txt"), QStringLiteral("text/plain"), 18432,
                            QStringLiteral("http://127.0.0.1:1/notes.txt"), std::nullopt, std::nullopt}};
    oldestFirst << grouped;

    Message reply = by(alice, QStringLiteral("Alice Moreau"), QStringLiteral("alice"));
    reply.id = QStringLiteral("g3");
    reply.type = MessageType::reply;
    reply.content = QStringLiteral("Looks good — see https://example.com/release for the page.");
    reply.createdAt = minutesAgo(30);
    // Copies the first message as it stands here, so it has to be complete by now: a later change
    // to first would not reach the reply. replyToId is set from the same message to keep the two
    // in step.
    reply.replyTo = std::make_shared<const Message>(first);
    reply.replyToId = first.id;
    oldestFirst << reply;

    Message sending = by(alice, QStringLiteral("Alice Moreau"), QStringLiteral("alice"));
    // The id is the nonce with a prefix: n1 gives optimistic_n1. The failed message below keeps
    // the same pairing with n2.
    sending.id = QStringLiteral("optimistic_n1");
    sending.nonce = QStringLiteral("n1");
    sending.content = QStringLiteral("On its way…");
    sending.createdAt = minutesAgo(2);
    sending.isSending = true;
    oldestFirst << sending;

    // Starts as a copy of the sending message and so takes over its author and channel. Whatever
    // must differ is set again below; without clearing isSending the row would be sending and
    // failed at once.
    Message failed = sending;
    failed.id = QStringLiteral("optimistic_n2");
    failed.nonce = QStringLiteral("n2");
    failed.content = QStringLiteral("This one did not make it.");
    failed.isSending = false;
    failed.isFailed = true;
    failed.createdAt = minutesAgo(1);
    oldestFirst << failed;

    // Built without the helper, so the display name and username keep their default values and the
    // row has just an author id to go by.
    Message unknown;
    unknown.id = QStringLiteral("g6");
    unknown.channelId = QStringLiteral("gallery");
    unknown.authorId = QStringLiteral("someone");
    unknown.content = QStringLiteral("A message from nobody we know.");
    unknown.createdAt = minutesAgo(0);
    oldestFirst << unknown;

    // Reads the list backwards through its reverse iterators: g1, g2, g3, optimistic_n1,
    // optimistic_n2, g6 comes out with g6 first and g1 last.
    QList<Message> newestFirst(oldestFirst.crbegin(), oldestFirst.crend());
    return newestFirst;
}

// Making this list starts nothing. The demo session is reached inside the lambdas, so it is
// created when a section is first built.
QList<GallerySection> messagesSections()
{
    return {
        {QStringLiteral("Channel screen"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             return sized(new ChannelScreen(*demo.container, demo.channelId("general")), 620, 720);
         }},
        {QStringLiteral("Message states"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* list = new MessageListView(*demo.container, QStringLiteral("gallery"));
             detail::RowSettings settings;
             // The same id as the author of g3 and of the sending and failed messages, so those
             // rows belong to the list's own user and the other three to someone else.
             settings.userId = dev::demoId(QStringLiteral("user:alice"));
             list->setSettings(settings);
             list->setMessages(galleryMessageStates());
             return sized(list, 620, 620);
         }},
        {QStringLiteral("Direct-message screen"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             return sized(new DmScreen(*demo.container, demo.channelId("dm-alice-bob")), 620, 420);
         }},
        {QStringLiteral("Composer"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* input = new MessageInput(*demo.container, demo.channelId("random"), [] {});
             return sized(input, 600, 300);
         }},
        {QStringLiteral("Emoji picker"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             // The callback drops the string it is given, so picking an emoji changes nothing else
             // in the gallery.
             return new EmojiPicker(*demo.container, [](const QString&) {});
         }},
    };
}

} // namespace ostrim::gallery
