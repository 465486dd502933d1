#pragma once

#include "shared/models/attachment.h"
#include "shared/models/reaction.h"
#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace ostrim {

// The kind of a message; travels by its name.
enum class MessageType { defaultMsg, system, reply };

// "MessageType.reply" and so on.
QString toString(MessageType type);

struct MessageChanges;

// One message of a channel or a direct conversation, as the backend sends it, plus the
// client's optimistic-sending fields (isSending, isFailed, nonce) that share its wire
// format. Records are values: a changed message is a new record (copyWith). Every
// field has an initialiser, so designated initialisers may leave any of them out.
struct Message {
    QString id{};
    QString channelId{};
    QString authorId{};
    QString content{}; // the body as written
    MessageType type = MessageType::defaultMsg;
    std::optional<QString> replyToId{};
    QList<Attachment> attachments{};
    QList<Reaction> reactions{};
    bool pinned = false;
    std::optional<DateTime> editedAt{};  // local value when read
    std::optional<DateTime> createdAt{}; // local value when read; none only when read with Dates::lenient
    std::optional<QString> authorUsername{};
    std::optional<QString> authorDisplayName{};
    std::optional<QString> authorAvatarUrl{};
    std::shared_ptr<const Message> replyTo{}; // the replied-to message, when the wire carries it
    bool isSending = false;
    bool isFailed = false;
    std::optional<QString> nonce{}; // matches an optimistic copy with the stored message
    std::optional<QJsonObject> metadata{}; // held as decoded; the cards interpret it

    // How the two dates are read: strictly (an unreadable or absent "created_at" fails the
    // message), or leniently, where a date that cannot be read is no date, so one damaged
    // message of a page costs only its time and never the page.
    enum class Dates { strict, lenient };

    // Strict: throws TypeError, FormatError or ArgumentError (shared/utils/decode_error.h);
    // a failure inside an attachment, a reaction or the replied-to message fails the
    // whole message. Both dates are converted to local time. An attachment or a reaction
    // repeated inside the message is kept once, at its first occurrence (a reaction is
    // named by its emoji).
    static Message fromJson(const QJsonObject &json, Dates dates = Dates::strict);
    // Dates are written as local ISO text (no "Z") when they are local values.
    QJsonObject toJson() const;
    Message copyWith(const MessageChanges &changes) const;
    QString toString() const;

    // All fields; replyTo by content, metadata as a map (key order does not matter).
    friend bool operator==(const Message &a, const Message &b);
};

// The fields a copy replaces; the others keep their values:
//   message.copyWith({.isSending = false, .isFailed = true})
struct MessageChanges {
    std::optional<QString> id{};
    std::optional<QString> channelId{};
    std::optional<QString> authorId{};
    std::optional<QString> content{};
    std::optional<MessageType> type{};
    std::optional<QString> replyToId{};
    std::optional<QList<Attachment>> attachments{};
    std::optional<QList<Reaction>> reactions{};
    std::optional<bool> pinned{};
    std::optional<DateTime> editedAt{};
    std::optional<DateTime> createdAt{};
    std::optional<QString> authorUsername{};
    std::optional<QString> authorDisplayName{};
    std::optional<QString> authorAvatarUrl{};
    std::shared_ptr<const Message> replyTo{};
    std::optional<bool> isSending{};
    std::optional<bool> isFailed{};
    std::optional<QString> nonce{};
    std::optional<QJsonObject> metadata{};
};

size_t qHash(const Message &message, size_t seed = 0);

} // namespace ostrim
