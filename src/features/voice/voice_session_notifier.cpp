#include "features/voice/voice_session_notifier.h"

#include <QJsonObject>
#include <QPointer>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/voice/voice_levels.h"

namespace ostrim {

namespace {
// Kept out of co_await expressions: GCC 12 miscompiles string literals inside them.
const QString voiceStatePath = QStringLiteral("/voice/state");
const QString voiceLeavePath = QStringLiteral("/voice/leave");
} // namespace

void VoiceSessionNotifier::build() { set(VoiceSession{}); }

QCoro::Task<> VoiceSessionNotifier::toggleMute()
{
    if (!_hasRoom()) {
        co_return;
    }
}

QCoro::Task<> VoiceSessionNotifier::toggleDeafen()
{
    QPointer<VoiceSessionNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    const VoiceSession before = value();
    const bool newDeafened = !before.deafened;
    VoiceSession next = before;
    next.deafened = newDeafened;
    // Deafening silences the own microphone too; undeafening always ends unmuted.
    if (newDeafened && !before.muted) {
        next.muted = true;
    } else if (!newDeafened && before.muted) {
        next.muted = false;
    }
    set(next);
    try {
        const QJsonObject body{{QStringLiteral("deafened"), newDeafened}, {QStringLiteral("muted"), next.muted}};
        co_await api->patch(voiceStatePath, body);
    } catch (...) {
        if (self) {
            VoiceSession restored = self->value();
            restored.deafened = before.deafened;
            restored.muted = before.muted;
            self->set(restored);
        }
    }
}

QCoro::Task<> VoiceSessionNotifier::disconnect()
{
    QPointer<VoiceSessionNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    try {
        co_await api->post(voiceLeavePath);
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    self->read(voiceAudioLevelProvider.ref()).set(0.0);
    self->read(activeSpeakersProvider.ref()).set({});
    self->set(VoiceSession{});
}

} // namespace ostrim
