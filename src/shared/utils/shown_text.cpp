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

} // namespace ostrim
