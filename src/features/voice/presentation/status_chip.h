#pragma once

#include <QString>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/chip.h"

class QWidget;

namespace ostrim::detail {

// A person's state beside their name in the voice view ("Muted", "Sharing"): the kit's chip
// as a small glyph and text in one colour, on no fill.
Chip* newStatusChip(const QString& glyph, const QString& label, Tint color, QWidget* parent);

} // namespace ostrim::detail
