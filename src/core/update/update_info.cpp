/*
 * Orders dotted version strings numerically: both are cut into segments and the first unequal pair
 * decides, for an offer against the running version too.
 */
#include "core/update/update_info.h"

#include "core/version/version.h"

namespace ostrim {

QList<qint64> UpdateInfo::segments(const QString& version)
{
    QList<qint64> out;
    for (const QString& piece : version.split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : piece) {
            // Other characters are skipped without ending the number: "0-beta3" leaves "03", read
            // as 3.
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
                digits.append(c);
            }
        }
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        out.append(ok ? n : 0);
    }
    return out;
}

bool UpdateInfo::isNewer(const QString& a, const QString& b)
{
    const QList<qint64> x = segments(a);
    const QList<qint64> y = segments(b);
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qint64 l = i < x.size() ? x[i] : 0;
        const qint64 r = i < y.size() ? y[i] : 0;
        // Compared as numbers, 1.10 is newer than 1.9.
        if (l != r) {
            return l > r;
        }
    }
    // Equal versions, such as 1.2 and 1.2.0, are not newer either way.
    return false;
}

bool UpdateInfo::isNewer() const { return isNewer(version, QString::fromLatin1(kAppVersion)); }

} // namespace ostrim
