#pragma once

#include <optional>

#include <QColor>
#include <QString>

#include "shared/widgets/chip.h"
#include "shared/widgets/kit_parts.h"

class QWidget;

namespace ostrim::detail {

// A rounded label of the profile card (the role, "Since Mar 2024"): an optional dot, then
// the text in small semibold type, as wide as its text. With `hasDot`, the dot takes `dot`,
// or the accent when none is given.
Chip* newProfilePill(const QString& label, ColorSlot background, ColorSlot foreground, std::optional<QColor> dot,
                     bool hasDot, QWidget* parent);

// "BOT" beside the name of an automated account.
Chip* newBotTag(QWidget* parent);

} // namespace ostrim::detail
