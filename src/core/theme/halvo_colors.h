#pragma once

#include <QColor>

class QWidget;

namespace ostrim {

// The 25 named colours every view draws with, in a dark and a light variant.
struct HalvoColors {
    QColor background;
    QColor surface;
    QColor surfaceRaised;
    QColor surfaceHigh;
    QColor border;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor accent;
    QColor accentHover;
    QColor accentSoft;
    QColor onAccent;
    QColor danger;
    QColor onDanger;
    QColor warning;
    QColor info;
    QColor success;
    QColor statusOnline;
    QColor statusIdle;
    QColor statusDnd;
    QColor statusOffline;
    QColor hoverOverlay;
    QColor pressedOverlay;
    QColor focusRing;
    QColor scrim;

    static const HalvoColors& dark();
    static const HalvoColors& light();

    // Each slot interpolated channel by channel; with no other palette, this one.
    HalvoColors lerp(const HalvoColors* other, double t) const;

    bool operator==(const HalvoColors& o) const;
};

// A colour that is a palette slot (so it follows the theme) or a fixed colour (rank tiers,
// team sides, a brand's own colour).
struct Tint {
    QColor HalvoColors::*slot = nullptr;
    QColor fixed;

    Tint() = default;
    Tint(QColor HalvoColors::*s) : slot(s) {}
    Tint(QColor HalvoColors::*s, const QColor& f) : slot(s), fixed(f) {}

    static Tint of(QColor HalvoColors::*s) { return Tint(s); }
    static Tint rgb(QRgb argb) { return Tint(nullptr, QColor::fromRgba(argb)); }
    QColor resolve(const HalvoColors& colors) const { return slot ? colors.*slot : fixed; }
    bool operator==(const Tint& o) const { return slot == o.slot && fixed == o.fixed; }
};

// The palette of the theme a widget is shown in (the dark one when none is attached).
namespace HalvoColorsContext {
const HalvoColors& colors(const QWidget* widget);
}

} // namespace ostrim
