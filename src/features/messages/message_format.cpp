#include "features/messages/message_format.h"

#include <algorithm>

#include <QLocale>

namespace ostrim {

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes > 1048575) {
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString clockText(const QDateTime& time, bool clock24h)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time, clock24h ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

QString formatTimestamp(const QDateTime& at, const QDateTime& now, bool clock24h)
{
    const QDate day = at.date();
    if (day == now.date()) {
        return QStringLiteral("Today at ") + clockText(at, clock24h);
    }
    if (day == now.addSecs(-86400).date()) {
        return QStringLiteral("Yesterday at ") + clockText(at, clock24h);
    }
    return day.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + clockText(at, clock24h);
}

QString shownAuthorName(const Message& message)
{
    if (message.authorDisplayName) {
        return *message.authorDisplayName;
    }
    if (message.authorUsername) {
        return *message.authorUsername;
    }
    return QStringLiteral("Unknown");
}

bool hasReacted(const Reaction& reaction, const std::optional<QString>& userId)
{
    if (reaction.userIds.isEmpty()) {
        return reaction.reacted;
    }
    return userId && reaction.userIds.contains(*userId);
}

bool isOwnMessage(const Message& message, const std::optional<QString>& userId)
{
    return userId && !userId->isEmpty() && !message.authorId.isEmpty() && *userId == message.authorId;
}

int imageDisplayWidth(const Attachment& attachment, int maxWidth)
{
    if (attachment.width && *attachment.width > 0) {
        return int(std::clamp<qint64>(*attachment.width, 0, maxWidth));
    }
    return int(maxWidth * 0.75);
}

bool isGroupedAt(const MessageList& messages, qsizetype index, bool compactGrouping, qint64 windowMinutes)
{
    if (!compactGrouping || index < 0 || index + 1 >= messages.size()) {
        return false;
    }
    const Message& current = messages[index];
    const Message& above = messages[index + 1];
    if (current.authorId != above.authorId) {
        return false;
    }
    const qint64 gapMicros = current.createdAt.microsecondsSinceEpoch() - above.createdAt.microsecondsSinceEpoch();
    return gapMicros < windowMinutes * 60 * 1000000;
}

QString typingText(const QStringList& names)
{
    if (names.size() == 1) {
        return names.first() + QStringLiteral(" is typing...");
    }
    if (names.size() == 2) {
        return names.first() + QStringLiteral(" and ") + names.last() + QStringLiteral(" are typing...");
    }
    return QStringLiteral("Several people are typing...");
}

} // namespace ostrim
