#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace ostrim {

// The kind of a channel. Records carry it by name ("groupDm" in mixed case); the
// create-channel request numbers it differently and converts on its own.
enum class ChannelType { text, voice, announcement, forum, dm, groupDm, game };

// "ChannelType.voice" and so on.
QString toString(ChannelType type);
// The wire text of the records ("text", "groupDm", ...).
QString wireName(ChannelType type);

// One channel of a server, or a direct conversation.
struct Channel {
    QString id{};
    std::optional<QString> serverId{};
    QString name{};
    ChannelType type = ChannelType::text;
    std::optional<QString> categoryId{};
    std::optional<QString> topic{};
    qint64 position = 0; // the ordering number the backend assigns
    qint64 unreadCount = 0;
    std::optional<QString> lastMessageId{};
    std::optional<DateTime> lastMessageAt{};
    DateTime createdAt{};

    // Strict: throws TypeError, FormatError or ArgumentError (shared/utils/decode_error.h).
    static Channel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    friend bool operator==(const Channel &, const Channel &) = default;
};

// A named, ordered group of one server's channels. Equal categories hold equal
// channels in the same order.
struct ChannelCategory {
    QString id{};
    QString serverId{};
    QString name{};
    qint64 position = 0;
    QList<Channel> channels{};

    // Strict; one bad channel fails the whole category.
    static ChannelCategory fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    friend bool operator==(const ChannelCategory &, const ChannelCategory &) = default;
};

size_t qHash(const Channel &channel, size_t seed = 0);
size_t qHash(const ChannelCategory &category, size_t seed = 0);

} // namespace ostrim
