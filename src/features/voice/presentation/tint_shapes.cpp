/*
 * Makes tinted shapes that hold a palette slot rather than a fixed colour.
 */
#include "features/voice/presentation/tint_shapes.h"

#include <QPainter>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

RoundedBox* tintBox(ColorSlot slot, qreal opacity, qreal radius, QWidget* parent)
{
    auto* box = new RoundedBox(slot, nullptr, radius, parent);
    box->setFillOpacity(opacity);
    return box;
}

TintDot::TintDot(ColorSlot slot, int size, QWidget* parent) : QWidget(parent), _slot(slot)
{
    repaintOnThemeChange(this);
    setFixedSize(size, size);
}

void TintDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The slot is a pointer to a palette member, resolved at paint time, so the repaint after a
    // theme change picks up the new colour.
    p.setBrush(HalvoColorsContext::colors(this).*_slot);
    p.drawEllipse(QRectF(rect()));
}

} // namespace ostrim::detail
