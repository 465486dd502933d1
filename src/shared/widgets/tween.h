#pragma once

#include <functional>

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
    void setHovered(bool hovered);

private:
    bool _hovered = false;
};

// A hover that lets go when a menu or a dialog takes the pointer from its owner. Qt tells a
// widget that the pointer left only as the pointer moves, and not at all while a menu holds
// it: a menu popped up from the owner, or a dialog's backdrop shown above it, would leave it
// lit until the pointer passed again. While the owner reads as hovered (or Qt still has the
// pointer on it), any widget shown or hidden and the window losing focus make it look where
// the pointer really is; the pointer moving on the owner lights it again. `onChanged` runs
// after each change of the flag.
class PointerHover : public Hover {
public:
    explicit PointerHover(QWidget* owner, std::function<void()> onChanged = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set(bool hovered);
    void lookAgain();
    void followApplication();

    QWidget* _owner;
    std::function<void()> _onChanged;
    bool _following = false;
    bool _lookQueued = false;
};

} // namespace ostrim::detail
