/*
 * Builds the two requests on the "/dms" path, where only the method and body tell listing from
 * opening, and decodes both answers through DmInfo::fromJson.
 */
#include "features/direct_messages/dm_endpoints.h"

#include <stdexcept>

#include <QJsonObject>

#include "core/network/answer_list.h"

namespace ostrim::dm_endpoints {

namespace {
const QString dmsPath = QStringLiteral("/dms");
} // namespace

ApiRequest list() { return {"GET", dmsPath, {}, {}, std::nullopt}; }

ApiRequest open(const QString& userId) { return {"POST", dmsPath, {}, {}, QJsonObject{{QStringLiteral("user_id"), userId}}}; }

QList<DmInfo> readList(const ApiResponse& answer)
{
    // toObject() turns an element that is no object into an empty one, which fromJson then refuses
    // for want of an "id".
    return answerList<DmInfo>(answer, "dms", [](const QJsonValue& v) { return DmInfo::fromJson(v.toObject()); });
}

DmInfo readOpened(const ApiResponse& answer)
{
    const QJsonValue dm = answer.object().value(QStringLiteral("dm"));
    if (!dm.isObject()) {
        throw std::runtime_error("the answer has no \"dm\" object");
    }
    return DmInfo::fromJson(dm.toObject());
}

} // namespace ostrim::dm_endpoints
