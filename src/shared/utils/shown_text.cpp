#include "shared/utils/shown_text.h"

#include <QLocale>

namespace ostrim {

QString leadingUnits(const QString& text, qsizetype units)
{
    if (text.size() <= units) {
        return text;
    }
    qsizetype end = units;
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return text.left(end);
}

QString shownLine(const QString& text) { return leadingUnits(text, kShownLineUnits); }

QString shownBody(const QString& text)
{
    if (text.size() <= kShownBodyUnits) {
        return text;
    }
    return leadingUnits(text, kShownBodyUnits) + QStringLiteral("…\n\n")
           + QStringLiteral("(Shortened: %1 of %2 characters shown.)")
                 .arg(QLocale(QLocale::English).toString(kShownBodyUnits), QLocale(QLocale::English).toString(text.size()));
}

QString isolated(const QString& name)
{
    // First-strong isolate and its end: the name takes the direction of its own first letter.
    return QChar(0x2068) + name + QChar(0x2069);
}

QString shownFileName(const QString& name)
{
    const auto turnsDirection = [](char16_t c) {
        return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    };
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (turnsDirection(c.unicode())) {
            shown += QStringLiteral("[U+%1]").arg(int(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += c;
        }
    }
    return isolated(shown);
}

} // namespace ostrim
