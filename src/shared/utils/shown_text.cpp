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
    // Only a name that holds right-to-left letters or marks of direction can reorder the text
    // around it; the others are left as they are, so that what they join reads and compares
    // as before.
    bool turns = false;
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            turns = true;
            break;
        default:
            break;
        }
    }
    // First-strong isolate and its end: the name takes the direction of its own first letter.
    return turns ? QChar(0x2068) + name + QChar(0x2069) : name;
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
