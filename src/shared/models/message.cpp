/*
 * Converts messages from and to JSON, prints, compares and hashes them, and makes changed copies.
 * Reading goes field by field through the json helpers, brings both dates to local time, drops
 * repeated attachments and reactions, and recurses into a nested replied-to message. Writing,
 * printing, comparing and hashing walk the same nineteen fields and descend into that reply too. A
 * field added to Message has to be added to each of these and to copyWith.
 */
#include "shared/models/message.h"

#include "shared/models/json_read.h"
#include "shared/models/record_form.h"

#include <QSet>

namespace ostrim {

using namespace Qt::StringLiterals;

namespace {

// Indexed by the numeric value of MessageType, so the order must follow the enum: reply is 2 and
// picks the third name. Reading, writing and toString share this table, so renaming an entry also
// changes the wire format.
constexpr std::array<QLatin1StringView, 3> kTypeNames = {"defaultMsg"_L1, "system"_L1, "reply"_L1};

// Server times arrive in UTC; the message list shows and compares them as the viewer's
// wall-clock time. A text without a zone is already local.
DateTime localInstant(const QJsonObject &json, json::Key key) { return json::requireDate(json, key).toLocal(); }

std::optional<DateTime> localInstantOrNull(const QJsonObject &json, json::Key key)
{
    if (auto date = json::optionalDate(json, key))
        return date->toLocal();
    return std::nullopt;
}

// Whatever the value holds, a date only when it is a text that parses.
std::optional<DateTime> lenientLocalInstant(const QJsonObject &json, json::Key key)
{
    // A missing key yields an undefined value, which is not a string either, so absent, null and
    // numeric dates all end as no date.
    const QJsonValue v = json.value(key);
    if (!v.isString())
        return std::nullopt;
    if (auto date = DateTime::tryParse(v.toString()))
        return date->toLocal();
    return std::nullopt;
}

// The first record of each name; later ones with the same name are dropped, as in every
// list the client reads, so a row never shows one attachment or one reaction twice.
template <typename Record, typename Name>
QList<Record> firstOfEachName(QList<Record> records, Name name)
{
    if (records.size() < 2)
        return records;
    QSet<QString> seen;
    seen.reserve(records.size());
    // The predicate relies on running from front to back: for names a, b, a the set already holds
    // a and b at the third record, so that one goes and the first a stays.
    records.removeIf([&](const Record &r) {
        const QString key = name(r);
        if (seen.contains(key))
            return true;
        seen.insert(key);
        return false;
    });
    return records;
}

// An empty change leaves the field alone, so a copy can set or replace an optional field but
// cannot clear it.
template <typename T>
std::optional<T> firstOf(const std::optional<T> &change, const std::optional<T> &current)
{
    return change ? change : current;
}

} // namespace

QString toString(MessageType type)
{
    return "MessageType."_L1 + kTypeNames[static_cast<int>(type)];
}

Message Message::fromJson(const QJsonObject &json, Dates dates)
{
    // The mode governs only the two dates here and those of the replied-to message; the other
    // fields are read the same way in either mode.
    const bool strict = dates == Dates::strict;
    Message m;
    m.id = json::requireText(json, "id"_L1);
    m.channelId = json::requireText(json, "channel_id"_L1);
    m.authorId = json::requireText(json, "author_id"_L1);
    m.content = json::requireText(json, "content"_L1);
    m.type = json::enumByName(json, "type"_L1, kTypeNames, MessageType::defaultMsg);
    m.replyToId = json::optionalText(json, "reply_to_id"_L1);
    m.attachments = firstOfEachName(json::recordList<Attachment>(json, "attachments"_L1, &Attachment::fromJson),
                                    [](const Attachment &a) { return a.id; });
    // Reactions with the same emoji are not merged: with counts 3 and 2 the first keeps its 3 and
    // its own user ids, and the second is discarded whole.
    m.reactions = firstOfEachName(json::recordList<Reaction>(json, "reactions"_L1, &Reaction::fromJson),
                                  [](const Reaction &r) { return r.emoji; });
    m.pinned = json::flag(json, "pinned"_L1);
    m.editedAt = strict ? localInstantOrNull(json, "edited_at"_L1) : lenientLocalInstant(json, "edited_at"_L1);
    m.createdAt = strict ? std::optional(localInstant(json, "created_at"_L1)) : lenientLocalInstant(json, "created_at"_L1);
    m.authorUsername = json::optionalText(json, "author_username"_L1);
    m.authorDisplayName = json::optionalText(json, "author_display_name"_L1);
    m.authorAvatarUrl = json::optionalText(json, "author_avatar_url"_L1);
    // A reply inside the reply is followed in turn. The result is shared as const, so copies of
    // this message can point to one reply.
    if (const auto replyTo = json::optionalObject(json, "reply_to"_L1))
        m.replyTo = std::make_shared<const Message>(fromJson(*replyTo, dates));
    m.isSending = json::flag(json, "is_sending"_L1);
    m.isFailed = json::flag(json, "is_failed"_L1);
    m.nonce = json::optionalText(json, "nonce"_L1);
    m.metadata = json::optionalObject(json, "metadata"_L1);
    return m;
}

QJsonObject Message::toJson() const
{
    // An absent reply or absent metadata is written as an explicit null, so its key is still
    // present in the object.
    return {
        {"id"_L1, id},
        {"channel_id"_L1, channelId},
        {"author_id"_L1, authorId},
        {"content"_L1, content},
        {"type"_L1, kTypeNames[static_cast<int>(type)]},
        {"reply_to_id"_L1, json::orNull(replyToId)},
        {"attachments"_L1, json::writeList(attachments)},
        {"reactions"_L1, json::writeList(reactions)},
        {"pinned"_L1, pinned},
        {"edited_at"_L1, json::orNull(editedAt)},
        {"created_at"_L1, json::orNull(createdAt)},
        {"author_username"_L1, json::orNull(authorUsername)},
        {"author_display_name"_L1, json::orNull(authorDisplayName)},
        {"author_avatar_url"_L1, json::orNull(authorAvatarUrl)},
        {"reply_to"_L1, replyTo ? QJsonValue(replyTo->toJson()) : QJsonValue()},
        {"is_sending"_L1, isSending},
        {"is_failed"_L1, isFailed},
        {"nonce"_L1, json::orNull(nonce)},
        {"metadata"_L1, metadata ? QJsonValue(*metadata) : QJsonValue()},
    };
}

Message Message::copyWith(const MessageChanges &c) const
{
    // Values reach the members of Message by position, so this list must keep their order of
    // declaration. Neighbours of one type, such as id and channelId, could be swapped without a
    // compile error.
    return {
        c.id.value_or(id),
        c.channelId.value_or(channelId),
        c.authorId.value_or(authorId),
        c.content.value_or(content),
        c.type.value_or(type),
        firstOf(c.replyToId, replyToId),
        c.attachments.value_or(attachments),
        c.reactions.value_or(reactions),
        c.pinned.value_or(pinned),
        firstOf(c.editedAt, editedAt),
        firstOf(c.createdAt, createdAt),
        firstOf(c.authorUsername, authorUsername),
        firstOf(c.authorDisplayName, authorDisplayName),
        firstOf(c.authorAvatarUrl, authorAvatarUrl),
        c.replyTo ? c.replyTo : replyTo,
        c.isSending.value_or(isSending),
        c.isFailed.value_or(isFailed),
        firstOf(c.nonce, nonce),
        firstOf(c.metadata, metadata),
    };
}

QString Message::toString() const
{
    return detail::RecordText("Message")
        .field("id", id)
        .field("channelId", channelId)
        .field("authorId", authorId)
        .field("content", content)
        .field("type", type)
        .field("replyToId", replyToId)
        .field("attachments", attachments)
        .field("reactions", reactions)
        .field("pinned", pinned)
        .field("editedAt", editedAt)
        .field("createdAt", createdAt)
        .field("authorUsername", authorUsername)
        .field("authorDisplayName", authorDisplayName)
        .field("authorAvatarUrl", authorAvatarUrl)
        .field("replyTo", replyTo)
        .field("isSending", isSending)
        .field("isFailed", isFailed)
        .field("nonce", nonce)
        .field("metadata", metadata)
        .done();
}

bool operator==(const Message &a, const Message &b)
{
    // The pointer comparison settles two absent replies, or two copies sharing one record, without
    // looking inside. Otherwise both must be present before their contents are compared; one
    // present and one absent is a difference.
    const bool sameReply = a.replyTo == b.replyTo || (a.replyTo && b.replyTo && *a.replyTo == *b.replyTo);
    return a.id == b.id && a.channelId == b.channelId && a.authorId == b.authorId && a.content == b.content
        && a.type == b.type && a.replyToId == b.replyToId && a.attachments == b.attachments
        && a.reactions == b.reactions && a.pinned == b.pinned && a.editedAt == b.editedAt
        && a.createdAt == b.createdAt && a.authorUsername == b.authorUsername
        && a.authorDisplayName == b.authorDisplayName && a.authorAvatarUrl == b.authorAvatarUrl && sameReply
        && a.isSending == b.isSending && a.isFailed == b.isFailed && a.nonce == b.nonce
        && a.metadata == b.metadata;
}

size_t qHash(const Message &m, size_t seed)
{
    // Takes in the same fields as the comparison and hashes the reply by content, not by pointer,
    // so equal messages holding separate copies of one reply still hash alike, as QSet and QHash
    // need.
    return detail::RecordHash("Message", seed)
        .add(m.id)
        .add(m.channelId)
        .add(m.authorId)
        .add(m.content)
        .add(m.type)
        .add(m.replyToId)
        .add(m.attachments)
        .add(m.reactions)
        .add(m.pinned)
        .add(m.editedAt)
        .add(m.createdAt)
        .add(m.authorUsername)
        .add(m.authorDisplayName)
        .add(m.authorAvatarUrl)
        .add(m.replyTo)
        .add(m.isSending)
        .add(m.isFailed)
        .add(m.nonce)
        .add(m.metadata)
        .done();
}

} // namespace ostrim
