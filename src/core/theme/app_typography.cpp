/*
 * Turns a TextStyle into concrete text attributes. One fixed table, spec(), supplies the numbers
 * from which the fonts and line heights are built, while colours are picked from the palette
 * passed in. apply() puts font, colour and style name on a label, and the theme's stylesheet
 * builds its label rules from the same functions, so both give the same look. No state is kept
 * between calls.
 */
#include "core/theme/app_typography.h"

#include <cmath>

#include <QLabel>
#include <QStyle>

#include "core/theme/halvo_colors.h"

namespace ostrim::AppTypography {

StyleSpec spec(TextStyle style)
{
    // Values are in the order pixelSize, weight, height, letterSpacing.
    switch (style) {
    case TextStyle::displayLarge: return {36, 700, 1.15, 0};
    case TextStyle::displayMedium: return {30, 700, 1.18, 0};
    case TextStyle::displaySmall: return {24, 600, 1.2, 0};
    case TextStyle::headlineLarge: return {24, 600, 1.2, 0};
    case TextStyle::headlineMedium: return {20, 600, 1.25, 0};
    case TextStyle::headlineSmall: return {18, 600, 1.3, 0};
    case TextStyle::titleLarge: return {18, 600, 1.3, 0};
    case TextStyle::titleMedium: return {15, 600, 1.3, 0};
    case TextStyle::titleSmall: return {13, 600, 1.35, 0};
    case TextStyle::bodyLarge: return {14, 400, 1.45, 0};
    case TextStyle::bodyMedium: return {13, 400, 1.45, 0};
    case TextStyle::bodySmall: return {12, 400, 1.4, 0};
    case TextStyle::labelLarge: return {13, 500, 1.2, 0};
    case TextStyle::labelMedium: return {12, 500, 1.2, 0};
    case TextStyle::labelSmall: return {11, 600, 1.2, 0.4};
    }
    // Reached only for a value outside the enumeration, which gets the figures of bodyMedium.
    return {13, 400, 1.45, 0};
}

QFont font(TextStyle style)
{
    const StyleSpec s = spec(style);
    QFont f(QString::fromLatin1(family));
    // Where Inter is not installed the system's sans-serif takes its place.
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(s.pixelSize);
    f.setWeight(QFont::Weight(s.weight));
    if (s.letterSpacing != 0) {
        f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    }
    return f;
}

QFont font(TextStyle style, FontChange change)
{
    QFont f = font(style);
    // Zero or a negative size keeps the style's own.
    if (change.pixelSize > 0) {
        f.setPixelSize(change.pixelSize);
    }
    if (change.weight) {
        f.setWeight(*change.weight);
    }
    return f;
}

QColor color(TextStyle style, const HalvoColors& colors)
{
    switch (style) {
    case TextStyle::bodySmall:
    case TextStyle::labelMedium:
        return colors.textSecondary;
    case TextStyle::labelSmall:
        return colors.textMuted;
    default:
        return colors.textPrimary;
    }
}

int lineHeight(TextStyle style)
{
    const StyleSpec s = spec(style);
    // Rounds to nearest: bodyMedium gives 13 * 1.45 = 18.85, so 19, where a plain cast would give
    // 18.
    return int(std::lround(s.pixelSize * s.height));
}

QString name(TextStyle style)
{
    // Indexed by the enumerator's number, so the order must match TextStyle exactly.
    static const char* const names[] = {"displayLarge", "displayMedium", "displaySmall", "headlineLarge",
                                        "headlineMedium", "headlineSmall", "titleLarge", "titleMedium",
                                        "titleSmall", "bodyLarge", "bodyMedium", "bodySmall",
                                        "labelLarge", "labelMedium", "labelSmall"};
    return QString::fromLatin1(names[int(style)]);
}

void apply(QLabel* label, TextStyle style)
{
    label->setFont(font(style));
    QPalette p = label->palette();
    // Without a group argument this sets the colour for the active, inactive and disabled states
    // alike.
    p.setColor(QPalette::WindowText, color(style, HalvoColorsContext::colors(label)));
    label->setPalette(p);
    // The theme's stylesheet keys the colour on this property, so it follows theme changes.
    label->setProperty("textStyle", name(style));
    // Setting a property does not make Qt match the stylesheet's selectors again; this pair does,
    // and must follow setProperty.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace ostrim::AppTypography
