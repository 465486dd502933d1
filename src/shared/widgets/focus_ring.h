#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace ostrim {
struct HalvoColors;
}

namespace ostrim::detail {

// The colour of the focus mark on the page: the theme's focus-ring colour, opaque, so that it
// stands out against what lies around it in both themes. A control filled with a colour of
// its own (a filled button) draws its mark in its foreground colour instead.
QColor focusMarkColor(const HalvoColors& c);

// The keyboard-focus ring: a band `width` wide just outside `shape`.
void paintFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width = 2);

// The keyboard-focus ring just outside a filled `shape` (a switch's track, a checked box):
// the ring, then the shape drawn by the caller, then this over its edge, a line of `gap` (the
// colour around the control) that parts the shape from the ring when both are the accent.
void paintFocusGap(QPainter& p, const QRectF& shape, qreal radius, const QColor& gap);

// The same band just inside `shape`, for controls that fill their whole rectangle.
void paintInnerFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width = 2);

} // namespace ostrim::detail
