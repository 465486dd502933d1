/*
 * Drives a notification sound service over a real preference file and checks which sound it last
 * chose. Each data row writes up to two toggles to its own store, makes that store the shared
 * instance, and only then reads the service from a fresh container. Afterwards both toggles are
 * flipped through their providers, and the same service must follow on its next sound. A separate
 * test opens the built-in WAV files.
 */
#include <QTest>

#include <QFile>
#include <QTemporaryDir>

#include "core/settings/preference_store.h"
#include "core/settings/sound_prefs_provider.h"
#include "core/state/container.h"
#include "features/voice/notification_sound_service.h"

using namespace ostrim;

// Which sound plays under which stored toggle, and that the three sounds ship with the client.
class NotificationSoundsTest : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private Q_SLOTS:
    void soundsAreBuiltIn()
    {
        NotificationSoundService service([](const char*) { return true; });
        for (const char* name : {"notification", "voice_join", "voice_leave"}) {
            QFile file(QStringLiteral(":/sounds/%1.wav").arg(QLatin1String(name)));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            // A WAV file starts with the bytes RIFF, so a resource that opens but holds something
            // else still fails.
            QCOMPARE(file.read(4), QByteArray("RIFF"));
        }
    }

    void togglesDecide_data()
    {
        QTest::addColumn<QVariant>("notificationSounds");
        QTest::addColumn<QVariant>("voiceSounds");
        QTest::addColumn<bool>("notificationPlays");
        QTest::addColumn<bool>("voicePlays");
        // An invalid QVariant leaves the key unwritten, and a missing toggle counts as on.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << true << true;
        QTest::newRow("notification sounds off") << QVariant(false) << QVariant() << false << true;
        QTest::newRow("voice sounds off") << QVariant() << QVariant(false) << true << false;
        QTest::newRow("both on") << QVariant(true) << QVariant(true) << true << true;
        QTest::newRow("a value of another type counts as on") << QVariant(QStringLiteral("no")) << QVariant() << true << true;
    }
    void togglesDecide()
    {
        QFETCH(QVariant, notificationSounds);
        QFETCH(QVariant, voiceSounds);
        QFETCH(bool, notificationPlays);
        QFETCH(bool, voicePlays);
        // The row's tag names the file, so a toggle stored by one row can't reach the next through
        // the shared directory.
        PreferenceStore store(_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".json"));
        auto put = [&store](const char* key, const QVariant& v) {
            if (v.typeId() == QMetaType::Bool) {
                store.set(QLatin1String(key), v.toBool());
            } else if (v.isValid()) {
                // The text "no" is stored as a string, not turned into a bool, which is what the
                // last row needs.
                store.set(QLatin1String(key), v.toString());
            }
        };
        put("notification_sounds", notificationSounds);
        put("voice_sounds", voiceSounds);
        PreferenceStore::setInstance(&store);
        {
            // The inner block ends the container's life before the store instance is cleared
            // below.
            state::Container container;
            NotificationSoundService& service = *container.read(notificationSoundServiceProvider.ref()).value();
            service.playNotification();
            service.playVoiceJoin();
            QCOMPARE(service.lastNotificationSound().isEmpty(), !notificationPlays);
            QCOMPARE(service.lastVoiceSound().isEmpty(), !voicePlays);
            if (voicePlays) {
                QCOMPARE(service.lastVoiceSound(), QStringLiteral("qrc:/sounds/voice_join.wav"));
                service.playVoiceLeave();
                QCOMPARE(service.lastVoiceSound(), QStringLiteral("qrc:/sounds/voice_leave.wav"));
            }
            // A voice sound never takes the notification player.
            if (notificationPlays) {
                QCOMPARE(service.lastNotificationSound(), QStringLiteral("qrc:/sounds/notification.wav"));
            }
            // The settings' toggle, switched, decides the next sound.
            container.read(notificationSoundsProvider.ref()).set(!notificationPlays);
            container.read(voiceSoundsProvider.ref()).set(!voicePlays);
            const QStringList voiceBefore = service.voiceSounds();
            service.playNotification();
            service.playVoiceLeave();
            // (The notification player tells only its last sound: a sound turned on shows.)
            if (!notificationPlays) {
                QCOMPARE(service.lastNotificationSound(), QStringLiteral("qrc:/sounds/notification.wav"));
            }
            // The list grows only if voice was off at first: the flip turned it on, so the leave
            // sound adds one entry. If voice was on, it is now off and the length stays.
            QCOMPARE(service.voiceSounds().size(), voiceBefore.size() + (voicePlays ? 0 : 1));
        }
        PreferenceStore::setInstance(nullptr);
    }
};

QTEST_MAIN(NotificationSoundsTest)
#include "tst_notification_sounds.moc"
