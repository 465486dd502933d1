#pragma once

#include <optional>

#include <QString>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/chip.h"

namespace ostrim {

// The game room's pill: the label in upper case in its colour (textSecondary by default) on
// a fully rounded fill of that colour at 14 %.
detail::Chip* makePill(const QString& label, std::optional<Tint> color = std::nullopt);

} // namespace ostrim
