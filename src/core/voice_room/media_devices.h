#pragma once

// The platform's audio devices, as the devices panel and the microphone test use them.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/voice_room/voice_api.h"

namespace ostrim {

// A microphone or speaker as the platform lists it.
struct MediaDevice {
    QString kind; // "audioinput", "audiooutput"
    QString deviceId;
    QString label; // empty when the platform withholds it
    bool isDefault = false; // the system's default of its kind
    bool operator==(const MediaDevice&) const = default;
};

// What a capture is asked for.
struct AudioConstraints {
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
    std::optional<QString> deviceId; // none: the default microphone
    bool operator==(const AudioConstraints&) const = default;
};

// A failure of the platform's devices; its text starts with the failure's name
// ("NotAllowedError: ...", "NotFoundError: ...").
class MediaDeviceError : public std::runtime_error {
public:
    explicit MediaDeviceError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// An open microphone. Its level follows what it picks up until it is stopped.
class OSTRIM_VOICE_API CaptureStream : public QObject {
    Q_OBJECT
public:
    // Stops its capture and gives the device back; nothing is reported afterwards.
    virtual void stop() = 0;
    virtual bool isStopped() const = 0;

Q_SIGNALS:
    // 0.0 to 1.0, several times a second.
    void levelChanged(double level);
};

// The platform's audio devices.
class MediaDevices {
public:
    virtual ~MediaDevices() = default;
    // Access to the microphone before the devices are listed, where the platform asks for it.
    virtual QCoro::Task<> requestAccess() = 0;
    virtual QCoro::Task<QList<MediaDevice>> enumerateDevices() = 0;
    virtual QCoro::Task<std::shared_ptr<CaptureStream>> getUserMedia(AudioConstraints constraints) = 0;
    // `changed` runs (on the UI thread, while `context` lives) whenever a microphone or a
    // speaker comes or goes. Where the platform cannot tell, never.
    virtual void onDevicesChanged(QObject* context, std::function<void()> changed)
    {
        Q_UNUSED(context);
        Q_UNUSED(changed);
    }
};

} // namespace ostrim
