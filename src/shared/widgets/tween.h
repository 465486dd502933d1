#pragma once

#include <QObject>
#include <QtGlobal>

class QEvent;
class QVariantAnimation;
class QWidget;

namespace ostrim::detail {

// A number that eases towards a target and repaints its owner on every step: hover and
// toggle fills, the knob's position, the splitter's line. By default it takes the owner's
// standard motion duration (none under reduced motion); a fixed duration overrides that.
class Tween : public QObject {
public:
    explicit Tween(QWidget* owner, qreal initial = 0, int fixedMs = -1);

    qreal value() const { return _value; }
    qreal target() const { return _target; }
    void animateTo(qreal target);
    void jumpTo(qreal value);

private:
    QWidget* _owner;
    QVariantAnimation* _anim;
    qreal _value;
    qreal _target;
    int _fixedMs;
};

// The hover flag of a control and its eased fill (0 to 1), kept from the owner's Enter and
// Leave events.
class Hover : public Tween {
public:
    explicit Hover(QWidget* owner);
    bool hovered() const { return _hovered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _hovered = false;
};

} // namespace ostrim::detail
