/*
 * Plays the bundled sounds when their toggle is on. The play methods ask the toggle by key and go
 * on to _play(), which makes the player on first use and drops failures. The holder answers the
 * toggles from its settings, and disposes of the service when it goes, since others may still
 * share it.
 */
#include "features/voice/notification_sound_service.h"

#include <string_view>

#include <QUrl>

#include "core/settings/sound_prefs_provider.h"
#include "core/voice_room/media_stack.h"

// The sounds are compiled into this library; a static library's resources are only linked
// in when something refers to them.
static void initSoundResources() { Q_INIT_RESOURCE(sounds); }

namespace ostrim {

namespace {

const QString kNotification = QStringLiteral("qrc:/sounds/notification.wav");
const QString kVoiceJoin = QStringLiteral("qrc:/sounds/voice_join.wav");
const QString kVoiceLeave = QStringLiteral("qrc:/sounds/voice_leave.wav");

} // namespace

// Q_INIT_RESOURCE has to be used outside any namespace, hence the free function.
NotificationSoundService::NotificationSoundService(Toggle enabled) : _toggle(std::move(enabled)) { initSoundResources(); }

NotificationSoundHolder::NotificationSoundHolder()
    : _service(std::make_shared<NotificationSoundService>([this](const char* key) {
          // Compared as text, since equal keys need not share an address. A key other than
          // voiceSoundsKey reads the notification toggle.
          return key == std::string_view(detail::voiceSoundsKey) ? read(voiceSoundsProvider.ref()).current()
                                                                 : read(notificationSoundsProvider.ref()).current();
      }))
{
}

NotificationSoundService::~NotificationSoundService() { dispose(); }

void NotificationSoundService::dispose()
{
    _notification.reset();
    _voice.reset();
    // The holder that answers the toggles is going.
    _toggle = {};
    // With the toggle empty, _enabled() is already false for later sounds; the flag also stops
    // _play() itself from making a new player.
    _disposed = true;
}

bool NotificationSoundService::_enabled(const char* key) const { return _toggle && _toggle(key); }

void NotificationSoundService::_play(std::unique_ptr<voice::SoundPlayer>& player, const QString& source, QString& last)
{
    if (_disposed) {
        return;
    }
    try {
        if (!player) {
            voice::MediaStack* stack = voice::mediaStack();
            if (!stack) {
                return;
            }
            player = stack->createSoundPlayer();
        }
        player->play(QUrl(source));
        last = source;
    } catch (...) {
        // A sound that cannot play leaves no trace.
    }
}

void NotificationSoundService::playNotification()
{
    if (_enabled(detail::notificationSoundsKey)) {
        _play(_notification, kNotification, _lastNotification);
    }
}

void NotificationSoundService::playVoiceJoin()
{
    if (_enabled(detail::voiceSoundsKey)) {
        _play(_voice, kVoiceJoin, _lastVoice);
        // Noted even when _play() gave up, unlike _lastVoice, which changes only once play() has
        // returned.
        _voiceSounds.append(kVoiceJoin);
    }
}

void NotificationSoundService::playVoiceLeave()
{
    if (_enabled(detail::voiceSoundsKey)) {
        _play(_voice, kVoiceLeave, _lastVoice);
        _voiceSounds.append(kVoiceLeave);
    }
}

} // namespace ostrim
