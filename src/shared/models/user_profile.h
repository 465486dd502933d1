#pragma once

#include "shared/models/user.h"
#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace ostrim {

// One server that the viewer shares with a profiled user.
struct MutualServerInfo {
    QString id{};
    QString name{};
    std::optional<QString> iconUrl{};

    // Lenient: absent or null keys take defaults; a value of the wrong JSON type throws.
    static MutualServerInfo fromJson(const QJsonObject &json);
};

// The public profile shown on the profile card. No value equality: it is only ever
// shown, never compared.
struct UserProfile {
    QString id{};
    QString username{};
    QString displayName{};
    std::optional<QString> avatarUrl{};
    std::optional<QString> bannerUrl{};
    std::optional<QString> bio{};
    UserStatus status = UserStatus::offline;
    std::optional<QString> statusText{};
    bool bot = false;
    qint64 mutualServers = 0; // as the backend counts them
    QList<MutualServerInfo> mutualServerList{};
    std::optional<DateTime> createdAt{};

    // Lenient: absent or null keys take defaults, an unreadable "created_at" gives no
    // date, a status outside 0..3 is clamped; a value of the wrong JSON type throws.
    static UserProfile fromJson(const QJsonObject &json);
};

} // namespace ostrim
