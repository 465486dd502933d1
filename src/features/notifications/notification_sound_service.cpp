#include "features/notifications/notification_sound_service.h"

#include <QSoundEffect>
#include <QUrl>

#include "core/settings/preference_store.h"
#include "core/settings/sound_prefs_provider.h"

// The sounds are compiled into this library; a static library's resources are only linked
// in when something refers to them.
static void initSoundResources() { Q_INIT_RESOURCE(sounds); }

namespace ostrim {

namespace {

const QString kNotification = QStringLiteral("qrc:/sounds/notification.wav");
const QString kVoiceJoin = QStringLiteral("qrc:/sounds/voice_join.wav");
const QString kVoiceLeave = QStringLiteral("qrc:/sounds/voice_leave.wav");

} // namespace

NotificationSoundService::NotificationSoundService()
    : _notification(new QSoundEffect), _voice(new QSoundEffect)
{
    initSoundResources();
}

NotificationSoundService::~NotificationSoundService() { dispose(); }

void NotificationSoundService::dispose()
{
    delete _notification;
    delete _voice;
    _notification = nullptr;
    _voice = nullptr;
}

bool NotificationSoundService::_enabled(const char* key)
{
    try {
        return PreferenceStore::instance().boolValue(QString::fromLatin1(key)).value_or(true);
    } catch (...) {
        return true;
    }
}

void NotificationSoundService::_play(QSoundEffect* player, const QString& source, QString& last)
{
    if (!player) {
        return;
    }
    try {
        player->stop();
        if (player->source() != QUrl(source)) {
            player->setSource(QUrl(source));
        }
        player->play();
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
