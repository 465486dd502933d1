/*
 * Shows desktop notifications by calling the freedesktop service over D-Bus. Initialisation asks
 * the service for its capabilities and remembers whether bodies may hold markup; showing a
 * notification reads that flag to decide on escaping. Both go through one helper that awaits the
 * answer and turns an error into an exception, so callers must handle a throw from the awaited
 * task.
 */
#include "features/notifications/freedesktop_notifier.h"

#include <stdexcept>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

namespace ostrim {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A service that does not answer within this long counts as absent.
constexpr int kCallTimeoutMs = 5000;

// The answer to `call`; an error answer (also a time-out) is thrown.
QCoro::Task<QDBusMessage> callService(QDBusConnection bus, QDBusMessage call)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, kCallTimeoutMs));
    if (!watcher.isFinished()) {
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    const QDBusMessage answer = watcher.reply();
    if (answer.type() != QDBusMessage::ReplyMessage) {
        // Falls back to the error's name, so the exception still says something when the service
        // sent no text.
        const QString reason = answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
        throw std::runtime_error(reason.toStdString());
    }
    co_return answer;
}

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QString appName)
    : _bus(std::move(bus)), _appName(std::move(appName))
{
}

// Works in one pass, so the ampersand of an entity just written is not escaped again: "a<b"
// becomes "a&lt;b".
QString FreedesktopNotifier::escapeBody(const QString& body)
{
    QString out;
    out.reserve(body.size());
    for (const QChar ch : body) {
        if (ch == u'&') {
            out += QLatin1String("&amp;");
        } else if (ch == u'<') {
            out += QLatin1String("&lt;");
        } else if (ch == u'>') {
            out += QLatin1String("&gt;");
        } else {
            out += ch;
        }
    }
    return out;
}

QCoro::Task<> FreedesktopNotifier::init()
{
    if (!_bus.isConnected()) {
        const QString reason = _bus.lastError().message();
        throw std::runtime_error((reason.isEmpty() ? QStringLiteral("no session bus") : reason).toStdString());
    }
    // The notifier may be destroyed while the answer is awaited; the check after it keeps the flag
    // from being written to a dead object.
    QPointer<FreedesktopNotifier> self(this);
    const QDBusMessage answer =
        co_await callService(_bus, QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")));
    if (!self) {
        co_return;
    }
    const QList<QVariant> arguments = answer.arguments();
    // An answer without arguments counts as no markup support, and bodies are then sent as they
    // are.
    _bodyMarkup = !arguments.isEmpty() && arguments.first().toStringList().contains(QLatin1String("body-markup"));
}

QCoro::Task<> FreedesktopNotifier::show(quint32 id, QString title, QString body, QString payload)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The service numbers its notifications itself; ours ride along as hints, so that a
    // notification never replaces one it did not show.
    const QVariantMap hints{{QStringLiteral("x-ostrim-id"), QVariant::fromValue(id)},
                            {QStringLiteral("x-ostrim-payload"), payload}};
    // The integer types are spelled out because D-Bus matches arguments by signature. The 0 asks
    // for a new notification, and the -1 leaves its expiry to the service.
    call << _appName << QVariant::fromValue(quint32(0)) << QString() << title
         << (_bodyMarkup ? escapeBody(body) : body) << QStringList() << hints << qint32(-1);
    // No member is used after this wait, so no lifetime check is needed here.
    co_await callService(_bus, call);
}

} // namespace ostrim
