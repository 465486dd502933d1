#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"

namespace ostrim {

// The platform's desktop-notification service. Both calls throw (std::exception) when the
// service refuses or cannot be reached.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<> init() = 0;
    virtual QCoro::Task<> show(quint32 id, QString title, QString body, QString payload) = 0;
};

// Windows: toast notifications under the application's own user model id; elsewhere the
// freedesktop notification service on the session bus.
std::unique_ptr<DesktopNotifier> makePlatformDesktopNotifier();

// Desktop notifications for the whole app. Nothing is shown until init has succeeded: a
// notification asked for before then is dropped. No call reports a failure; failures are
// logged.
class NativeNotificationService : public QObject {
    Q_OBJECT
public:
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;
    explicit NativeNotificationService(std::unique_ptr<DesktopNotifier> notifier, Clock clock = {},
                                       QObject* parent = nullptr);
    ~NativeNotificationService() override;

    QCoro::Task<> init();
    // `payload` travels with the notification (the notification centre gives its type).
    QCoro::Task<> show(QString title, QString body, QString payload);
    bool isReady() const { return _ready; }

    // The id a notification shown at this time gets: notifications shown in the same
    // millisecond, or a whole multiple of 100 seconds apart, share it.
    static quint32 idAt(qint64 msecsSinceEpoch);

Q_SIGNALS:
    // init has finished, ready or not.
    void initFinished();

private:
    std::unique_ptr<DesktopNotifier> _notifier;
    Clock _clock;
    bool _ready = false;
};

class NativeNotificationHolder : public state::Holder {
public:
    // Starts the service's init without waiting for it.
    explicit NativeNotificationHolder(std::shared_ptr<NativeNotificationService> service);
    const std::shared_ptr<NativeNotificationService>& value() const { return _service; }

private:
    std::shared_ptr<NativeNotificationService> _service;
};

inline const state::Provider<NativeNotificationHolder> nativeNotificationServiceProvider{[] {
    return std::make_unique<NativeNotificationHolder>(
        std::make_shared<NativeNotificationService>(makePlatformDesktopNotifier()));
}};

} // namespace ostrim
