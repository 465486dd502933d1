#include "features/notifications/native_notification_service.h"

#include <stdexcept>

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include "core/logging/log_categories.h"
#include "features/notifications/freedesktop_notifier.h"
#include "features/notifications/windows_toast_win.h"
#include "shared/utils/failure_text.h"

namespace ostrim {

namespace {

// Fixed for every build and install: the service knows the application by these.
const std::wstring kAppName = L"Ostrim";
const std::wstring kAppUserModelId = L"com.halvo.halvo_app";
const std::wstring kActivatorGuid = L"{66AC4272-BBE5-44E9-92AD-67E6ABBECA4F}";

// Windows toasts behind the notifier interface. Built everywhere (off Windows the channel
// refuses), so the code that only Windows runs still passes this compiler.
class WindowsToastNotifier : public DesktopNotifier {
public:
    QCoro::Task<> init() override
    {
        std::wstring error;
        if (!_channel.init(kAppName, kAppUserModelId, kActivatorGuid, error)) {
            throw std::runtime_error(QString::fromStdWString(error).toStdString());
        }
        co_return;
    }

    QCoro::Task<> show(quint32 id, QString title, QString body, QString payload) override
    {
        std::wstring error;
        if (!_channel.show(std::to_wstring(id), title.toStdWString(), body.toStdWString(), payload.toStdWString(), error)) {
            throw std::runtime_error(QString::fromStdWString(error).toStdString());
        }
        co_return;
    }

private:
    win::ToastChannel _channel;
};

} // namespace

std::unique_ptr<DesktopNotifier> makePlatformDesktopNotifier()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsToastNotifier>();
#else
    return std::make_unique<FreedesktopNotifier>();
#endif
}

NativeNotificationService::NativeNotificationService(std::unique_ptr<DesktopNotifier> notifier, Clock clock,
                                                     QObject* parent)
    : QObject(parent), _notifier(std::move(notifier)), _clock(std::move(clock))
{
    if (!_clock) {
        _clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
}

NativeNotificationService::~NativeNotificationService() = default;

quint32 NativeNotificationService::idAt(qint64 msecsSinceEpoch)
{
    const qint64 id = msecsSinceEpoch % 100000;
    return quint32(id < 0 ? id + 100000 : id);
}

QCoro::Task<> NativeNotificationService::init()
{
    QPointer<NativeNotificationService> self(this);
    std::exception_ptr failure;
    try {
        co_await _notifier->init();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        qCDebug(lcNotifications).noquote() << "[NativeNotification] init failed: " + failureText(failure);
    } else {
        _ready = true;
    }
    Q_EMIT initFinished();
}

QCoro::Task<> NativeNotificationService::show(QString title, QString body, QString payload)
{
    if (!_ready) {
        co_return;
    }
    QPointer<NativeNotificationService> self(this);
    try {
        co_await _notifier->show(idAt(_clock()), std::move(title), std::move(body), std::move(payload));
    } catch (...) {
        if (self) {
            qCDebug(lcNotifications).noquote() << "[NativeNotification] show failed: " + failureText(std::current_exception());
        }
    }
}

NativeNotificationHolder::NativeNotificationHolder(std::shared_ptr<NativeNotificationService> service)
    : _service(std::move(service))
{
    _service->init();
}

} // namespace ostrim
