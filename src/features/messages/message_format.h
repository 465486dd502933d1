#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "shared/models/message.h"
#include "shared/models/message_list.h"

namespace ostrim {

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB": one decimal above a kilobyte, no unit above MB.
QString formatBytes(qint64 bytes);

// The local zone's offset from UTC at an instant, as the C library gives it, kept by the
// hour: asking the C library checks the zone file on every call, which a list of rows
// would pay per row. An hour whose two ends differ holds a change of offset (those need
// not fall on a whole hour) and is asked about per instant.
class LocalOffsets {
public:
    int offsetAt(qint64 epochSeconds);
    void clear() { _byHour.clear(); }

private:
    QHash<qint64, int> _byHour;
};

// The instant on the local clock: the same date and time as a local-time value of it,
// held as a fixed offset so that reading it costs no call into the zone. The offsets are
// looked up again after a second, so a change of the machine's zone shows in new rows
// at once. A UTC value stays UTC.
QDateTime localTimeOf(const DateTime& instant);
QDateTime localTimeOf(const DateTime& instant, LocalOffsets& offsets);

// "15:05" on the 24-hour clock, else "3:05 PM", always in English. Both give an empty text
// for an invalid time (a message whose time could not be read).
QString clockText(const QDateTime& time, bool clock24h);
// "Today at 15:05", "Yesterday at 23:59" (the calendar day of the instant 24 h before `now`),
// else "12/03/2025 09:15".
QString formatTimestamp(const QDateTime& at, const QDateTime& now, bool clock24h);

// The author as the message row names them: display name, else username, else "Unknown".
QString shownAuthorName(const Message& message);

// Whether the signed-in user reacted: the reacting ids decide when the reaction lists
// them, else the reaction's own flag.
bool hasReacted(const Reaction& reaction, const std::optional<QString>& userId);

// A message of the signed-in user: never when no one is signed in or the author is unknown.
bool isOwnMessage(const Message& message, const std::optional<QString>& userId);

// The width an inline image is drawn at: its own width up to `maxWidth`, or three quarters
// of `maxWidth` when its width is unknown (absent, zero or negative).
int imageDisplayWidth(const Attachment& attachment, int maxWidth);

// Whether row `index` of a newest-first list continues the message above it (index + 1):
// same author, less than the grouping window later (a negative gap counts as less); never
// when either time is unknown.
bool isGroupedAt(const MessageList& messages, qsizetype index, bool compactGrouping, qint64 windowMinutes);

// "ada is typing...", "ada and bo are typing...", "Several people are typing...".
QString typingText(const QStringList& names);

} // namespace ostrim
