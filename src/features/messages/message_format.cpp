/*
 * Turns message data into what the rows show: sizes, times, names, image widths, grouping and the
 * typing line. Apart from the time conversion these are pure functions of their arguments. An
 * instant first goes through localTimeOf, which takes the zone's offset from a cache kept per
 * thread, and the resulting QDateTime is then given to clockText or formatTimestamp.
 */
#include "features/messages/message_format.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include <QLocale>

#include "shared/utils/shown_text.h"

namespace ostrim {

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    // The unit is chosen before rounding, so 1048575 bytes, which is 1023.999 KB, reads "1024.0
    // KB", and one byte more reads "1.0 MB".
    if (bytes > 1048575) {
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

namespace {

constexpr qint64 kHour = 3600;
// Marks an hour with a change of offset in it.
constexpr int kChanges = std::numeric_limits<int>::min();

// Division rounding down, where C++ rounds toward zero: -1 / 3600 is 0, but the remainder is not
// zero and the signs differ, so the result is -1. Instants before 1970 need this to fall into the
// right hour.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int libraryOffsetAt(qint64 epochSeconds)
{
    return QDateTime::fromSecsSinceEpoch(epochSeconds, Qt::LocalTime).offsetFromUtc();
}

} // namespace

int LocalOffsets::offsetAt(qint64 epochSeconds)
{
    const qint64 hour = floorDiv(epochSeconds, kHour);
    auto it = _byHour.constFind(hour);
    if (it == _byHour.cend()) {
        // The first and last second of the hour are compared; hour 0 covers seconds 0 to 3599. The
        // marker stored when they differ is the smallest int, which no real offset can equal.
        const int first = libraryOffsetAt(hour * kHour);
        const int last = libraryOffsetAt(hour * kHour + kHour - 1);
        it = _byHour.insert(hour, first == last ? first : kChanges);
    }
    return *it == kChanges ? libraryOffsetAt(epochSeconds) : *it;
}

QDateTime localTimeOf(const DateTime& instant, LocalOffsets& offsets)
{
    if (instant.isUtc()) {
        return instant.toQDateTime();
    }
    // Both steps round down, so an instant one microsecond before 1970 becomes millisecond -1 and
    // second -1, not 0.
    const qint64 ms = floorDiv(instant.microsecondsSinceEpoch(), 1000);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsets.offsetAt(floorDiv(ms, 1000)));
}

QDateTime localTimeOf(const DateTime& instant)
{
    using Clock = std::chrono::steady_clock;
    // Each thread has a cache of its own, so no lock is needed.
    thread_local LocalOffsets offsets;
    thread_local Clock::time_point cleared;
    // The steady clock does not jump when the machine's time is set, so the cache's age stays
    // true.
    if (const Clock::time_point now = Clock::now(); now - cleared >= std::chrono::seconds(1)) {
        offsets.clear();
        cleared = now;
    }
    return localTimeOf(instant, offsets);
}

QString clockText(const QDateTime& time, bool clock24h)
{
    // Built once and fixed to English, so that AM and PM do not follow the system's language.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (!time.isValid()) {
        return {}; // a message whose time could not be read shows none
    }
    return english.toString(time, clock24h ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

QString formatTimestamp(const QDateTime& at, const QDateTime& now, bool clock24h)
{
    if (!at.isValid()) {
        return {};
    }
    // The calendar dates are compared as they stand, so both times must be on the same clock. A
    // date after today gets the full form.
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
    // Once ids are listed, the reaction's own flag no longer counts: with nobody signed in the
    // answer is no.
    return userId && reaction.userIds.contains(*userId);
}

bool isOwnMessage(const Message& message, const std::optional<QString>& userId)
{
    // Two empty ids would compare equal, so both are ruled out first.
    return userId && !userId->isEmpty() && !message.authorId.isEmpty() && *userId == message.authorId;
}

int imageDisplayWidth(const Attachment& attachment, int maxWidth)
{
    if (attachment.width && *attachment.width > 0) {
        // Clamped as a 64-bit value before narrowing to int; `maxWidth` must not be negative. With
        // a maximum of 400, a width of 800 gives 400, and an unknown width gives 300 below.
        return int(std::clamp<qint64>(*attachment.width, 0, maxWidth));
    }
    return int(maxWidth * 0.75);
}

bool isGroupedAt(const MessageList& messages, qsizetype index, bool compactGrouping, qint64 windowMinutes)
{
    // The oldest row has nothing above it and so starts a group.
    if (!compactGrouping || index < 0 || index + 1 >= messages.size()) {
        return false;
    }
    const Message& current = messages[index];
    const Message& above = messages[index + 1];
    if (current.authorId != above.authorId) {
        return false;
    }
    if (!current.createdAt || !above.createdAt) {
        return false; // with a time unknown the two may be far apart
    }
    const qint64 gapMicros = current.createdAt->microsecondsSinceEpoch() - above.createdAt->microsecondsSinceEpoch();
    // A window of 5 minutes is 300000000 microseconds; a gap of exactly that much starts a new
    // group.
    return gapMicros < windowMinutes * 60 * 1000000;
}

QString typingText(const QStringList& names)
{
    if (names.size() == 1) {
        return isolated(names.first()) + QStringLiteral(" is typing...");
    }
    if (names.size() == 2) {
        return isolated(names.first()) + QStringLiteral(" and ") + isolated(names.last()) + QStringLiteral(" are typing...");
    }
    // Reached for any count but one or two, zero included, so an empty list is for the caller to
    // leave out.
    return QStringLiteral("Several people are typing...");
}

} // namespace ostrim
