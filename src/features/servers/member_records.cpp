/*
 * Reads members, roles and permission flags from the backend's JSON, and role colour texts into
 * colours. RolesPayload::fromJson() drives the role side: it pulls out the lists, reads each
 * entry, drops repeated ids and sorts. A wrong type throws from the json helpers, so one malformed
 * entry fails the whole payload.
 */
#include "features/servers/member_records.h"

#include <algorithm>

#include "core/network/answer_list.h"
#include "shared/models/json_read.h"

namespace ostrim {

namespace {

using json::Key;

// An element that is not an object throws instead of being skipped.
QList<QJsonObject> objectsOf(const QJsonObject& json, Key key)
{
    QList<QJsonObject> out;
    for (const QJsonValueConstRef element : json::listOrEmpty(json, key)) {
        if (!element.isObject()) {
            json::throwElementTypeError(key, "an object", element);
        }
        out.append(element.toObject());
    }
    return out;
}

} // namespace

QString ServerMemberInfo::shownName() const
{
    if (nickname) {
        return *nickname;
    }
    if (displayName) {
        return *displayName;
    }
    if (username) {
        return *username;
    }
    return QStringLiteral("Unknown");
}

ServerMemberInfo ServerMemberInfo::fromJson(const QJsonObject& json)
{
    ServerMemberInfo m;
    m.userId = json::requireText(json, Key("user_id"));
    m.username = json::optionalText(json, Key("username"));
    m.displayName = json::optionalText(json, Key("display_name"));
    m.avatarUrl = json::optionalText(json, Key("avatar_url"));
    m.status = json::integerOr(json, Key("status"), 0);
    m.nickname = json::optionalText(json, Key("nickname"));
    m.roleId = json::optionalText(json, Key("role_id"));
    return m;
}

ServerRole ServerRole::fromJson(const QJsonObject& json)
{
    ServerRole r;
    r.id = json::textOr(json, Key("id"), {});
    r.name = json::textOr(json, Key("name"), QStringLiteral("Role"));
    r.color = json::optionalText(json, Key("color"));
    r.permissions = json::integerOr(json, Key("permissions"), 0);
    r.position = json::integerOr(json, Key("position"), 0);
    r.isDefault = json::flag(json, Key("is_default"));
    json::optionalText(json, Key("server_id")); // not kept, but a wrong type is still a malformed role
    return r;
}

PermissionFlag PermissionFlag::fromJson(const QJsonObject& json)
{
    PermissionFlag f;
    f.key = json::textOr(json, Key("key"), {});
    // The key doubles as the label when none is sent, so it has to be read first.
    f.label = json::textOr(json, Key("label"), f.key);
    f.value = json::integerOr(json, Key("value"), 0);
    return f;
}

RolesPayload RolesPayload::fromJson(const QJsonObject& json)
{
    RolesPayload p;
    for (const QJsonObject& role : objectsOf(json, Key("roles"))) {
        p.roles.append(ServerRole::fromJson(role));
    }
    p.roles = uniqueById(std::move(p.roles));
    // Stable, so roles at equal positions keep the order of the answer.
    std::stable_sort(p.roles.begin(), p.roles.end(),
                     [](const ServerRole& a, const ServerRole& b) { return a.position > b.position; });
    for (const QJsonObject& flag : objectsOf(json, Key("permissions"))) {
        p.permissions.append(PermissionFlag::fromJson(flag));
    }
    return p;
}

std::optional<QColor> roleColor(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    QString digits = *text;
    if (const qsizetype hash = digits.indexOf(QLatin1Char('#')); hash >= 0) {
        digits.remove(hash, 1);
    }
    // Checked by hand because toULongLong() would also accept surrounding spaces or a "0x" prefix.
    // Only the first "#" was removed, so a second one fails here.
    const bool allHex = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
    bool ok = false;
    // More than 16 significant digits overflow, which leaves `ok` false and gives no colour.
    const quint64 number = allHex ? digits.toULongLong(&ok, 16) : 0;
    if (!ok) {
        return std::nullopt;
    }
    const auto argb = quint32(number & 0xFFFFFFFFu);
    // "#3366CC" has six digits and becomes the opaque FF3366CC; "#803366CC" has eight and keeps
    // its own alpha of 80.
    return QColor::fromRgba(digits.size() > 6 ? argb : (argb | 0xFF000000u));
}

} // namespace ostrim
