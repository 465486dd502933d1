/*
 * Eases a number towards a target and requests a repaint of the owning widget as it moves, with
 * two hover trackers built on top. A hover tracker filters its owner's events, turns them into a
 * flag and sends the number to 1 or 0. The pointer tracker goes through one setter, which also
 * decides whether to listen to the whole application; changes seen there queue a deferred look at
 * the cursor that ends in the same setter.
 */
#include "shared/widgets/tween.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QEvent>
#include <QTimer>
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
    // Compared with the target, not the current value: asking for 1 again at 0.4 on the way there
    // leaves the running animation alone.
    if (target == _target) {
        return;
    }
    _target = target;
    _anim->stop();
    const int ms = _fixedMs >= 0 ? _fixedMs : Motion::of(_owner);
    // A duration of 0 or a hidden owner skips the animation and lands on the target at once.
    if (ms <= 0 || !_owner->isVisible()) {
        jumpTo(target);
        return;
    }
    _anim->setDuration(ms);
    // Starting from the current value avoids a leap on reversal: turned back at 0.6, the number
    // runs from 0.6 to 0 over the full duration.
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
        setHovered(event->type() == QEvent::Enter);
    }
    return Tween::eventFilter(watched, event);
}

void Hover::setHovered(bool hovered)
{
    _hovered = hovered;
    animateTo(hovered ? 1 : 0);
}

PointerHover::PointerHover(QWidget* owner, std::function<void()> onChanged)
    : Hover(owner), _owner(owner), _onChanged(std::move(onChanged))
{
    owner->setAttribute(Qt::WA_Hover);
}

bool PointerHover::eventFilter(QObject* watched, QEvent* event)
{
    // The owner's own events come here twice while the application is followed: each of
    // these steps may run again without harm.
    if (watched == _owner) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove: set(true); break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
        case QEvent::Hide: set(false); break;
        default: break;
        }
    } else if (_following && watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            if (!_lookQueued) {
                // Once the change has settled: a menu counts as open only after its Show.
                _lookQueued = true;
                QTimer::singleShot(0, this, [this] { lookAgain(); });
            }
            break;
        default: break;
        }
    }
    // Skips Hover::eventFilter, which does not look at `watched`: while the application is
    // followed, another widget's Enter would set the flag there, and without running `_onChanged`.
    return QObject::eventFilter(watched, event);
}

void PointerHover::set(bool hovered)
{
    if (hovered != this->hovered()) {
        setHovered(hovered);
        if (_onChanged) {
            _onChanged();
        }
    }
    followApplication();
}

void PointerHover::lookAgain()
{
    // Cleared before looking, so a Show or Hide from here on can queue another look.
    _lookQueued = false;
    bool over = false;
    if (_owner->isVisible() && !QApplication::activePopupWidget()) {
        QWidget* at = QApplication::widgetAt(QCursor::pos());
        over = at && (at == _owner || _owner->isAncestorOf(at));
    }
    set(over);
}

void PointerHover::followApplication()
{
    // Only the few owners that are lit, or that Qt still believes under the pointer, watch
    // the whole application.
    const bool follow = hovered() || _owner->underMouse();
    // With a menu open the flag is false but underMouse() may still be true; following then goes
    // on, so the menu's Hide triggers the look that can light the owner again.
    if (follow != _following) {
        _following = follow;
        if (follow) {
            qApp->installEventFilter(this);
        } else {
            qApp->removeEventFilter(this);
        }
    }
}

} // namespace ostrim::detail
