#pragma once

#include <QColor>
#include <QWidget>

#include "shared/widgets/kit_parts.h"

class QPainter;
class QVariantAnimation;

namespace ostrim {

// The turning of a spinner: a looping 0 to 360 degrees that repaints `owner` at every step,
// started at once.
QVariantAnimation* startSpinAnimation(QWidget* owner);
// A three-quarter ring in `box` at the animation's angle.
void paintSpinnerArc(QPainter& p, const QRectF& box, const QColor& color, qreal stroke, const QVariantAnimation* spin);

// A circular progress spinner: a three-quarter arc turning once a second, in a palette
// slot of the theme (accent by default). It turns only while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size = 28, qreal stroke = 3, detail::ColorSlot color = nullptr, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _size;
    qreal _stroke;
    detail::ColorSlot _color;
    QVariantAnimation* _spin;
};

} // namespace ostrim
