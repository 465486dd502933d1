#include "shared/widgets/tween.h"

#include <QEasingCurve>
#include <QEvent>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include "core/theme/tokens.h"

namespace ostrim::detail {

Tween::Tween(QWidget* owner, qreal initial, int fixedMs)
    : QObject(owner), _owner(owner), _anim(new QVariantAnimation(this)), _value(initial), _target(initial),
      _fixedMs(fixedMs)
{
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _value = v.toReal();
        _owner->update();
    });
}

void Tween::animateTo(qreal target)
{
    if (target == _target) {
        return;
    }
    _target = target;
    _anim->stop();
    const int ms = _fixedMs >= 0 ? _fixedMs : Motion::of(_owner);
    if (ms <= 0 || !_owner->isVisible()) {
        jumpTo(target);
        return;
    }
    _anim->setDuration(ms);
    _anim->setStartValue(_value);
    _anim->setEndValue(target);
    _anim->start();
}

void Tween::jumpTo(qreal value)
{
    _anim->stop();
    _value = value;
    _target = value;
    _owner->update();
}

Hover::Hover(QWidget* owner) : Tween(owner) { owner->installEventFilter(this); }

bool Hover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        _hovered = event->type() == QEvent::Enter;
        animateTo(_hovered ? 1 : 0);
    }
    return Tween::eventFilter(watched, event);
}

} // namespace ostrim::detail
