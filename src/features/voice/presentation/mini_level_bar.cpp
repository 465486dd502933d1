/*
 * Shows a level as a thin bar: setLevel() maps it through barValue() and keeps the result, which
 * sets both the width and the colour when painting.
 */
#include "features/voice/presentation/mini_level_bar.h"

#include <QPainter>

#include <algorithm>

#include "features/voice/presentation/voice_tints.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

MiniLevelBar::MiniLevelBar(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(4);
    setMinimumWidth(60);
}

double MiniLevelBar::barValue(double level)
{
    // Written as a negation so that NaN counts as silence too.
    if (!(level > 0.001)) {
        return 0.0;
    }
    // A level of 0.1 gives 0.3 * 0.8 + 0.2 = 0.44; from a third upwards the bar is full.
    return std::min(level * 3, 1.0) * 0.8 + 0.2;
}

void MiniLevelBar::setLevel(double level)
{
    const double v = barValue(level);
    if (v != _value) {
        _value = v;
        update();
    }
}

QColor MiniLevelBar::fillColor() const
{
    // 0.7 on the bar is a level of about 0.21.
    return _value > 0.7 ? kVoiceOrange : HalvoColorsContext::colors(this).statusOnline;
}

void MiniLevelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(HalvoColorsContext::colors(this).background);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    if (_value > 0) {
        p.setBrush(fillColor());
        p.drawRoundedRect(QRectF(0, 0, width() * _value, height()), 3, 3);
    }
}

} // namespace ostrim::detail
