/*
 * Fetches the status report and turns its JSON into ServerStatus and StatusComponent values. Both
 * the first read, through buildAsync, and every refresh() run _fetch(), which awaits the request
 * and parses the answer. A parse failure leaves as an exception from that task, so no half-filled
 * report comes out.
 */
#include "features/status/domain/server_status_provider.h"

#include <cmath>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/status/status_endpoints.h"
#include "shared/models/json_read.h"

namespace ostrim {

namespace {
// Drops the fraction towards zero, so 59.9 gives 59. The range is tested before the cast because
// converting an out-of-range double to int is undefined; NaN and infinity fail the same test.
int truncatedInt(double d)
{
    const double t = std::trunc(d);
    if (!std::isfinite(t) || t > std::numeric_limits<int>::max() || t < std::numeric_limits<int>::min()) {
        throw TypeError(QStringLiteral("a number outside the integer range"));
    }
    return int(t);
}
} // namespace

StatusComponent StatusComponent::fromJson(const QJsonObject& json)
{
    using json::Key;
    StatusComponent c;
    c.label = json::textOr(json, Key("label"), QString());
    c.status = json::textOr(json, Key("status"), QStringLiteral("unknown"));
    c.detail = json::optionalText(json, Key("detail"));
    c.latencyMs = json::optionalNumber(json, Key("latency_ms"));
    return c;
}

ServerStatus ServerStatus::fromJson(const QJsonValue& value)
{
    using json::Key;
    ServerStatus s;
    if (value.isNull() || value.isUndefined()) {
        return s;
    }
    const QJsonObject json = json::requireObject(value, Key("status report"));
    s.status = json::textOr(json, Key("status"), QStringLiteral("unknown"));
    s.version = json::textOr(json, Key("version"), QStringLiteral("unknown"));
    if (const auto uptime = json::optionalNumber(json, Key("uptime_seconds"))) {
        s.uptimeSeconds = truncatedInt(*uptime);
    }
    s.components = json::recordList<StatusComponent>(json, Key("components"), StatusComponent::fromJson);
    if (const auto users = json::optionalObject(json, Key("users"))) {
        if (const auto online = json::optionalNumber(*users, Key("online"))) {
            s.usersOnline = truncatedInt(*online);
        }
    }
    return s;
}

// Shows the two largest units and drops the rest: 93780 s is 1563 min, 26 h and 1 day, giving "1d
// 2h". Under an hour only one unit is shown.
QString ServerStatus::uptimeLabel() const
{
    const qint64 s = uptimeSeconds;
    const qint64 m = s / 60;
    const qint64 h = m / 60;
    const qint64 d = h / 24;
    if (d >= 1) {
        return QStringLiteral("%1d %2h").arg(d).arg(h % 24);
    }
    if (h >= 1) {
        return QStringLiteral("%1h %2m").arg(h).arg(m % 60);
    }
    if (m >= 1) {
        return QStringLiteral("%1m").arg(m);
    }
    return QStringLiteral("%1s").arg(s);
}

QCoro::Task<ServerStatus> ServerStatusNotifier::_fetch()
{
    // The local shared_ptr keeps the client alive while the coroutine is suspended.
    const std::shared_ptr<ApiClient> api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(status_endpoints::serviceStatus());
    co_return ServerStatus::fromJson(answer.data);
}

QCoro::Task<ServerStatus> ServerStatusNotifier::buildAsync() { return _fetch(); }

QCoro::Task<> ServerStatusNotifier::refresh() { co_await guard(_fetch()); }

} // namespace ostrim
