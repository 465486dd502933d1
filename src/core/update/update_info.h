#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace ostrim {

// One offer from the update feed.
struct UpdateInfo {
    QString version;                           // as the feed writes it
    QString url;                               // the installer's address
    qint64 length = 0;                         // bytes; 0 when the feed gives no number
    std::optional<QString> installerArguments; // one string, arguments separated by spaces

    // Whether `version` is newer than the running version (kAppVersion).
    bool isNewer() const;
    // The numeric pieces of a version: split at ".", each piece's digits read as one
    // number (none, or too many to read, give 0).
    static QList<qint64> segments(const QString& version);
    // Whether `a` is newer than `b`, piece by piece (a missing piece counts as 0).
    static bool isNewer(const QString& a, const QString& b);

    bool operator==(const UpdateInfo&) const = default;
};

} // namespace ostrim
