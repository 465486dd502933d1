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

// The palette of the theme a widget is shown in (the dark one when none is attached).
namespace HalvoColorsContext {
const HalvoColors& colors(const QWidget* widget);
}

} // namespace ostrim
