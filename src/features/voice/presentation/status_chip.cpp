#include "features/voice/presentation/status_chip.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/icons.h"

namespace ostrim::detail {

StatusChip::StatusChip(const QString& glyph, const QString& label, QColor color, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _label(label), _color(color)
{
    setAccessibleName(label);
}

QSize StatusChip::sizeHint() const
{
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(10);
    return QSize(12 + 3 + QFontMetrics(f).horizontalAdvance(_label) + 2, 14);
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, QRectF(0, 1, 12, 12), _glyph, _color);
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(_color);
    p.drawText(QRectF(15, 0, width() - 15, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

} // namespace ostrim::detail
