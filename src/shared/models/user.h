#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ostrim {

// Presence of a user; the wire integer is the index.
enum class UserStatus { offline, online, idle, dnd };

// "UserStatus.online" and so on.
QString toString(UserStatus status);

struct UserChanges;

// The signed-in user's account record. Records are values: copies share nothing that
// can change, so they pass freely between holders and views.
struct User {
    QString id{};
    QString username{}; // the handle
    std::optional<QString> email{};
    QString displayName{};
    std::optional<QString> avatarUrl{};
    std::optional<QString> statusText{};
    UserStatus status = UserStatus::offline;
    std::optional<DateTime> lastSeenAt{};
    DateTime createdAt{};

    // Strict: throws TypeError, FormatError or ArgumentError (shared/utils/decode_error.h).
    static User fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    User copyWith(const UserChanges &changes) const;
    QString toString() const;

    friend bool operator==(const User &, const User &) = default;
};

// The fields a copy replaces; the others keep their values.
struct UserChanges {
    std::optional<QString> id{};
    std::optional<QString> username{};
    std::optional<QString> email{};
    std::optional<QString> displayName{};
    std::optional<QString> avatarUrl{};
    std::optional<QString> statusText{};
    std::optional<UserStatus> status{};
    std::optional<DateTime> lastSeenAt{};
    std::optional<DateTime> createdAt{};
};

size_t qHash(const User &user, size_t seed = 0);

} // namespace ostrim
