#pragma once

#include <QDBusConnection>
#include <QString>

#include "features/notifications/native_notification_service.h"

namespace ostrim {

// Desktop notifications through the freedesktop notification service on a D-Bus bus (the
// session bus by default).
class FreedesktopNotifier : public DesktopNotifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QString appName = QStringLiteral("Ostrim"));

    // Asks the service for its capabilities: it answers when it is there.
    QCoro::Task<> init() override;
    // The body is plain text; for a service that reads markup in bodies, "&", "<" and ">"
    // are escaped so that a message reads as it was written.
    QCoro::Task<> show(quint32 id, QString title, QString body, QString payload) override;

    bool readsBodyMarkup() const { return _bodyMarkup; }
    static QString escapeBody(const QString& body);

private:
    QDBusConnection _bus;
    QString _appName;
    bool _bodyMarkup = false;
};

} // namespace ostrim
