#pragma once

#include <QPalette>
#include <QString>

#include "core/theme/halvo_colors.h"

class QWidget;

namespace ostrim {

// The compact desktop theme built from a palette: a QPalette, the application font and a
// stylesheet for the stock widgets. Buttons pick their variant with the dynamic property
// "variant": "raised" (the default), "filled", "outlined", "text" or "danger"; a tool
// button is an icon button; a field shows its error border with the property "error" true.
// Under a theme, stock widgets take their text colour from the stylesheet, not from their
// QPalette: colour one by AppTypography::apply or a stylesheet of its own. Attaching also
// installs HalvoStyle as the application style (once); it draws the indicators.
namespace AppTheme {

// Where the stylesheet of an attached palette lives.
enum class Sheet {
    // On the root itself: its subtree may show other colours than the application.
    own,
    // The application's (applyToApplication with the same colours): a second copy on the
    // root would make every widget below match both, for the same result.
    application,
};

// Attaches `colors` to the subtree under `root`: HalvoColorsContext::colors answers it for
// every widget below, and the stock widgets there restyle (StyleChange / PaletteChange
// reach every child, so custom-painted widgets repaint).
void attach(QWidget* root, const HalvoColors& colors, Sheet sheet = Sheet::own);
// The palette attached to exactly this widget, or nullptr.
const HalvoColors* attachedTo(const QWidget* widget);

// The theme for the whole application: the palette every widget without an attached one
// uses, the stylesheet, the QPalette and the default font.
void applyToApplication(const HalvoColors& colors);
// The palette applyToApplication installed, or nullptr before its first call.
const HalvoColors* applicationColors();

QString styleSheet(const HalvoColors& colors);
QPalette palette(const HalvoColors& colors);

// The application palette as the platform gave it, before the theme replaced it (the
// fallback of systemPrefersDark where the platform has no flag of its own).
QPalette platformPalette();
// Fetches the platform's palette anew, after the platform announced a theme change: with
// the theme's palette installed over it, the platform's own is only seen by stepping aside
// for a moment (two application palette changes).
void refreshPlatformPalette();
// True while the theme itself is changing the application palette.
bool isInstalling();

} // namespace AppTheme

} // namespace ostrim
