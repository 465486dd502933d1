#pragma once

#include <exception>
#include <optional>

#include <QString>

namespace ostrim {

// The checks of the sign-in, registration and reset forms, run on the text as typed
// (untrimmed) when the form is submitted. Each gives the text shown under the field, or
// none when the field passes. Lengths count UTF-16 code units.
namespace AuthChecks {

std::optional<QString> email(const QString& text);
std::optional<QString> signInPassword(const QString& text);
std::optional<QString> username(const QString& text);
std::optional<QString> newPassword(const QString& text);
std::optional<QString> confirmation(const QString& text, const QString& password);
// The reset form knows one text for an empty and for a malformed address.
std::optional<QString> resetEmail(const QString& text);

} // namespace AuthChecks

// The toast of a failed sign-in or registration: the backend's own message when it sent
// one, a plain sentence otherwise. Never the request (its path or body) and never a secret.
QString signInFailureText(std::exception_ptr error);

} // namespace ostrim
