/*
 * Runs the draggable edge between two panes, a strip that lies over its neighbours and must not
 * block them. A left press is held back: enough horizontal travel turns it into a drag reported to
 * the splitter, while a release before that replays it as a click on the widget beneath. Presses
 * on controls and with other buttons are forwarded at once, and that target keeps the mouse until
 * the last button is up. Hover, wheel and context menu events are passed on too. Whatever
 * interrupts a drag goes through cancelGesture().
 */
#include "shared/widgets/splitter_handle.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QWheelEvent>

#include <cmath>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/pane_splitter.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {

// Horizontal travel before a press becomes a drag, so that clicks and double clicks never
// move a pane.
constexpr qreal kDragSlop = 2;
// The line's change of width and colour takes a fixed time (reduced motion leaves it).
constexpr int kLineMs = 90;

bool wantsClicks(const QWidget* w)
{
    // qobject_cast also matches subclasses, so custom buttons and inputs built on these classes
    // count as well.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w)
           || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w);
}

} // namespace

SplitterHandle::SplitterHandle(PaneSplitter* splitter)
    : _splitter(splitter), _line(new Tween(this, 0, kLineMs)), _focus(new KeyboardFocus(this))
{
    installKitAccessibility();
    setObjectName(QStringLiteral("ostrimSplitterHandle"));
    // Moves must arrive with no button held, since updateHover() depends on them.
    setMouseTracking(true);
    // Reached by Tab only: a click on it is a drag or goes on to the pane beneath.
    setFocusPolicy(Qt::TabFocus);
    // A new screen never starts with the focus on a pane's edge.
    setProperty("ostrimNoLandingFocus", true);
    setCursor(Qt::SplitHCursor);
}

// Runs from 1 px at rest to 2 px when lit; halfway through the animation it is 1.5.
qreal SplitterHandle::lineWidth() const { return 1 + _line->value(); }

void SplitterHandle::highlight(bool on) { _line->animateTo(on ? 1 : 0); }

void SplitterHandle::paintEvent(QPaintEvent*)
{
    // On whole pixels, without antialiasing: the splitter's own pixel, and while lit the one
    // to its right, fading in, so the lit line is a crisp 2 px centred in the hit area.
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const qreal t = _line->value();
    QPainter p(this);
    if (_focus->shown()) {
        // Wider than the lit line, so focus and hover are told apart.
        p.fillRect(QRect(kLineOffset - 1, 0, 4, height()), focusMarkColor(c));
        return;
    }
    p.fillRect(QRect(kLineOffset, 0, 1, height()), mix(c.border, c.accent, t));
    if (t > 0) {
        QColor second = c.accent;
        // Scales the accent's own alpha, so an opaque accent at t = 0.25 is drawn a quarter
        // opaque.
        second.setAlphaF(second.alphaF() * t);
        p.fillRect(QRect(kLineOffset + 1, 0, 1, height()), second);
    }
}

QWidget* SplitterHandle::widgetBeneath(const QPointF& pos) const
{
    QWidget* row = parentWidget();
    if (!row) {
        return nullptr;
    }
    auto* self = const_cast<SplitterHandle*>(this);
    const bool wasTransparent = testAttribute(Qt::WA_TransparentForMouseEvents);
    // childAt() skips widgets that are transparent for the mouse, so for this one lookup the
    // handle sees past itself. The old value is put back afterwards. The row is returned when no
    // child lies there, and null only when the handle has no parent.
    self->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* beneath = row->childAt(mapTo(row, pos.toPoint()));
    self->setAttribute(Qt::WA_TransparentForMouseEvents, wasTransparent);
    return beneath ? beneath : row;
}

QWidget* SplitterHandle::controlBeneath(const QPointF& pos) const
{
    QWidget* row = parentWidget();
    // Climbs from the innermost widget, so a point on a label inside a button finds the button.
    // The first control met decides: if it is disabled the answer is null, and the handle acts as
    // a plain edge there.
    for (QWidget* w = widgetBeneath(pos); w && w != row; w = w->parentWidget()) {
        if (wantsClicks(w)) {
            return w->isEnabled() ? w : nullptr;
        }
    }
    return nullptr;
}

void SplitterHandle::forward(QWidget* target, QMouseEvent* event)
{
    if (!target) {
        return;
    }
    // Local positions differ between the two widgets, so the copy is mapped through global
    // coordinates. The original is accepted whatever the target does with the copy.
    const QPointF local = target->mapFromGlobal(event->globalPosition());
    QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers(), event->pointingDevice());
    copy.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(target, &copy);
    event->accept();
}

namespace {

void giveClickFocus(QWidget* target, QWidget* stop)
{
    // As a real press would: the first widget from the target up that takes focus by click.
    for (QWidget* w = target; w && w != stop; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow()) {
            return;
        }
    }
}

} // namespace

void SplitterHandle::updateHover(const QPointF& pos, const QPointF& globalPos)
{
    QWidget* control = controlBeneath(pos);
    if (control) {
        // Over a control the handle takes on its cursor and the edge stays unlit, since a press
        // there goes to the control and starts no drag.
        setCursor(control->cursor());
    } else {
        setCursor(Qt::SplitHCursor);
    }
    _splitter->setHovering(!control);
    QWidget* beneath = widgetBeneath(pos);
    // The row itself does not count as a hover target, only something inside it.
    hoverBeneath(beneath == parentWidget() ? nullptr : beneath, globalPos);
}

void SplitterHandle::hoverBeneath(QWidget* target, const QPointF& globalPos)
{
    if (_hovered != target) {
        if (QWidget* old = _hovered) {
            // Cleared before the Leave is sent, so a call that comes back in during its handling
            // does not send a second one.
            _hovered = nullptr;
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(old, &leave);
            if (old->testAttribute(Qt::WA_Hover)) {
                const QPointF local = old->mapFromGlobal(globalPos);
                QHoverEvent hoverLeave(QEvent::HoverLeave, local, globalPos, local);
                QCoreApplication::sendEvent(old, &hoverLeave);
            }
        }
        _hovered = target;
        if (target) {
            const QPointF local = target->mapFromGlobal(globalPos);
            QEnterEvent enter(local, local, globalPos);
            QCoreApplication::sendEvent(target, &enter);
            if (target->testAttribute(Qt::WA_Hover)) {
                // The old position lies outside the widget, as for a pointer that has just come
                // in.
                QHoverEvent hoverEnter(QEvent::HoverEnter, local, globalPos, QPointF(-1, -1));
                QCoreApplication::sendEvent(target, &hoverEnter);
            }
        }
    }
    // Reads the member again, as the handlers above may have changed it. Plain moves go only to
    // widgets that track the mouse, as Qt itself does while no button is down.
    if (QWidget* w = _hovered) {
        const QPointF local = w->mapFromGlobal(globalPos);
        if (w->testAttribute(Qt::WA_Hover)) {
            QHoverEvent hoverMove(QEvent::HoverMove, local, globalPos, local);
            QCoreApplication::sendEvent(w, &hoverMove);
        }
        if (w && w->hasMouseTracking()) {
            QMouseEvent move(QEvent::MouseMove, local, local, globalPos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &move);
        }
    }
}

void SplitterHandle::replayClick(QMouseEvent* release)
{
    // Guarded, because the press may delete the target; it is tested again before the release is
    // sent.
    QPointer<QWidget> target = _pressTarget;
    _pressTarget = nullptr;
    if (!target || !target->isEnabled()) {
        return;
    }
    // The focus comes first, then the press at its original place and with its original modifiers,
    // then the release: the order of a real click.
    giveClickFocus(target, parentWidget());
    const QPointF pressAt = target->mapFromGlobal(_pressGlobal);
    QMouseEvent press(QEvent::MouseButtonPress, pressAt, pressAt, _pressGlobal, Qt::LeftButton, Qt::LeftButton,
                      _pressModifiers, release->pointingDevice());
    // The device remembers its last press by time: a press stamped 0 would spoil the
    // double-click detection of the next real one.
    press.setTimestamp(release->timestamp());
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        forward(target, release);
    }
}

void SplitterHandle::mousePressEvent(QMouseEvent* event)
{
    // A further button pressed during a forwarded gesture belongs to the same target.
    if (_passThrough) {
        forward(_passThrough, event);
        return;
    }
    QWidget* control = controlBeneath(event->position());
    if (control || event->button() != Qt::LeftButton) {
        _passThrough = control ? control : widgetBeneath(event->position());
        if (control) {
            giveClickFocus(control, parentWidget());
        }
        forward(_passThrough, event);
        return;
    }
    event->accept();
    _pressed = true;
    _dragging = false;
    _pressX = _lastX = event->globalPosition().x();
    QWidget* beneath = widgetBeneath(event->position());
    // A press over the bare row has no target, so replayClick() then sends nothing.
    _pressTarget = beneath == parentWidget() ? nullptr : beneath;
    _pressGlobal = event->globalPosition();
    _pressModifiers = event->modifiers();
}

void SplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (_passThrough) {
        forward(_passThrough, event);
        return;
    }
    event->accept();
    if (!_pressed) {
        updateHover(event->position(), event->globalPosition());
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: the gesture was taken away.
        cancelGesture();
        return;
    }
    // Global positions stay comparable even if the handle itself moves during the drag.
    const qreal x = event->globalPosition().x();
    if (!_dragging) {
        // With a press at x = 100, a move to 101 is ignored and one to 102 starts the drag. The
        // first step reported is then 2, because _lastX still holds 100, so the pane does not lag
        // behind the pointer.
        if (std::abs(x - _pressX) < kDragSlop) {
            return;
        }
        _dragging = true;
        _pressTarget = nullptr; // a drag: the widget beneath never hears of this press
        // Lets Escape reach the handle during a drag, whichever widget has the focus.
        grabKeyboard();
        _splitter->dragStarted();
    }
    const qreal dx = x - _lastX;
    _lastX = x;
    if (dx != 0) {
        _splitter->dragUpdated(dx);
    }
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (_passThrough) {
        QPointer<QWidget> target = _passThrough;
        // buttons() lists those still held after this release. The target is dropped with the last
        // one, and the local copy still gets that final release.
        if (event->buttons() == Qt::NoButton) {
            _passThrough = nullptr;
        }
        forward(target, event);
        updateHover(event->position(), event->globalPosition());
        return;
    }
    event->accept();
    if (event->button() != Qt::LeftButton || !_pressed) {
        return;
    }
    const bool wasDragging = _dragging;
    // Cleared before the splitter is told, so that a cancelGesture() set off by these calls finds
    // no drag and cannot report a cancel as well.
    _pressed = false;
    _dragging = false;
    if (wasDragging) {
        releaseKeyboard();
        _splitter->dragEnded();
    } else {
        replayClick(event);
    }
}

void SplitterHandle::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press, so it has to start forwarding just as
    // mousePressEvent() does.
    if (_passThrough || controlBeneath(event->position()) || event->button() != Qt::LeftButton) {
        if (!_passThrough) {
            _passThrough = controlBeneath(event->position());
            if (!_passThrough) {
                _passThrough = widgetBeneath(event->position());
            }
        }
        forward(_passThrough, event);
        return;
    }
    event->accept();
    // The second press of a double click resets and never starts a drag.
    cancelGesture();
    _splitter->doubleClicked();
}

void SplitterHandle::wheelEvent(QWheelEvent* event)
{
    QWidget* target = widgetBeneath(event->position());
    if (!target) {
        event->ignore();
        return;
    }
    QWheelEvent copy(target->mapFromGlobal(event->globalPosition()), event->globalPosition(), event->pixelDelta(),
                     event->angleDelta(), event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                     event->source(), event->pointingDevice());
    QCoreApplication::sendEvent(target, &copy);
    event->accept();
}

void SplitterHandle::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget* target = widgetBeneath(event->pos());
    if (!target) {
        event->ignore();
        return;
    }
    QContextMenuEvent copy(event->reason(), target->mapFromGlobal(event->globalPos()), event->globalPos(),
                           event->modifiers());
    QCoreApplication::sendEvent(target, &copy);
    event->accept();
}

void SplitterHandle::keyPressEvent(QKeyEvent* event)
{
    // Escape has a meaning only during a drag; otherwise it goes on to the base class.
    if (_dragging && event->key() == Qt::Key_Escape) {
        event->accept();
        cancelGesture();
        return;
    }
    // The keypad flag is masked out so that keypad arrows and Enter work too, while a combination
    // such as Ctrl+Left is left to others.
    if (!_dragging && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            _splitter->stepBy(event->key() == Qt::Key_Right);
            return;
        case Qt::Key_Home:
        case Qt::Key_End:
            _splitter->requestWidth(event->key() == Qt::Key_End ? _splitter->maximum() : _splitter->minimum());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Arrow keys may repeat to keep moving the edge, but a held Return resets once.
            if (!event->isAutoRepeat()) {
                _splitter->reset();
            }
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

// Can be called at any time: without a drag it only forgets the pending press, and the splitter
// hears of a cancel only if it was told of a start.
void SplitterHandle::cancelGesture()
{
    _pressTarget = nullptr;
    const bool wasDragging = _dragging;
    _pressed = false;
    _dragging = false;
    if (wasDragging) {
        releaseKeyboard();
        _splitter->dragCancelled();
    }
}

void SplitterHandle::enterEvent(QEnterEvent* event)
{
    updateHover(event->position(), event->globalPosition());
    QWidget::enterEvent(event);
}

void SplitterHandle::leaveEvent(QEvent* event)
{
    _splitter->setHovering(false);
    hoverBeneath(nullptr, QCursor::pos());
    QWidget::leaveEvent(event);
}

void SplitterHandle::hideEvent(QHideEvent* event)
{
    cancelGesture();
    // A hidden handle may not get the release that would end the forwarding, so the target is
    // dropped here.
    _passThrough = nullptr;
    hoverBeneath(nullptr, QCursor::pos());
    _splitter->setHovering(false);
    QWidget::hideEvent(event);
}

bool SplitterHandle::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
        // A drag cut short by the window or by the loss of the mouse is cancelled, not completed;
        // the event still goes on to QWidget.
        cancelGesture();
        break;
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace ostrim::detail
