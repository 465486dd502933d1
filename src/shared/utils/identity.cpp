#include "shared/utils/identity.h"

#include <algorithm>
#include <array>

namespace ostrim {
namespace {

constexpr std::array<QRgb, 5> kIdentityPalette = {
    0xFF7C5CFC, // violet
    0xFF10B981, // green
    0xFF8B5CF6, // purple
    0xFF06B6D4, // cyan
    0xFFEC4899, // pink
};

// QChar::isSpace is exactly the Unicode White_Space property (tabs, line breaks,
// U+0085, and the Zs, Zl and Zp categories); every such character is in the BMP, so
// looking at single code units is enough.
bool isBlank(QChar c) { return c.isSpace(); }

} // namespace

QRgb identityColor(QStringView id)
{
    quint64 sum = 0;
    for (QChar c : id)
        sum += c.unicode();
    return kIdentityPalette[sum % kIdentityPalette.size()];
}

QString initialsOf(QStringView name, int max)
{
    QStringView first;
    QStringView last;
    int words = 0;
    for (qsizetype i = 0; i < name.size();) {
        if (isBlank(name[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < name.size() && !isBlank(name[end]))
            ++end;
        last = name.sliced(i, end - i);
        if (words++ == 0)
            first = last;
        i = end;
    }
    if (words == 0)
        return QStringLiteral("?");
    if (max >= 2 && words >= 2)
        return (QString(first[0]) + last[0]).toUpper();
    return first.first(std::clamp<qsizetype>(max, 0, first.size())).toString().toUpper();
}

QString shortId(QStringView id)
{
    if (id.isEmpty())
        return QStringLiteral("?");
    return id.first(qMin<qsizetype>(id.size(), 8)).toString();
}

} // namespace ostrim
