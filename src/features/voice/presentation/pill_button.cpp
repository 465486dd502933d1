/*
 * Paints a glyph and a label on a rounded bar whose width is worked out once, from the label given
 * to the constructor. A later setText() would not widen it.
 */
#include "features/voice/presentation/pill_button.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"

namespace ostrim::detail {

PillButton::PillButton(const QString& glyph, const QString& label, QWidget* parent) : Pressable(QAccessible::PushButton, parent), _glyph(glyph)
{
    setText(label);
    setFixedHeight(40);
    const QFontMetrics m(AppTypography::font(TextStyle::labelLarge));
    // The glyph's 20, a gap of 8 and a margin of 20 on each side. paintEvent() relies on the same
    // numbers and font: a label 70 wide gives 138, and the text gets 138 - 48 - 20 = 70.
    setFixedWidth(m.horizontalAdvance(label) + 20 + 8 + 40);
}

void PillButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(underMouse() ? mix(c.statusOnline, Qt::white, 0.15) : c.statusOnline);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    {
        paintFocusMark(p, QRectF(rect()), height() / 2.0, focusMarkColor(c, c.statusOnline, c.background));
    }
    Icons::paint(p, QRectF(20, (height() - 20) / 2.0, 20, 20), _glyph, Qt::white);
    p.setFont(AppTypography::font(TextStyle::labelLarge));
    p.setPen(Qt::white);
    p.drawText(QRectF(48, 0, width() - 48 - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace ostrim::detail
