/*
 * Keeps a room, its local participant and its tracks in memory, all steered by one shared
 * RoomScript. Operations that go through step() log a line, suspend and may throw, and what they
 * change on success comes after that. A test can also change the room directly, by adding or
 * removing remote participants or setting the speakers. A room can be destroyed while one of its
 * operations is suspended, so those that go on to change it hold it by QPointer and check that
 * before touching it.
 */
#pragma once

// A voice room that plays a script instead of a call: every operation is logged, takes one
// turn of the event loop (as a real room's calls do), and fails when the test asked it to.
// The tests and the gallery hand it out through voiceRoomFactoryProvider.

#include <memory>

#include <QHash>
#include <QSet>
#include <QImage>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include "core/state/state.h"
#include "core/voice_room/voice_room_factory.h"
#include "features/voice/voice_session_notifier.h"

namespace ostrim::testing {

using namespace std::chrono_literals;

// What every room handed out shares: the log, the failures still to come and the rooms.
struct RoomScript {
    QStringList calls;
    // The next call of this name fails with this text (once per entry).
    QHash<QString, QStringList> failures;
    // The factory's caller owns each room. An entry turns null when its room is destroyed but
    // keeps its place, so check it before use.
    QList<QPointer<class ScriptedRoom>> rooms;
    // Appended together with rooms, so the entry at an index belongs to the room at the same
    // index.
    QList<voice::RoomOptions> options;

    void failNext(const QString& call, const QString& text = QStringLiteral("scripted failure"))
    {
        // Texts queue up per name and are used in order. The key must be the first word of the log
        // line alone: "microphone" matches, "microphone on" does not. All rooms of the script
        // share the queue, so the next one to make the call gets the failure.
        failures[call].append(text);
    }
    // Counts the calls whose log line starts with `prefix`.
    int count(const QString& prefix) const
    {
        // "microphone" counts switching on and off alike; "microphone on" also takes in lines with
        // a device after it.
        return int(std::count_if(calls.cbegin(), calls.cend(), [&](const QString& c) { return c.startsWith(prefix); }));
    }
    // Calls of these names wait until released.
    QSet<QString> held;

    // Logs the call and, one event-loop turn later (or once released), throws when a
    // failure is queued for it.
    QCoro::Task<> step(QString line)
    {
        // "microphone on default" gives "microphone", the key for both held and failures.
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        // Logged before the first suspension, so a held or failing call shows up in the log as
        // well.
        calls.append(line);
        co_await QCoro::sleepFor(0ms);
        while (held.contains(name)) {
            co_await QCoro::sleepFor(1ms);
        }
        // Looked up only after the waits, because a test may queue a failure while the call is
        // held, and a change to the hash would spoil an iterator taken earlier. Taking the text
        // off the list lets a later call succeed once the queue is empty.
        auto it = failures.find(name);
        if (it != failures.end() && !it->isEmpty()) {
            const QString text = it->takeFirst();
            throw voice::VoiceRoomError(text);
        }
    }
};

// Records the playback switch and the volume set on it, with no sound behind them, so that a test
// can read them back.
class ScriptedRemoteAudio : public voice::RemoteAudioTrack {
public:
    explicit ScriptedRemoteAudio(QString sid) : _sid(std::move(sid)) {}
    QString sid() const override { return _sid; }
    voice::TrackKind kind() const override { return voice::TrackKind::audio; }
    voice::TrackSource source() const override { return voice::TrackSource::microphone; }
    bool isRemote() const override { return true; }
    void setPlaybackEnabled(bool enabled) override { _enabled = enabled; }
    bool isPlaybackEnabled() const override { return _enabled; }
    void setVolume(double volume) override { _volume = volume; }
    double volume() const override { return _volume; }

private:
    QString _sid;
    bool _enabled = true;
    double _volume = 1.0;
};

class ScriptedMicrophone : public voice::LocalAudioTrack {
public:
    // Set by the test; senderAudioLevel() returns it without suspending, so a poll sees the value
    // of that moment, which may be none.
    std::optional<double> level;
    QString sid() const override { return QStringLiteral("mic"); }
    voice::TrackKind kind() const override { return voice::TrackKind::audio; }
    voice::TrackSource source() const override { return voice::TrackSource::microphone; }
    bool isRemote() const override { return false; }
    QCoro::Task<std::optional<double>> senderAudioLevel() override
    {
        const std::optional<double> now = level;
        co_return now;
    }
};

// Serves as a local share or, with `remote` set, reports itself as another participant's. stop()
// and release() only set flags for the test to look at.
class ScriptedVideo : public voice::LocalVideoTrack {
public:
    explicit ScriptedVideo(QImage frame, bool remote = false) : _frame(std::move(frame)), _remote(remote) {}
    QString sid() const override { return QStringLiteral("video"); }
    voice::TrackKind kind() const override { return voice::TrackKind::video; }
    voice::TrackSource source() const override { return voice::TrackSource::screenShare; }
    bool isRemote() const override { return _remote; }
    QImage latestFrame() const override { return _frame; }
    void setFrame(QImage frame)
    {
        // Stored before the signal, so a slot that asks for latestFrame() gets the new picture.
        _frame = std::move(frame);
        Q_EMIT frameReceived();
    }
    QCoro::Task<> stop() override
    {
        stopped = true;
        co_return;
    }
    void release() override { released = true; }
    bool stopped = false;
    bool released = false;

private:
    QImage _frame;
    bool _remote;
};

class ScriptedRoom : public voice::VoiceRoom {
public:
    // Holds nothing but a reference to the room it is a member of, so it lives as long as that
    // room and reads the room's fields directly.
    class Local : public voice::LocalParticipant {
    public:
        explicit Local(ScriptedRoom& room) : _room(room) {}
        QString identity() const override { return _room.identity; }
        QList<voice::TrackPublication> audioTrackPublications() const override
        {
            // Empty means the microphone was never switched, and there is no publication. After
            // that the publication stays, and its fourth field is the opposite of the switch: off
            // gives true, on gives false.
            if (!_room.microphoneEnabled) {
                return {};
            }
            return {{QStringLiteral("mic"), voice::TrackKind::audio, voice::TrackSource::microphone,
                     !*_room.microphoneEnabled, _room.microphone}};
        }
        std::optional<voice::TrackPublication> screenSharePublication() const override
        {
            if (!_room.share) {
                return std::nullopt;
            }
            return voice::TrackPublication{QStringLiteral("share"), voice::TrackKind::video,
                                           voice::TrackSource::screenShare, false, _room.share};
        }
        QCoro::Task<> setMicrophoneEnabled(bool enabled, std::optional<voice::AudioCaptureOptions> options) override
        {
            // Taken before the suspension: if the room is destroyed while step() waits, `this` and
            // _room dangle. The copied script pointer keeps alive the object step() itself runs
            // on.
            QPointer<ScriptedRoom> room(&_room);
            auto script = _room.script;
            // Without options this logs "microphone on"; with options that name no device it logs
            // "microphone on default".
            co_await script->step(QStringLiteral("microphone %1%2")
                                      .arg(enabled ? "on" : "off")
                                      .arg(options ? QStringLiteral(" ") + options->deviceId.value_or("default")
                                                   : QString()));
            if (room) {
                room->microphoneEnabled = enabled;
                // A call without options keeps the earlier ones, so switching off and on does not
                // lose the device.
                if (options) {
                    room->microphoneOptions = options;
                }
                Q_EMIT room->changed();
            }
        }
        QCoro::Task<> disableScreenShare() override
        {
            QPointer<ScriptedRoom> room(&_room);
            auto script = _room.script;
            co_await script->step(QStringLiteral("unshare"));
            if (room) {
                // Only drops the room's pointer. Neither stop() nor release() is called, so those
                // flags show what the calling code did.
                room->share.reset();
                Q_EMIT room->changed();
            }
        }
        QCoro::Task<std::shared_ptr<voice::LocalVideoTrack>> createScreenShareTrack(
            voice::ScreenShareCaptureOptions options) override
        {
            auto script = _room.script;
            // A capture of 1280 by 720 at 15 frames with no source is logged as "capture none
            // 1280x720@15".
            co_await script->step(QStringLiteral("capture %1 %2x%3@%4")
                                      .arg(options.sourceId.value_or("none"))
                                      .arg(options.params.width)
                                      .arg(options.params.height)
                                      .arg(options.maxFrameRate));
            QImage frame(64, 36, QImage::Format_RGB32);
            frame.fill(QColor(0x33, 0x66, 0x99));
            // The track goes to the caller alone; the room shows no share until
            // publishVideoTrack() is given it.
            auto track = std::make_shared<ScriptedVideo>(frame);
            co_return track;
        }
        QCoro::Task<voice::TrackPublication> publishVideoTrack(std::shared_ptr<voice::LocalVideoTrack> track,
                                                               voice::VideoPublishOptions options) override
        {
            QPointer<ScriptedRoom> room(&_room);
            auto script = _room.script;
            // Logs "publish 0" when the options carry no video encoding.
            co_await script->step(QStringLiteral("publish %1").arg(options.videoEncoding ? options.videoEncoding->maxBitrate : 0));
            if (room) {
                // A track of another class casts to null, so the room then lists no share, though
                // the returned publication still carries the track.
                room->share = std::dynamic_pointer_cast<ScriptedVideo>(track);
                Q_EMIT room->changed();
            }
            co_return voice::TrackPublication{QStringLiteral("share"), voice::TrackKind::video,
                                              voice::TrackSource::screenShare, false, track};
        }

    private:
        ScriptedRoom& _room;
    };

    // _local gets *this while the room is still being built, which works because Local only stores
    // the reference.
    ScriptedRoom(std::shared_ptr<RoomScript> s, QString id) : script(std::move(s)), identity(std::move(id)), _local(*this) {}

    voice::RoomConnectionState connectionState() const override { return state; }
    QCoro::Task<> connect(QString url, QString token) override
    {
        QPointer<ScriptedRoom> self(this);
        auto s = script;
        // Visible as soon as the call is made. If step() throws, the state stays connecting until
        // disconnect(), dispose() or another connect() changes it.
        state = voice::RoomConnectionState::connecting;
        co_await s->step(QStringLiteral("connect ") + url);
        if (self) {
            self->state = voice::RoomConnectionState::connected;
            self->token = token;
            Q_EMIT self->changed();
        }
    }
    QCoro::Task<> disconnect() override
    {
        // Takes effect at once: it is not logged, cannot be held or made to fail, and emits no
        // changed().
        state = voice::RoomConnectionState::disconnected;
        co_return;
    }
    void dispose() override
    {
        // Logged once per room however often dispose() is called, so the number of these lines is
        // the number of rooms disposed of.
        if (!disposed) {
            script->calls.append(QStringLiteral("dispose"));
        }
        disposed = true;
        state = voice::RoomConnectionState::disconnected;
    }
    voice::LocalParticipant* localParticipant() override
    {
        // Null before connect() has finished, and again after disconnect() or dispose().
        return state == voice::RoomConnectionState::connected ? &_local : nullptr;
    }
    QList<voice::RemoteParticipant> remoteParticipants() const override { return remotes; }
    QStringList activeSpeakers() const override { return speakers; }
    QCoro::Task<> selectAudioOutput(voice::MediaDeviceInfo device) override
    {
        QPointer<ScriptedRoom> self(this);
        auto s = script;
        co_await s->step(QStringLiteral("output ") + device.deviceId);
        // The choice is only recorded; no changed() goes out for it.
        if (self) {
            self->output = device;
        }
    }

    // Someone joins with a microphone (and perhaps a share).
    std::shared_ptr<ScriptedRemoteAudio> addRemote(const QString& who, std::shared_ptr<voice::VideoTrack> share = {})
    {
        // For "bo" the track is "bo-mic" and a share is "bo-share". The returned track is the one
        // in the publication, so the test sees what is set on it.
        auto audio = std::make_shared<ScriptedRemoteAudio>(who + QStringLiteral("-mic"));
        voice::RemoteParticipant p{who, who, {{audio->sid(), voice::TrackKind::audio, voice::TrackSource::microphone, false, audio}}, std::nullopt};
        if (share) {
            p.screenSharePublication =
                voice::TrackPublication{who + QStringLiteral("-share"), voice::TrackKind::video,
                                        voice::TrackSource::screenShare, false, share};
        }
        // Names are not checked for duplicates: adding one twice gives two entries, of which
        // remoteAudio() finds the first and removeRemote() removes both.
        remotes.append(p);
        Q_EMIT changed();
        return audio;
    }
    void removeRemote(const QString& who)
    {
        remotes.removeIf([&](const voice::RemoteParticipant& p) { return p.identity == who; });
        Q_EMIT changed();
    }
    std::shared_ptr<ScriptedRemoteAudio> remoteAudio(const QString& who) const
    {
        for (const auto& p : remotes) {
            if (p.identity == who && !p.audioTrackPublications.isEmpty()) {
                // addRemote() publishes a single audio track, so the first is the microphone. An
                // unknown name falls through to null.
                return std::dynamic_pointer_cast<ScriptedRemoteAudio>(p.audioTrackPublications.first().track);
            }
        }
        return nullptr;
    }
    void setSpeakers(QStringList s)
    {
        speakers = std::move(s);
        Q_EMIT changed();
    }

    // Shared by all rooms of one factory, so a single log covers a session that goes through
    // several of them.
    std::shared_ptr<RoomScript> script;
    QString identity;
    QString token;
    voice::RoomConnectionState state = voice::RoomConnectionState::disconnected;
    std::optional<bool> microphoneEnabled; // none until first enabled
    std::optional<voice::AudioCaptureOptions> microphoneOptions;
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::shared_ptr<ScriptedVideo> share;
    QList<voice::RemoteParticipant> remotes;
    QStringList speakers;
    std::optional<voice::MediaDeviceInfo> output;
    bool disposed = false;

private:
    Local _local;
};

// Makes every room of `container` a scripted one for `identity`; the script sees them all.
// Scripted rooms need no voice engine.
inline std::shared_ptr<RoomScript> useScriptedRooms(state::Container& container, const QString& identity)
{
    auto script = std::make_shared<RoomScript>();
    container.overrideProvider(voiceEngineProblemProvider.ref(), [] {
        return std::make_unique<state::StateHolder<QString>>([](auto&) { return QString(); });
    });
    container.overrideProvider(voice::voiceRoomFactoryProvider.ref(), [script, identity] {
        return std::make_unique<state::StateHolder<voice::VoiceRoomFactory>>([script, identity](auto&) {
            return voice::VoiceRoomFactory([script, identity](const voice::RoomOptions& options) {
                auto room = std::make_unique<ScriptedRoom>(script, identity);
                // The pointer has to be noted before the return, which moves ownership to the
                // caller and leaves `room` empty.
                script->rooms.append(room.get());
                script->options.append(options);
                return std::unique_ptr<voice::VoiceRoom>(std::move(room));
            });
        });
    });
    return script;
}

} // namespace ostrim::testing
