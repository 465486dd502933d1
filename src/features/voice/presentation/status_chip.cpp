/*
 * Builds the shared chip with fixed small measures, so callers choose just the glyph, the text,
 * the colour and the parent that owns it.
 */
#include "features/voice/presentation/status_chip.h"

#include "core/theme/app_typography.h"

namespace ostrim::detail {

Chip* newStatusChip(const QString& glyph, const QString& label, Tint color, QWidget* parent)
{
    ChipLook look;
    look.color = color;
    look.font = AppTypography::font(TextStyle::labelSmall, {.pixelSize = 10});
    look.glyph = glyph;
    look.padX = 1;
    look.height = 14;
    return new Chip(label, look, parent);
}

} // namespace ostrim::detail
