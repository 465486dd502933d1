#pragma once

#include <QWidget>

#include "shared/widgets/kit_parts.h"

namespace ostrim::detail {

// A box filled with a palette colour at some opacity (badges, banners, rows).
class TintBox : public QWidget {
public:
    TintBox(ColorSlot slot, double alpha, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorSlot _slot;
    double _alpha;
    qreal _radius;
};

// A round dot of a palette colour.
class TintDot : public QWidget {
public:
    TintDot(ColorSlot slot, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorSlot _slot;
};

} // namespace ostrim::detail
