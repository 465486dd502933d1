#pragma once

#include <QWidget>

#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_box.h"

namespace ostrim::detail {

// A box filled with a palette colour at some opacity (badges, banners, rows).
RoundedBox* tintBox(ColorSlot slot, qreal opacity, qreal radius, QWidget* parent = nullptr);

// A round dot of a palette colour.
class TintDot : public QWidget {
public:
    TintDot(ColorSlot slot, int size, QWidget* parent = nullptr);
    void setSlot(ColorSlot slot)
    {
        _slot = slot;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorSlot _slot;
};

} // namespace ostrim::detail
