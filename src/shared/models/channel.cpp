/*
 * Converts channels and their categories to and from JSON records, and gives both a debug text and
 * a hash. A category reads and writes its channels through the Channel functions, so an error
 * thrown by one channel passes through the category to the caller. The type names in one table
 * serve both directions, which keeps reading and writing in step.
 */
#include "shared/models/channel.h"

#include "shared/models/json_read.h"
#include "shared/models/record_form.h"

namespace ostrim {

using namespace Qt::StringLiterals;

namespace {

// Indexed by the enum's numeric value, so the order must be that of ChannelType: "dm" stands at
// index 4, as ChannelType::dm does. A new type needs its name at the same position and a larger
// array size.
constexpr std::array<QLatin1StringView, 7> kTypeNames = {
    "text"_L1, "voice"_L1, "announcement"_L1, "forum"_L1, "dm"_L1, "groupDm"_L1, "game"_L1,
};

} // namespace

QString toString(ChannelType type) { return "ChannelType."_L1 + wireName(type); }

// The index is not checked, so the value must be one of the declared types.
QString wireName(ChannelType type) { return kTypeNames[static_cast<int>(type)]; }

Channel Channel::fromJson(const QJsonObject &json)
{
    Channel c;
    c.id = json::requireText(json, "id"_L1);
    c.serverId = json::optionalText(json, "server_id"_L1);
    c.name = json::requireText(json, "name"_L1);
    // Text is the fallback for a missing or null type only; an unknown name throws and lists the
    // accepted ones.
    c.type = json::enumByName(json, "type"_L1, kTypeNames, ChannelType::text);
    c.categoryId = json::optionalText(json, "category_id"_L1);
    c.topic = json::optionalText(json, "topic"_L1);
    // A missing or null number reads as 0, and a fraction is cut: 2.7 gives 2.
    c.position = json::integerOr(json, "position"_L1, 0);
    c.unreadCount = json::integerOr(json, "unread_count"_L1, 0);
    c.lastMessageId = json::optionalText(json, "last_message_id"_L1);
    c.lastMessageAt = json::optionalDate(json, "last_message_at"_L1);
    // The creation time must be present, unlike the time of the last message, which a channel
    // without messages can leave out.
    c.createdAt = json::requireDate(json, "created_at"_L1);
    return c;
}

QJsonObject Channel::toJson() const
{
    // Empty optionals are written as null and not left out, so the record always has the same
    // keys; fromJson takes null and a missing key alike.
    return {
        {"id"_L1, id},
        {"server_id"_L1, json::orNull(serverId)},
        {"name"_L1, name},
        {"type"_L1, wireName(type)},
        {"category_id"_L1, json::orNull(categoryId)},
        {"topic"_L1, json::orNull(topic)},
        {"position"_L1, position},
        {"unread_count"_L1, unreadCount},
        {"last_message_id"_L1, json::orNull(lastMessageId)},
        {"last_message_at"_L1, json::orNull(lastMessageAt)},
        {"created_at"_L1, createdAt.toIso8601String()},
    };
}

QString Channel::toString() const
{
    // The labels are the member names, not the JSON keys, so this text is not meant to be read
    // back.
    return detail::RecordText("Channel")
        .field("id", id)
        .field("serverId", serverId)
        .field("name", name)
        .field("type", type)
        .field("categoryId", categoryId)
        .field("topic", topic)
        .field("position", position)
        .field("unreadCount", unreadCount)
        .field("lastMessageId", lastMessageId)
        .field("lastMessageAt", lastMessageAt)
        .field("createdAt", createdAt)
        .done();
}

ChannelCategory ChannelCategory::fromJson(const QJsonObject &json)
{
    ChannelCategory c;
    c.id = json::requireText(json, "id"_L1);
    c.serverId = json::requireText(json, "server_id"_L1);
    c.name = json::requireText(json, "name"_L1);
    c.position = json::integerOr(json, "position"_L1, 0);
    // A missing list gives a category without channels. The channels stay in the order received;
    // their position numbers are not used to sort them here.
    c.channels = json::recordList<Channel>(json, "channels"_L1, &Channel::fromJson);
    return c;
}

QJsonObject ChannelCategory::toJson() const
{
    return {
        {"id"_L1, id},
        {"server_id"_L1, serverId},
        {"name"_L1, name},
        {"position"_L1, position},
        {"channels"_L1, json::writeList(channels)},
    };
}

QString ChannelCategory::toString() const
{
    return detail::RecordText("ChannelCategory")
        .field("id", id)
        .field("serverId", serverId)
        .field("name", name)
        .field("position", position)
        .field("channels", channels)
        .done();
}

// Takes in every member that equality compares. Leaving one out would still be correct but cause
// more collisions; adding something equality ignores would break lookups.
size_t qHash(const Channel &c, size_t seed)
{
    return detail::RecordHash("Channel", seed)
        .add(c.id)
        .add(c.serverId)
        .add(c.name)
        .add(c.type)
        .add(c.categoryId)
        .add(c.topic)
        .add(c.position)
        .add(c.unreadCount)
        .add(c.lastMessageId)
        .add(c.lastMessageAt)
        .add(c.createdAt)
        .done();
}

size_t qHash(const ChannelCategory &c, size_t seed)
{
    // The channels count too, as they do for equality: one more unread message in a channel makes
    // it a different category value, so a category used as a hash key must not change.
    return detail::RecordHash("ChannelCategory", seed)
        .add(c.id)
        .add(c.serverId)
        .add(c.name)
        .add(c.position)
        .add(c.channels)
        .done();
}

} // namespace ostrim
