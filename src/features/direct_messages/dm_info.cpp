#include "features/direct_messages/dm_info.h"

#include <QJsonArray>

#include "shared/utils/decode_error.h"

namespace ostrim {

DmInfo DmInfo::fromJson(const QJsonObject& json)
{
    DmInfo dm;
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (!id.isString()) {
        throw TypeError(QStringLiteral("a direct message needs a text \"id\""));
    }
    dm.id = id.toString();
    const QJsonValue name = json.value(QStringLiteral("name"));
    dm.name = name.isString() ? name.toString() : QStringLiteral("Direct Message");
    for (const QJsonValue& member : json.value(QStringLiteral("members")).toArray()) {
        if (!member.isObject()) {
            throw TypeError(QStringLiteral("a direct message member must be an object"));
        }
        dm.members.append(member.toObject());
    }
    return dm;
}

} // namespace ostrim
