/*
 * Describes the session's backend calls as ApiRequest values and reads the tokens out of a sign-in
 * answer. Nothing is sent here: the caller passes the request to the API client and hands the
 * response to readSignedIn.
 */
#include "features/auth/auth_endpoints.h"

#include <stdexcept>

#include <QJsonObject>

namespace ostrim::auth_endpoints {

namespace {

// A missing key, a null and a number all fail alike, since none of them is a string; an empty
// string passes. The error names the key and leaves the value out.
QString requireTokenText(const QJsonObject& answer, const QString& key)
{
    const QJsonValue v = answer.value(key);
    if (!v.isString()) {
        throw std::runtime_error(("the sign-in answer has no text \"" + key + "\"").toStdString());
    }
    return v.toString();
}

} // namespace

ApiRequest login(const QString& email, const QString& password)
{
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    return {"POST", QStringLiteral("/auth/login"), {}, {}, body};
}

ApiRequest registerAccount(const QString& email, const QString& password, const QString& username)
{
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("username"), username},
                           {QStringLiteral("password"), password}};
    return {"POST", QStringLiteral("/auth/register"), {}, {}, body};
}

ApiRequest forgotPassword(const QString& email)
{
    return {"POST", QStringLiteral("/auth/forgot-password"), {}, {}, QJsonObject{{QStringLiteral("email"), email}}};
}

ApiRequest logout() { return {"POST", QStringLiteral("/auth/logout"), {}, {}, std::nullopt}; }

ApiRequest ownUser() { return {"GET", QStringLiteral("/users/me"), {}, {}, std::nullopt}; }

SignedIn readSignedIn(const ApiResponse& answer)
{
    const QJsonObject object = answer.object();
    // The user is not checked: if it is missing or not an object, toObject gives an empty object
    // and the tokens are still returned.
    return {requireTokenText(object, QStringLiteral("access_token")), requireTokenText(object, QStringLiteral("refresh_token")),
            object.value(QStringLiteral("user")).toObject()};
}

} // namespace ostrim::auth_endpoints
