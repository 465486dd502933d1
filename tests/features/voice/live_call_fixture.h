#pragma once

#include <QSize>
#include <QTemporaryDir>

#include <memory>

#include "core/settings/prefs_controller.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/voice_room_factory.h"
#include "core/voice_room/voice_test_support.h"
#include "features/servers/servers_fixture.h"
#include "features/voice/voice_session_notifier.h"
#include "features/voice/voice_settings.h"
#include "shared/widgets/widget_test_support.h"
#include "tools/devbackend/dev_voice.h"

namespace ostrim::testing {

// A signed-in account in a server with the Lounge, whose calls go to the voice server the
// test runs, with Bo a member who can come in as the second participant. With `tones`, rooms
// run on the engine with that tone for a microphone and a recorder for a speaker; without,
// on the system's sound devices.
struct LiveCallFixture : ServersFixture {
    QTemporaryDir prefsDir;
    PreferenceStore prefsStore{prefsDir.filePath(QStringLiteral("prefs.json"))};
    QString serverId = servers().addServer(account.id, QStringLiteral("Home"));
    QString lounge = servers().addChannel(serverId, servers().addCategory(serverId, QStringLiteral("Voice")),
                                          QStringLiteral("Lounge"), QStringLiteral("voice"));
    test::ThemedWindow window;
    // The tone and the recorder of the rooms, when they run on the engine's own.
    std::shared_ptr<ToneBackend> audio;

    LiveCallFixture(const VoiceServer& server, QSize windowSize, std::shared_ptr<ToneBackend> tones = nullptr)
        : window(HalvoColors::dark(), windowSize), audio(tones)
    {
        PreferenceStore* store = &prefsStore;
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        if (tones) {
            c.overrideProvider(voice::voiceRoomFactoryProvider.ref(), [tones] {
                return std::make_unique<state::StateHolder<voice::VoiceRoomFactory>>([tones](auto&) {
                    return voice::VoiceRoomFactory([tones](const voice::RoomOptions& options) {
                        return voice::mediaStack()->createRoom(options, tones);
                    });
                });
            });
        }
        servers().addMember(serverId, other.id);
        backend.module<dev::VoiceModule>().configure(server.url, server.apiKey, server.apiSecret);
    }

    // Signs in and turns off what would take a steady test tone for noise.
    void start()
    {
        signIn();
        c.read(noiseSuppressionEnabledProvider.ref()).set(false);
        c.read(echoCancellationEnabledProvider.ref()).set(false);
        c.read(autoGainControlEnabledProvider.ref()).set(false);
    }

    VoiceSessionNotifier& session() { return c.read(voiceSessionProvider.ref()); }
    QString peerToken() const
    {
        return backend.module<dev::VoiceModule>().mintToken(other.id, QStringLiteral("Bo"), lounge);
    }
};

} // namespace ostrim::testing
