/*
 * Sets up the shared chip widget as two kinds of label. Both start from the filled look, adjust
 * its measures and give the finished chip an object name by which it can be found.
 */
#include "features/people/presentation/profile_tags.h"

#include <QFont>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"

namespace ostrim::detail {

Chip* newProfilePill(const QString& label, ColorSlot background, ColorSlot foreground, std::optional<QColor> dot,
                     bool hasDot, QWidget* parent)
{
    QFont font = AppTypography::font(TextStyle::labelSmall);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    ChipLook look = ChipLook::filled(Tint::of(foreground), Tint::of(background), font);
    look.radius = 10;
    look.padX = 8;
    look.height = 20;
    if (hasDot) {
        // A given colour is used as it is, while the fallback names the theme's accent slot.
        // Without hasDot, a colour passed in dot is ignored.
        look.dot = dot ? Tint::rgb(dot->rgba()) : Tint::of(&HalvoColors::accent);
    }
    auto* pill = new Chip(label, look, parent);
    pill->setObjectName(QStringLiteral("profilePill"));
    return pill;
}

Chip* newBotTag(QWidget* parent)
{
    ChipLook look = ChipLook::filled(Tint::of(&HalvoColors::accent), Tint::of(&HalvoColors::accentSoft),
                                     AppTypography::font(TextStyle::labelSmall));
    // Only the padding is changed here; radius and height stay as the filled look sets them.
    look.padX = 4;
    look.padY = 1;
    auto* tag = new Chip(QStringLiteral("BOT"), look, parent);
    tag->setObjectName(QStringLiteral("botTag"));
    return tag;
}

} // namespace ostrim::detail
