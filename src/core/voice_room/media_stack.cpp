#include "core/voice_room/media_stack.h"


#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace ostrim::voice {

namespace {

MediaStack* g_stack = nullptr;
bool g_attempted = false;
QString g_why;

// Next to the executable first (an installed client), then where this build made it (the
// tests and the run command), unless the environment names a file.
QStringList candidates()
{
    const QString named = qEnvironmentVariable("OSTRIM_MEDIA_LIBRARY");
    if (!named.isEmpty()) {
        return {named};
    }
#if defined(Q_OS_WIN)
    const QString file = QStringLiteral("ostrim_media.dll");
#else
    const QString file = QStringLiteral("libostrim_media.so");
#endif
    QStringList paths;
    if (QCoreApplication::instance()) {
        paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') + file;
    }
#ifdef OSTRIM_MEDIA_BUILD_PATH
    paths << QStringLiteral(OSTRIM_MEDIA_BUILD_PATH);
#endif
    return paths;
}

// Stands in for a room when the media library is missing: joining says why.
class UnavailableRoom : public VoiceRoom {
public:
    explicit UnavailableRoom(QString why) : _why(std::move(why)) {}
    RoomConnectionState connectionState() const override { return RoomConnectionState::disconnected; }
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
        QStringList tried;
        for (const QString& path : candidates()) {
            if (!QFileInfo::exists(path)) {
                tried << path;
                continue;
            }
            QLibrary library(path);
            // Its code stays: rooms and players it made may outlive any one user of it.
            library.setLoadHints(QLibrary::PreventUnloadHint);
            const auto entry = reinterpret_cast<MediaStackEntry>(library.resolve(kMediaStackEntry));
            if (!entry) {
                tried << library.errorString();
                continue;
            }
            g_stack = entry();
            break;
        }
        if (!g_stack) {
            g_why = QStringLiteral("the media library could not be opened (%1)").arg(tried.join(QStringLiteral("; ")));
            qWarning().noquote() << "[Voice]" << g_why;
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
