#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "core/state/state_holder.h"
#include "core/voice_room/sound_player.h"

namespace ostrim {

// Short sounds for notifications and for people joining or leaving a call. Notification and
// voice sounds have a player each, so one never cuts the other off; a new sound on the same
// player stops the one before. The toggles are read at every call, so a change applies to
// the next sound. The players (and the media library under them) are made by the first
// sound each plays, not before.
class NotificationSoundService {
public:
    // Whether the toggle of one kind of sound (notificationSoundsKey, voiceSoundsKey) is on,
    // read at each sound.
    using Toggle = std::function<bool(const char* key)>;
    explicit NotificationSoundService(Toggle enabled);
    ~NotificationSoundService();
    NotificationSoundService(const NotificationSoundService&) = delete;
    NotificationSoundService& operator=(const NotificationSoundService&) = delete;

    void playNotification();
    void playVoiceJoin();
    void playVoiceLeave();
    void dispose();

    // The sound each player was last asked to play (its resource address), for tests: the
    // offscreen platform has no audio device to listen on.
    QString lastNotificationSound() const { return _lastNotification; }
    QString lastVoiceSound() const { return _lastVoice; }
    // Every voice sound asked for, in order.
    QStringList voiceSounds() const { return _voiceSounds; }

private:
    bool _enabled(const char* key) const;
    void _play(std::unique_ptr<voice::SoundPlayer>& player, const QString& source, QString& last);

    Toggle _toggle;
    std::unique_ptr<voice::SoundPlayer> _notification;
    std::unique_ptr<voice::SoundPlayer> _voice;
    bool _disposed = false;
    QString _lastNotification;
    QString _lastVoice;
    QStringList _voiceSounds;
};

// The toggles are the settings' own holders of the container, so what the settings show is
// what the sounds obey.
class NotificationSoundHolder : public state::Holder {
public:
    NotificationSoundHolder();
    ~NotificationSoundHolder() override { _service->dispose(); }
    const std::shared_ptr<NotificationSoundService>& value() const { return _service; }

private:
    std::shared_ptr<NotificationSoundService> _service;
};

inline const state::Provider<NotificationSoundHolder> notificationSoundServiceProvider{
    [] { return std::make_unique<NotificationSoundHolder>(); }};

} // namespace ostrim
