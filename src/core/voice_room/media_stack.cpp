/*
 * Opens the media library on first use and keeps the one MediaStack it gives, or the reason there
 * is none. Room creation and the engine check both go through mediaStack(), so either may be the
 * call that opens the library. On failure the caller still gets a room, one that reports itself
 * disconnected and throws the stored reason when joined.
 */
#include "core/voice_room/media_stack.h"


#include <QDebug>

#include "core/logging/log_categories.h"
#include "core/startup/module_library.h"

namespace ostrim::voice {

namespace {

MediaStack* g_stack = nullptr;
// Set before the library is tried, so a failure is remembered too: later calls get the same null
// and the same g_why.
bool g_attempted = false;
QString g_why;

// Stands in for a room when the media library is missing: joining says why.
class UnavailableRoom : public VoiceRoom {
public:
    explicit UnavailableRoom(QString why) : _why(std::move(why)) {}
    RoomConnectionState connectionState() const override { return RoomConnectionState::disconnected; }
    // The co_return is never reached but makes this a coroutine, so the error surfaces where the
    // task is awaited and not from the call itself.
    QCoro::Task<> connect(QString, QString) override { throw VoiceRoomError(_why); co_return; }
    QCoro::Task<> disconnect() override { co_return; }
    void dispose() override {}
    LocalParticipant* localParticipant() override { return nullptr; }
    QList<RemoteParticipant> remoteParticipants() const override { return {}; }
    QStringList activeSpeakers() const override { return {}; }
    QCoro::Task<> selectAudioOutput(MediaDeviceInfo) override { throw VoiceRoomError(_why); co_return; }

private:
    QString _why;
};

} // namespace

std::unique_ptr<VoiceRoom> createSystemVoiceRoom(const RoomOptions& options)
{
    QString why;
    if (MediaStack* stack = mediaStack(&why)) {
        return stack->createRoom(options);
    }
    return std::make_unique<UnavailableRoom>(QStringLiteral("Voice is unavailable: ") + why);
}

MediaStack* mediaStack(QString* why)
{
    if (!g_attempted) {
        g_attempted = true;
#ifdef OSTRIM_MEDIA_BUILD_PATH
        const QString buildPath = QStringLiteral(OSTRIM_MEDIA_BUILD_PATH);
#else
        const QString buildPath;
#endif
        QString tried;
        if (const auto entry = reinterpret_cast<MediaStackEntry>(
                openModuleEntry("ostrim_media", "OSTRIM_MEDIA_LIBRARY", buildPath, kMediaStackEntry, &tried))) {
            g_stack = entry();
        }
        // Covers both a missing entry point and an entry that returned null.
        if (!g_stack) {
            g_why = QStringLiteral("the media library could not be opened (%1)").arg(tried);
            qCWarning(lcVoice).noquote() << "[Voice]" << g_why;
        }
    }
    if (!g_stack && why) {
        *why = g_why;
    }
    return g_stack;
}

bool mediaStackLoaded() { return g_stack != nullptr; }

QString voiceEngineProblem()
{
    QString why;
    if (MediaStack* stack = mediaStack(&why)) {
        return stack->engineProblem();
    }
    return QStringLiteral("Voice is unavailable: ") + why;
}

} // namespace ostrim::voice
