/*
 * Runs a toast's life with one animation and one single-shot timer. begin() starts both together,
 * so the lifetime includes the entrance, and the timer's end calls the same dismiss() that a
 * caller can use earlier. Dismissal plays the animation backwards, and its finish emits left().
 * The card painter is separate and keeps no state.
 */
#include "shared/widgets/transient_toast.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/rounded_shapes.h"

namespace ostrim::detail {

TransientToast::TransientToast(std::chrono::milliseconds lifetime, int animationMs, QWidget* parent)
    : QWidget(parent), _animation(new QVariantAnimation(this))
{
    // Real end values matter: integers would interpolate as integers and lose the steps in
    // between.
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(animationMs);
    connect(_animation, &QVariantAnimation::valueChanged, this, &TransientToast::progressChanged);
    connect(_animation, &QAbstractAnimation::finished, this, [this] {
        // The entrance finishes through this signal too; only a finish while leaving counts as the
        // exit.
        if (_leaving && !_left) {
            _left = true;
            Q_EMIT left();
        }
    });
    _timer.setSingleShot(true);
    // Toasts raised together leave in the order they came.
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(lifetime);
    connect(&_timer, &QTimer::timeout, this, &TransientToast::dismiss);
}

void TransientToast::begin()
{
    _animation->start();
    _timer.start();
}

qreal TransientToast::progress() const { return _animation->currentValue().toReal(); }

void TransientToast::dismiss()
{
    if (_leaving) {
        return;
    }
    _leaving = true;
    _timer.stop();
    // From wherever the entrance has got to, back out.
    _animation->setDirection(QAbstractAnimation::Backward);
    // A running entrance just turns round: dismissed at 0.5, it needs only half the duration to
    // leave. A completed one has stopped and must be started again.
    if (_animation->state() != QAbstractAnimation::Running) {
        _animation->start();
    }
}

void paintToastCard(QPainter& p, const QRectF& rect, qreal radius, qreal stripe, const QColor& accent,
                    const HalvoColors& colors)
{
    // Inset by half the pen's width, so the 1 px border stays inside the rect.
    const QPainterPath shape = roundedPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
    p.fillPath(shape, colors.surfaceRaised);
    p.save();
    // Clipping bends the stripe to the rounded corners; it is lifted before the border, whose
    // outer half it would cut off.
    p.setClipPath(shape);
    p.fillRect(QRectF(rect.left(), rect.top(), stripe, rect.height()), accent);
    p.restore();
    p.setPen(QPen(colors.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

} // namespace ostrim::detail
