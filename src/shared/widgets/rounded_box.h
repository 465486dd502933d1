#pragma once

#include <QWidget>

#include "shared/widgets/kit_parts.h"

namespace ostrim::detail {

// A rounded box in palette colours, repainted with the theme: a fill (at some opacity, or
// none) and an optional 1 px outline. Cards, badges, banners, an invite code.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(ColorSlot fill, ColorSlot outline, qreal radius, QWidget* parent = nullptr);
    void setFillOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorSlot _fill;
    ColorSlot _outline;
    qreal _radius;
    qreal _fillOpacity = 1;
};

} // namespace ostrim::detail
