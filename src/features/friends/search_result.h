#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace ostrim {

namespace state {
class Container;
}

// One hit of the user search, with how the signed-in user relates to that person.
struct SearchResult {
    QString id;
    QString username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    // "none", "friends", "pending_outgoing" (the signed-in user asked), "pending_incoming";
    // other values are kept as sent.
    QString friendshipStatus = QStringLiteral("none");

    QString name() const { return displayName.value_or(username); }

    // Throws TypeError (shared/utils/decode_error.h) for a value that is neither a text
    // nor null; absent or null fields take their defaults.
    static SearchResult fromJson(const QJsonObject& json);
    bool operator==(const SearchResult&) const = default;
};

// GET "/users/search" with the query as "q": the hits in the backend's order. Throws for a
// failed request and for an answer that is not an object with a "users" list of objects.
QCoro::Task<QList<SearchResult>> searchUsers(state::Container& container, QString query);

} // namespace ostrim
