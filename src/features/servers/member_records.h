#pragma once

#include <optional>

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace ostrim {

// One member of one server. Values of the wrong JSON type fail the read (TypeError); absent
// or null keys take their defaults, except "user_id", which is required.
struct ServerMemberInfo {
    QString userId;
    std::optional<QString> username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    // The presence code as sent (0 offline, 1 online, 2 idle, 3 dnd); views clamp it.
    qint64 status = 0;
    std::optional<QString> nickname;
    // None: the server's default role.
    std::optional<QString> roleId;

    // Nickname, else display name, else username (an empty text counts), else "Unknown".
    QString shownName() const;
    bool isOnline() const { return status > 0; }

    static ServerMemberInfo fromJson(const QJsonObject& json);
    bool operator==(const ServerMemberInfo&) const = default;
};

// One role of a server. Lenient: absent or null keys take defaults; a value of the wrong
// JSON type fails the read.
struct ServerRole {
    QString id;
    QString name = QStringLiteral("Role");
    std::optional<QString> color; // "#RRGGBB" or "#AARRGGBB"
    qint64 permissions = 0;
    qint64 position = 0;
    bool isDefault = false;

    static ServerRole fromJson(const QJsonObject& json);
    bool operator==(const ServerRole&) const = default;
};

// One permission the server offers; `value` may hold several bits.
struct PermissionFlag {
    QString key;
    QString label;
    qint64 value = 0;

    static PermissionFlag fromJson(const QJsonObject& json);
    bool operator==(const PermissionFlag&) const = default;
};

// A server's roles, highest position first, and the permissions it offers in its own order.
struct RolesPayload {
    QList<ServerRole> roles;
    QList<PermissionFlag> permissions;

    // Reads the answer of the roles list; an absent list counts as empty.
    static RolesPayload fromJson(const QJsonObject& json);
    bool operator==(const RolesPayload&) const = default;
};

// A role's colour text as a colour: "#" and up to six hexadecimal digits give an opaque
// colour, more digits an ARGB one (the low 32 bits); none for an empty or unreadable text.
std::optional<QColor> roleColor(const std::optional<QString>& text);

} // namespace ostrim
