#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ostrim {

// A community the signed-in user belongs to or has just joined.
struct Server {
    QString id{};
    QString name{};
    std::optional<QString> iconUrl{};
    QString ownerId{};
    std::optional<QString> inviteCode{};
    bool isMember = false;
    std::optional<qint64> memberCount{};
    DateTime createdAt{};

    // Strict: throws TypeError or FormatError (shared/utils/decode_error.h).
    static Server fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    friend bool operator==(const Server &, const Server &) = default;
};

size_t qHash(const Server &server, size_t seed = 0);

} // namespace ostrim
