#pragma once

#include <exception>
#include <optional>

#include <QJsonObject>
#include <QString>

namespace ostrim {

inline const QString defaultApiErrorFallback = QStringLiteral("Request failed — please try again.");

// The one sentence the user sees for a failure. Only ApiFailure is looked into; anything
// else gives the fallback.
QString friendlyApiError(std::exception_ptr error, const QString& fallback = defaultApiErrorFallback);
QString friendlyApiError(const std::exception& error, const QString& fallback = defaultApiErrorFallback);

// The backend's non-empty "error" text of a failed answer.
std::optional<QString> apiServerMessage(std::exception_ptr error);
// A copy of the backend's "details" object (field name to its list of messages).
std::optional<QJsonObject> apiErrorDetails(std::exception_ptr error);

} // namespace ostrim
