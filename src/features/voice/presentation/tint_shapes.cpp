#include "features/voice/presentation/tint_shapes.h"

#include <QPainter>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_style.h"

namespace ostrim::detail {

TintBox::TintBox(ColorSlot slot, double alpha, qreal radius, QWidget* parent)
    : QWidget(parent), _slot(slot), _alpha(alpha), _radius(radius)
{
    repaintOnThemeChange(this);
}

void TintBox::paintEvent(QPaintEvent*)
{
    QColor fill = HalvoColorsContext::colors(this).*_slot;
    fill.setAlphaF(_alpha);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), _radius, _radius);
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
    p.setBrush(HalvoColorsContext::colors(this).*_slot);
    p.drawEllipse(QRectF(rect()));
}

} // namespace ostrim::detail
