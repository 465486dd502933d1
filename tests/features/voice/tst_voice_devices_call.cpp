// A call over the system's own sound devices: PulseAudio inside the test's network
// namespace with two microphones (each carrying a tone) and two speakers, the local voice
// server and a second participant. Devices are picked in Voice & audio as a user picks them,
// before and during the call, and each pick is checked where the sound goes. Root only (as
// CI runs), else it skips.

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/prefs_controller.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/pulse_test_server.h"
#include "core/voice_room/voice_test_support.h"
#include "features/voice/live_call_fixture.h"
#include "features/voice/presentation/voice_devices_panel.h"
#include "features/voice/voice_session_notifier.h"
#include "features/voice/voice_settings.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/widget_test_support.h"
#include "tools/devbackend/dev_voice.h"
#include "tools/devbackend/dev_voice_state.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

constexpr int kWait = 60000; // ms; a bound on waiting for the call under any load, not a speed target
constexpr int kPeerTone = 440;

struct DeviceCallFixture : LiveCallFixture {
    explicit DeviceCallFixture(const VoiceServer& server) : LiveCallFixture(server, QSize(720, 520)) { start(); }
    void run(QCoro::Task<> task) { syncWait(std::move(task)); }
};

// Opens the select's list and takes the entry shown as `label`, with the keyboard.
bool choose(DesktopSelect<QString>* select, const QString& label)
{
    QTest::mouseClick(select, Qt::LeftButton);
    QMenu* menu = select->optionMenu();
    if (!menu) {
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->text() == label) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    qWarning() << "no entry" << label << "among" << [&] {
        QStringList labels;
        for (QAction* action : menu->actions()) {
            labels << action->text();
        }
        return labels;
    }();
    menu->close();
    return false;
}

bool hearsTone(const Measure& m, int hz)
{
    return std::abs(m.hz - hz) < 15 && m.rms > 0.05;
}

} // namespace

class VoiceDevicesCallTest : public QObject {
    Q_OBJECT
public:
    explicit VoiceDevicesCallTest(QString networkProblem) : _networkProblem(std::move(networkProblem)) {}

private:
    QString _networkProblem;
    std::unique_ptr<PulseServer> _pulse;
    std::unique_ptr<VoiceServer> _server;

private Q_SLOTS:
    void initTestCase()
    {
        OSTRIM_REQUIRE_LIVE_CALLS(_networkProblem);
        _pulse = std::make_unique<PulseServer>();
        const QString pulseProblem = _pulse->start();
        QVERIFY2(pulseProblem.isEmpty(), qPrintable(pulseProblem));
        _server = std::make_unique<VoiceServer>();
        QVERIFY(_server->start());
    }

    void devicesPickedBeforeAndDuringACall()
    {
        DeviceCallFixture f(*_server);
        auto* panel = f.window.add(new VoiceDevicesPanel(f.c));
        QVERIFY(f.window.show());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isLoading() && panel->microphoneSelect() && panel->speakerSelect(), kWait);
        QVERIFY2(!panel->error(), qPrintable(panel->error().value_or(QString())));

        // Chosen before the call: the call opens these.
        QVERIFY(choose(panel->microphoneSelect(), PulseServer::kMicA.label));
        QVERIFY(choose(panel->speakerSelect(), PulseServer::kSpeakerA.label));
        QCOMPARE(syncWait(f.session().join(f.lounge, QStringLiteral("Lounge"))),
                 VoiceSessionNotifier::JoinOutcome::joined);
        f.backend.module<dev::VoiceStateModule>().join(f.other.id, f.lounge);
        Peer bo(_server->url, f.peerToken(), kPeerTone);
        SinkRecorder desk(PulseServer::kSpeakerA.name);
        SinkRecorder headset(PulseServer::kSpeakerB.name);
        QTRY_VERIFY_WITH_TIMEOUT(hearsTone(bo.heardFrom(f.account.id), PulseServer::kToneA), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(hearsTone(desk.heard(), kPeerTone), kWait);
        QVERIFY(headset.heard().rms < 0.01);

        // Switched back and forth in the call: every switch is heard where it should be, and
        // the call lives on (a fault here shows as a crash some seconds after a switch).
        for (int round = 0; round < 3; ++round) {
            QVERIFY(choose(panel->microphoneSelect(), PulseServer::kMicB.label));
            QTRY_VERIFY_WITH_TIMEOUT(hearsTone(bo.heardFrom(f.account.id), PulseServer::kToneB), kWait);
            QVERIFY(choose(panel->speakerSelect(), PulseServer::kSpeakerB.label));
            QTRY_VERIFY_WITH_TIMEOUT(hearsTone(headset.heard(), kPeerTone) && desk.heard().rms < 0.01, kWait);

            QVERIFY(choose(panel->microphoneSelect(), PulseServer::kMicA.label));
            QTRY_VERIFY_WITH_TIMEOUT(hearsTone(bo.heardFrom(f.account.id), PulseServer::kToneA), kWait);
            QVERIFY(choose(panel->speakerSelect(), PulseServer::kSpeakerA.label));
            QTRY_VERIFY_WITH_TIMEOUT(hearsTone(desk.heard(), kPeerTone) && headset.heard().rms < 0.01, kWait);
        }
        // Both at once, as quickly as a user clicks through the lists.
        QVERIFY(choose(panel->microphoneSelect(), PulseServer::kMicB.label));
        QVERIFY(choose(panel->speakerSelect(), PulseServer::kSpeakerB.label));
        QVERIFY(choose(panel->microphoneSelect(), PulseServer::kMicA.label));
        QVERIFY(choose(panel->microphoneSelect(), PulseServer::kMicB.label));
        QTRY_VERIFY_WITH_TIMEOUT(hearsTone(bo.heardFrom(f.account.id), PulseServer::kToneB), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(hearsTone(headset.heard(), kPeerTone), kWait);
        QVERIFY(f.session().value().connected);

        syncWait(f.session().disconnect());
        QTRY_VERIFY_WITH_TIMEOUT(headset.heard().rms < 0.01, kWait);
    }

    // The microphone saved in Voice & audio has been unplugged: the call starts on the
    // system's default one, says which, and keeps the saved choice for its return.
    void aSavedMicrophoneThatIsGoneFallsBackToTheDefault()
    {
        DeviceCallFixture f(*_server);
        PulseServer::pactl({QStringLiteral("set-default-source"), PulseServer::kMicA.name});
        f.run(f.session().switchAudioInput(QStringLiteral("usb_mic")));
        QSignalSpy notices(&f.session(), &VoiceSessionNotifier::callNotice);
        QCOMPARE(syncWait(f.session().join(f.lounge, QStringLiteral("Lounge"))),
                 VoiceSessionNotifier::JoinOutcome::joined);
        Peer bo(_server->url, f.peerToken(), kPeerTone);
        QTRY_VERIFY_WITH_TIMEOUT(hearsTone(bo.heardFrom(f.account.id), PulseServer::kToneA), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, kWait);
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("Your microphone is not connected. Using %1 instead.").arg(PulseServer::kMicA.label));
        QCOMPARE(f.c.read(selectedInputDeviceProvider.ref()).value(), std::optional<QString>(QStringLiteral("usb_mic")));

        // Muted and back: still the default one, the call goes on.
        f.run(f.session().toggleMute());
        QTRY_VERIFY_WITH_TIMEOUT(bo.heardFrom(f.account.id).rms < 0.01, kWait);
        f.run(f.session().toggleMute());
        QTRY_VERIFY_WITH_TIMEOUT(hearsTone(bo.heardFrom(f.account.id), PulseServer::kToneA), kWait);
        QVERIFY(f.session().value().connected && !f.session().value().muted);
        syncWait(f.session().disconnect());
    }

    void aDevicePluggedInOrOutShowsWhileTheListsAreOpen()
    {
        DeviceCallFixture f(*_server);
        auto* panel = f.window.add(new VoiceDevicesPanel(f.c));
        QVERIFY(f.window.show());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isLoading() && panel->speakerSelect(), kWait);
        const auto speakers = [&] {
            QStringList labels;
            QTest::mouseClick(panel->speakerSelect(), Qt::LeftButton);
            if (QMenu* menu = panel->speakerSelect()->optionMenu()) {
                for (QAction* action : menu->actions()) {
                    labels << action->text();
                }
                menu->close();
            }
            return labels;
        };
        QVERIFY(!speakers().contains(QStringLiteral("USB-Headset")));
        const QByteArray module = PulseServer::pactl(
            {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=usb_headset"),
             QStringLiteral("sink_properties=device.description=USB-Headset")}).trimmed();
        QVERIFY(!module.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(speakers().contains(QStringLiteral("USB-Headset")), kWait);
        QVERIFY(speakers().contains(PulseServer::kSpeakerA.label));
        PulseServer::pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)});
        QTRY_VERIFY_WITH_TIMEOUT(!speakers().contains(QStringLiteral("USB-Headset")), kWait);
    }
};

OSTRIM_TEST_NETWORK_MAIN(QApplication, VoiceDevicesCallTest)

#include "tst_voice_devices_call.moc"
