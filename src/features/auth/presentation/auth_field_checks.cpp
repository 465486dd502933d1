/*
 * Holds the field rules of the signed-out forms and the choice of text for a failed sign-in. Each
 * rule looks at its own text alone and stops at the first fault, so a form has to combine them,
 * for instance newPassword with confirmation.
 */
#include "features/auth/presentation/auth_field_checks.h"

#include "core/network/api_failure.h"
#include "core/network/friendly_error.h"
#include "core/storage/secure_store.h"

namespace ostrim {

namespace AuthChecks {

std::optional<QString> email(const QString& text)
{
    if (text.isEmpty()) {
        return QStringLiteral("Email is required");
    }
    if (!text.contains(QLatin1Char('@'))) {
        return QStringLiteral("Enter a valid email");
    }
    return std::nullopt;
}

std::optional<QString> signInPassword(const QString& text)
{
    if (text.isEmpty()) {
        return QStringLiteral("Password is required");
    }
    return std::nullopt;
}

std::optional<QString> username(const QString& text)
{
    if (text.isEmpty()) {
        return QStringLiteral("Username is required");
    }
    if (text.size() < 3) {
        return QStringLiteral("At least 3 characters");
    }
    // Only ASCII passes: "é" is refused although it is a letter, and so is a character outside the
    // basic plane, which comes as two surrogates.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!allowed) {
            return QStringLiteral("Letters, numbers, and underscores only");
        }
    }
    return std::nullopt;
}

std::optional<QString> newPassword(const QString& text)
{
    if (text.size() < 8) {
        return QStringLiteral("At least 8 characters");
    }
    return std::nullopt;
}

std::optional<QString> confirmation(const QString& text, const QString& password)
{
    // Two empty texts match and pass here; it is newPassword that refuses an empty password.
    if (text != password) {
        return QStringLiteral("Passwords do not match");
    }
    return std::nullopt;
}

std::optional<QString> resetEmail(const QString& text)
{
    if (text.isEmpty() || !text.contains(QLatin1Char('@'))) {
        return QStringLiteral("Enter a valid email");
    }
    return std::nullopt;
}

} // namespace AuthChecks

QString signInFailureText(std::exception_ptr error)
{
    const QString fallback = QStringLiteral("Could not sign in — please try again.");
    // An exception_ptr shows its type only when rethrown. A null pointer throws nothing and a type
    // not named below ends in the last handler, so both reach the fallback.
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const SecureStoreError&) {
        return QStringLiteral("Could not save your sign-in to the system keyring.");
    } catch (const ApiFailure& failure) {
        // The server's message is tried before the status, so a 401 that explains itself keeps its
        // own words.
        if (const auto message = apiServerMessage(error)) {
            return *message;
        }
        // A refused sign-in without a message of its own is not an expired session.
        if (failure.status() == 401) {
            return fallback;
        }
        return friendlyApiError(error, fallback);
    } catch (...) {
    }
    return fallback;
}

} // namespace ostrim
