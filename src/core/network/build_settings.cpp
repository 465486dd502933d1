/*
 * Turns address texts fixed at compile time into QUrl values, and holds one process-wide backend
 * address that starts as the built-in REST base and stays so until setCurrentBackend replaces it.
 */
#include "core/network/build_settings.h"

#include "build_settings_values.h"

namespace ostrim::BuildSettings {

QUrl apiBaseUrl() { return QUrl(QStringLiteral(OSTRIM_API_BASE_URL_VALUE)); }
QUrl websocketUrl() { return QUrl(QStringLiteral(OSTRIM_WEBSOCKET_URL_VALUE)); }
QUrl updateFeedUrl() { return QUrl(QStringLiteral(OSTRIM_UPDATE_FEED_URL_VALUE)); }

QList<QUrl> mediaOrigins()
{
    QList<QUrl> origins;
    // Empty parts are dropped, so "a;;b;" gives two origins.
    const QStringList listed = QStringLiteral(OSTRIM_MEDIA_ORIGINS_VALUE).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& origin : listed) {
        origins << QUrl(origin.trimmed());
    }
    return origins;
}

} // namespace ostrim::BuildSettings

namespace ostrim {

namespace {

QUrl& backend()
{
    static QUrl current = BuildSettings::apiBaseUrl();
    return current;
}

} // namespace

QUrl currentBackend() { return backend(); }
void setCurrentBackend(const QUrl& apiBase) { backend() = apiBase; }

} // namespace ostrim
