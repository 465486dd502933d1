#include "shared/widgets/text_escaping.h"

#include <QLatin1Char>
#include <QLatin1String>
#include <QTextDocument>

namespace ostrim::detail {

QString escapeMnemonic(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    // Escaped inside a tag it is read as rich text whose entities stand for what was written,
    // spaces and line breaks included.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(text.toHtmlEscaped());
}

} // namespace ostrim::detail
