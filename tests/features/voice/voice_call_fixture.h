/*
 * Builds a signed-in voice test world, then gives tests handles for starting a call and checking
 * its effects. Construction seeds the server, its channels and the room script, points the
 * backend's voice module at a URL, and signs in last. A test usually calls joined() first, since
 * gainOf() needs a live room. What the client sent is read back from the backend's request log.
 */
#pragma once

#include <QTemporaryDir>
#include <QTest>

#include "core/settings/prefs_controller.h"

#include "core/storage/sync_wait.h"
#include "features/servers/servers_fixture.h"
#include "features/voice/scripted_room.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_session_notifier.h"
#include "features/voice/voice_settings.h"
#include "tools/devbackend/dev_voice.h"
#include "tools/devbackend/dev_voice_state.h"

namespace ostrim::testing {

// A signed-in account in a server with two voice channels, the backend handing out tokens
// for a voice server at kVoiceUrl, and every room a scripted one.
struct VoiceCallFixture : ServersFixture {
    static inline const QString kVoiceUrl = QStringLiteral("wss://voice.test/rtc");
    QTemporaryDir prefsDir;
    PreferenceStore prefsStore{prefsDir.filePath(QStringLiteral("prefs.json"))};
    // Members initialise in declaration order: the category needs serverId, and both channels need
    // voiceCategory, so these lines can't be reordered.
    QString serverId = servers().addServer(account.id, QStringLiteral("Home"));
    QString voiceCategory = servers().addCategory(serverId, QStringLiteral("Voice"));
    QString lounge = servers().addChannel(serverId, voiceCategory, QStringLiteral("Lounge"), QStringLiteral("voice"));
    QString studio = servers().addChannel(serverId, voiceCategory, QStringLiteral("Studio"), QStringLiteral("voice"));
    std::shared_ptr<RoomScript> script = useScriptedRooms(c, account.id);

    explicit VoiceCallFixture(const QString& voiceUrl = kVoiceUrl)
    {
        PreferenceStore* store = &prefsStore;
        // Replaced before signIn(), so preferences come from the temporary directory's file once
        // the session starts.
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        servers().addMember(serverId, other.id);
        backend.module<dev::VoiceModule>().configure(voiceUrl, QStringLiteral("key"), QStringLiteral("secret"));
        signIn();
    }

    dev::VoiceStateModule& voiceState() { return backend.module<dev::VoiceStateModule>(); }
    VoiceSessionNotifier& session() { return c.read(voiceSessionProvider.ref()); }
    const VoiceSession& state() { return session().value(); }
    // The cast is unchecked and holds only while useScriptedRooms() supplies the rooms. A null
    // room stays null.
    ScriptedRoom* room() { return static_cast<ScriptedRoom*>(session().room()); }

    // Joins the lounge and returns its room.
    ScriptedRoom& joined(const QString& channel = {})
    {
        const QString id = channel.isEmpty() ? lounge : channel;
        if (syncWait(session().join(id, QStringLiteral("Lounge"))) != VoiceSessionNotifier::JoinOutcome::joined ||
            !room()) {
            // qFatal ends the process, so the dereference below never meets a null room.
            qFatal("the join did not end in a call");
        }
        return *room();
    }
    // Runs a command to its end; the ones that only report through logs swallow their failures.
    void run(QCoro::Task<> task) { syncWait(std::move(task)); }
    // Call it before the command whose patch should fail.
    void failNextPatch(int status = 500, const QByteArray& body = R"({"error":"Injected failure"})")
    {
        backend.inject({QStringLiteral("PATCH"), QStringLiteral("/voice/state"), 1, status, body});
    }
    QList<QJsonObject> patches() const
    {
        QList<QJsonObject> bodies;
        for (const auto& r : backend.requests()) {
            if (r.method == QLatin1String("PATCH") && r.path.endsWith(QLatin1String("/voice/state"))) {
                // A body that is not an object still adds an empty entry, so the list's size
                // counts the requests.
                bodies << r.body.toObject();
            }
        }
        return bodies;
    }
    int posts(const QString& path) const { return backend.count("POST", path); }
    double gainOf(const QString& who) { return room()->remoteAudio(who)->volume(); }
    // Given back: disposed, and perhaps deleted already.
    static bool givenBack(const QPointer<ScriptedRoom>& room) { return !room || room->disposed; }
};

} // namespace ostrim::testing
