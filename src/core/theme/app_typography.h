#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;

namespace ostrim {

struct HalvoColors;

enum class TextStyle {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

// The type scale. Family "Inter" (the system sans-serif stands in where it is missing).
namespace AppTypography {

inline constexpr const char* family = "Inter";

struct StyleSpec {
    int pixelSize;
    int weight;        // CSS weight, 100 to 900
    double height;     // line height as a multiple of the size
    qreal letterSpacing; // absolute, in pixels
};

StyleSpec spec(TextStyle style);
QFont font(TextStyle style);
// What a part changes of a style's font, where it needs a size or weight between the steps of
// the scale: 0 and nothing keep the style's own.
struct FontChange {
    int pixelSize = 0;
    std::optional<QFont::Weight> weight;
};
QFont font(TextStyle style, FontChange change);
QColor color(TextStyle style, const HalvoColors& colors);
// Line height in logical pixels (size times height, rounded).
int lineHeight(TextStyle style);
// "displayLarge" ... "labelSmall".
QString name(TextStyle style);

// Sets the label's font and text colour. The colour follows the palette of the label's
// theme, also after the theme changes (through the dynamic property "textStyle", which
// the theme's stylesheet styles). Labels styled so take their colour from the theme, not
// from their own QPalette; give one a stylesheet colour to override it.
void apply(QLabel* label, TextStyle style);

} // namespace AppTypography

} // namespace ostrim
