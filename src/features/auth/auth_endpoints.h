#pragma once

#include <QJsonObject>
#include <QString>

#include "core/network/api_failure.h"
#include "core/network/api_response.h"

// What the session asks of the backend: signing in, registering, signing out, the reset
// mail and the own profile, and the reader of a sign-in's answer. Read by the session's
// holder only; views call its commands.
namespace ostrim::auth_endpoints {

ApiRequest login(const QString& email, const QString& password);
ApiRequest registerAccount(const QString& email, const QString& password, const QString& username);
ApiRequest forgotPassword(const QString& email);
ApiRequest logout();
ApiRequest ownUser();

// What a sign-in or a registration answers: the token pair and the user.
struct SignedIn {
    QString accessToken;
    QString refreshToken;
    QJsonObject user;
};
// Fails when either token is not a text; the user is read by the caller once the tokens
// are kept, so an unreadable user still leaves them stored.
SignedIn readSignedIn(const ApiResponse& answer);

} // namespace ostrim::auth_endpoints
