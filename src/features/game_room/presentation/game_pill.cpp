/*
 * Builds the game room's pill as a Chip: one common look, copied and recoloured for each call.
 */
#include "features/game_room/presentation/game_pill.h"

#include "features/game_room/presentation/game_layout.h"

namespace ostrim {

detail::Chip* makePill(const QString& label, std::optional<Tint> color)
{
    static const detail::ChipLook look = [] {
        QFont font = game::font(10, 700);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        detail::ChipLook l = detail::ChipLook::tinted(Tint::of(&HalvoColors::textSecondary), 0.14, font);
        l.radius = -1;
        l.padX = 8;
        l.height = 18;
        return l;
    }();
    // A copy, so that one pill's colour does not leak into the static look used by later pills.
    detail::ChipLook tinted = look;
    if (color) {
        tinted.color = *color;
    }
    return new detail::Chip(label.toUpper(), tinted);
}

} // namespace ostrim
