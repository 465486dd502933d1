/*
 * Reads a reaction from JSON and writes, prints and hashes it, each over the same four fields. The
 * count is taken as sent and is not checked against the number of user ids.
 */
#include "shared/models/reaction.h"

#include "shared/models/json_read.h"
#include "shared/models/record_form.h"

namespace ostrim {

using namespace Qt::StringLiterals;

Reaction Reaction::fromJson(const QJsonObject &json)
{
    Reaction r;
    r.emoji = json::requireText(json, "emoji"_L1);
    r.count = json::requireInteger(json, "count"_L1);
    r.reacted = json::flag(json, "reacted"_L1);
    const QJsonArray ids = json::listOrEmpty(json, "user_ids"_L1);
    r.userIds.reserve(ids.size());
    for (const QJsonValueConstRef id : ids) {
        // One id that is not text fails the whole reaction; skipping it would leave a shorter list
        // with no sign of the loss.
        if (!id.isString())
            json::throwElementTypeError("user_ids"_L1, "text", id);
        r.userIds.append(id.toString());
    }
    return r;
}

QJsonObject Reaction::toJson() const
{
    return {
        {"emoji"_L1, emoji},
        {"count"_L1, count},
        {"reacted"_L1, reacted},
        {"user_ids"_L1, QJsonArray::fromStringList(userIds)},
    };
}

QString Reaction::toString() const
{
    return detail::RecordText("Reaction")
        .field("emoji", emoji)
        .field("count", count)
        .field("reacted", reacted)
        .field("userIds", userIds)
        .done();
}

size_t qHash(const Reaction &r, size_t seed)
{
    // Uses the fields that the defaulted comparison uses, so equal reactions hash alike.
    return detail::RecordHash("Reaction", seed).add(r.emoji).add(r.count).add(r.reacted).add(r.userIds).done();
}

} // namespace ostrim
