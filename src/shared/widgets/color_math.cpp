/*
 * Plain colour arithmetic on floating-point channels, without state.
 */
#include "shared/widgets/color_math.h"

#include <algorithm>
#include <cmath>

namespace ostrim::detail {

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    // Out-of-range values stop at the end colours. A channel going from 0.2 to 0.6 at t = 0.25
    // gives 0.3.
    t = std::clamp(t, 0.0, 1.0);
    auto ch = [t](float a, float b) { return a + (b - a) * t; };
    QColor out;
    out.setRgbF(ch(from.redF(), to.redF()), ch(from.greenF(), to.greenF()), ch(from.blueF(), to.blueF()),
                ch(from.alphaF(), to.alphaF()));
    return out;
}

QColor withAlphaScaled(QColor c, qreal factor)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * factor, 0.0, 1.0)));
    return c;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto luminance = [&channel](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the argument order does not matter; white on black gives
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace ostrim::detail
