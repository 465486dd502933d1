#include <QTest>

#include "core/router/dialog_host.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channels_notifier.h"
#include "features/servers/selected_server.h"
#include "features/messages/message_holders.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/messages/presentation/emoji_picker.h"
#include "features/messages/presentation/message_input.h"
#include "features/messages/presentation/message_list_view.h"
#include "gallery.h"
#include "gallery_grab.h"
#include "servers_demo.h"
#include "tools/devbackend/dev_backend.h"
#include "core/a11y_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

// The messaging sections over the demo session, grabbed to PNG files in both themes once the
// channel's messages and pictures are in: a failed send, someone typing, the composer with its
// command suggestions and the emoji picker.
class MessagesGalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        _gallery = std::make_unique<Gallery>(messagesSections());
        _gallery->resize(2200, 2600);
        _gallery->show();
        QVERIFY(QTest::qWaitForWindowExposed(_gallery.get()));
        ServersDemo& demo = ServersDemo::instance();
        QTRY_VERIFY_WITH_TIMEOUT(demo.ready(), 15000);
        auto& hq = demo.container->read(channelsProvider(demo.serverId("hq")));
        QTRY_VERIFY_WITH_TIMEOUT(hq.state().isData() && !hq.valueOrNull()->isEmpty(), 15000);
        // What the channel pane would have put in the cache.
        QList<Channel> channels;
        for (const ChannelCategory& category : *demo.container->read(channelsProvider(demo.serverId("hq"))).valueOrNull()) {
            channels += category.channels;
        }
        auto& cache = demo.container->read(channelCacheProvider.ref());
        cache.set(cache.value().merged(channels));
        demo.container->read(selectedServerIdProvider.ref()).set(demo.serverId("hq"));
        MessagesNotifier& general = demo.container->read(messagesProvider(demo.channelId("general")));
        QTRY_VERIFY_WITH_TIMEOUT(general.state().isData() && !general.valueOrNull()->isEmpty(), 15000);
        // A send the backend refuses stays in the list, failed.
        dev::Injection refuse;
        refuse.method = QStringLiteral("POST");
        refuse.pathContains = QStringLiteral("/messages");
        demo.backend->inject(refuse);
        general.sendMessage(QStringLiteral("This one could not be sent."));
        QTRY_VERIFY_WITH_TIMEOUT(general.valueOrNull() && general.valueOrNull()->first().isFailed, 10000);
        demo.container->read(typingUsersProvider(demo.channelId("general"))).set({QStringLiteral("bob")});
        for (bool light : {false, true}) {
            // Wide enough for the members pane beside the messages, as on a desktop window.
            part<ChannelScreen>(light, "Channel screen")->setFixedSize(980, 720);
            auto* input = part<MessageInput>(light, "Composer");
            QTest::keyClicks(input->field(), QStringLiteral("/"));
        }
        QVERIFY(test::picturesIn());
    }
    void cleanupTestCase() { _gallery.reset(); }

    void grabSections()
    {
        for (const QString& title :
             {"Channel screen", "Message states", "Direct-message screen", "Composer", "Emoji picker"}) {
            for (bool light : {false, true}) {
                OSTRIM_VERIFY_NAMED(_gallery->section(light, title));
                OSTRIM_VERIFY_GRAB(grabSection(title, light));
            }
        }
    }

    void grabEmojiCategory()
    {
        for (bool light : {false, true}) {
            auto* picker = part<EmojiPicker>(light, "Emoji picker");
            QVERIFY(picker);
            picker->setCategory(1);
            picker->setTone(3);
            OSTRIM_VERIFY_GRAB(grabSection("Emoji picker", light, "-smileys"));
        }
    }

private:
    // The section's view of type W: the section itself or a view inside it.
    template <class W>
    W* part(bool light, const char* title)
    {
        QWidget* section = _gallery->section(light, QLatin1String(title));
        if (auto* w = qobject_cast<W*>(section)) {
            return w;
        }
        return section->findChild<W*>();
    }

    QString grabSection(const QString& title, bool light, const QString& suffix = {})
    {
        const QString name = title.toLower().replace(' ', '-');
        const QString file = QStringLiteral("messages-%1%2-%3.png").arg(name, suffix, light ? "light" : "dark");
        return test::grabSection(*_gallery, light, title, file, 50);
    }

    std::unique_ptr<Gallery> _gallery;
};

QTEST_MAIN(MessagesGalleryTest)
#include "tst_messages_gallery.moc"
