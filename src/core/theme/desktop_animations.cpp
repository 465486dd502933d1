#include "core/theme/desktop_animations.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>
#include <QVariant>

#include "core/logging/log_categories.h"

namespace ostrim {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
// A portal that does not answer at start-up leaves the platform's default.
constexpr int kReadTimeoutMs = 3000;
} // namespace

DesktopAnimations::DesktopAnimations(QDBusConnection bus, QObject* parent) : QObject(parent)
{
    if (!bus.isConnected()) {
        return;
    }
    // The slot's argument type must be known by name before the bus can connect to it.
    qRegisterMetaType<QDBusVariant>();
    if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QString, QString, QDBusVariant)))) {
        qCWarning(lcTheme).noquote() << "[Theme] cannot follow the desktop's animation setting:" << bus.lastError().message();
    }
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // Not found, no portal, or no answer: the platform's default stays.
        if (_noticed || reply.isError()) {
            return;
        }
        take(reply.value().variant());
    });
}

void DesktopAnimations::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != kGroup || key != kKey) {
        return;
    }
    _noticed = true;
    take(value.variant());
}

void DesktopAnimations::take(const QVariant& value)
{
    // Read wraps the value in a second variant.
    QVariant v = value;
    while (v.metaType() == QMetaType::fromType<QDBusVariant>()) {
        v = qvariant_cast<QDBusVariant>(v).variant();
    }
    if (v.metaType() != QMetaType::fromType<bool>()) {
        return;
    }
    const bool enabled = v.toBool();
    if (_enabled == enabled) {
        return;
    }
    _enabled = enabled;
    Q_EMIT changed();
}

} // namespace ostrim
