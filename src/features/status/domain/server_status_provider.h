#pragma once

#include <memory>
#include <optional>

#include <QJsonValue>
#include <QList>
#include <QString>

#include "core/state/async_holder.h"

namespace ostrim {

// One part of the backend as "/status" reports it.
struct StatusComponent {
    QString label;
    QString status = QStringLiteral("unknown");
    std::optional<QString> detail;
    std::optional<double> latencyMs;

    // Absent or null keys take their defaults; a value of the wrong kind throws TypeError.
    static StatusComponent fromJson(const QJsonObject& json);
    bool operator==(const StatusComponent&) const = default;
};

// The backend's own health report.
struct ServerStatus {
    QString status = QStringLiteral("unknown");
    QString version = QStringLiteral("unknown");
    int uptimeSeconds = 0;
    QList<StatusComponent> components;
    std::optional<int> usersOnline;

    // An answer without a body (null) reads as {}; anything else that is not an object, or
    // any key of the wrong kind, throws TypeError.
    static ServerStatus fromJson(const QJsonValue& json);
    // "1d 2h", "1h 2m", "2m" or "59s".
    QString uptimeLabel() const;
    bool operator==(const ServerStatus&) const = default;
};

// The report, fetched once when first read and kept for the run; only refresh() fetches
// again.
class ServerStatusNotifier : public state::AsyncHolder<ServerStatus> {
    Q_OBJECT
public:
    // Loading, then the new report or the failure. Completes when the holder has it.
    QCoro::Task<> refresh();

protected:
    QCoro::Task<ServerStatus> buildAsync() override;

private:
    QCoro::Task<ServerStatus> _fetch();
};

inline const state::Provider<ServerStatusNotifier> serverStatusProvider{
    [] { return std::make_unique<ServerStatusNotifier>(); }};

} // namespace ostrim
