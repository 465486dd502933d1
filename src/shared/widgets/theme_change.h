#pragma once

class QEvent;
class QWidget;

namespace ostrim::detail {

// A style change or a palette change: custom-painted widgets repaint with the new colours.
bool isThemeChange(const QEvent* event);

// Repaints `widget` whenever the theme attached above it changes (style and palette
// changes), for widgets that read the palette at paint time.
void repaintOnThemeChange(QWidget* widget);

} // namespace ostrim::detail
