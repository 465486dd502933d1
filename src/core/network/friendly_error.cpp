/*
 * Turns a failed call into text or data to show the user. The exception_ptr functions share one
 * helper that rethrows the error and hands an ApiFailure to a reader, while any other exception
 * gives the caller's default. The sentence is chosen by status first, then by failure kind, then
 * from the server's own message, and last from the fallback.
 */
#include "core/network/friendly_error.h"

#include "core/network/api_failure.h"

namespace ostrim {

namespace {

// Runs `f` on the ApiFailure inside `error`, or gives `otherwise`. The work happens inside
// the handler, where the exception object is certainly alive.
template <class R, class F>
R onApiFailure(const std::exception_ptr& error, R otherwise, F f)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered before the try.
    if (!error) {
        return otherwise;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        return f(failure);
    } catch (...) {
        return otherwise;
    }
}

std::optional<QString> serverMessage(const ApiFailure& f)
{
    if (!f.response() || !f.response()->body.isObject()) {
        return std::nullopt;
    }
    const QJsonValue error = f.response()->body.toObject().value(QStringLiteral("error"));
    // An empty text counts as missing, so value_or in friendly() reaches the fallback instead of
    // showing a blank.
    if (!error.isString() || error.toString().isEmpty()) {
        return std::nullopt;
    }
    return error.toString();
}

QString friendly(const ApiFailure& f, const QString& fallback)
{
    // These statuses win over the server's message: a 403 with an "error" text still gives the
    // fixed sentence, while a 422 of kind httpStatus goes on to that text. Without an answer the
    // status is 0 and the kind decides.
    switch (f.status()) {
    case 401: return QStringLiteral("Your session has expired — please log out and back in.");
    case 403: return QStringLiteral("You don't have permission to do that here.");
    case 429: return QStringLiteral("Slow down a little — too many requests.");
    default: break;
    }
    switch (f.kind()) {
    case ApiFailureKind::connectTimeout:
    case ApiFailureKind::sendTimeout:
    case ApiFailureKind::receiveTimeout:
    case ApiFailureKind::connectionFailed:
        return QStringLiteral("Could not reach the server — check your connection.");
    // The session is good: advice to sign out would throw it away.
    case ApiFailureKind::notRenewed: return QStringLiteral("Could not reach the server — please try again.");
    default: break;
    }
    return serverMessage(f).value_or(fallback);
}

} // namespace

QString friendlyApiError(std::exception_ptr error, const QString& fallback)
{
    return onApiFailure<QString>(error, fallback, [&](const ApiFailure& f) { return friendly(f, fallback); });
}

QString friendlyApiError(const std::exception& error, const QString& fallback)
{
    // The pointer form of the cast gives null for another exception type, where the reference form
    // would throw.
    const auto* f = dynamic_cast<const ApiFailure*>(&error);
    return f ? friendly(*f, fallback) : fallback;
}

std::optional<QString> apiServerMessage(std::exception_ptr error)
{
    return onApiFailure<std::optional<QString>>(error, std::nullopt, serverMessage);
}

std::optional<QJsonObject> apiErrorDetails(std::exception_ptr error)
{
    return onApiFailure<std::optional<QJsonObject>>(error, std::nullopt, [](const ApiFailure& f) -> std::optional<QJsonObject> {
        if (!f.response() || !f.response()->body.isObject()) {
            return std::nullopt;
        }
        const QJsonValue details = f.response()->body.toObject().value(QStringLiteral("details"));
        if (!details.isObject()) {
            return std::nullopt;
        }
        return details.toObject();
    });
}

} // namespace ostrim
