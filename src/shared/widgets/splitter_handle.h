#pragma once

#include <QPointer>
#include <QWidget>

class QMouseEvent;

namespace ostrim {
class PaneSplitter;
}

namespace ostrim::detail {

class KeyboardFocus;
class Tween;

// The splitter's hit area and line. Whatever lies under it keeps its own events: a control
// of a neighbouring pane (a button, a field, a slider...) gets its presses whole; anything
// else gets its hover, and every left press that does not become a drag, as a click once the
// button is up (a drag needs the pointer to travel first). Wheel turns and context menus
// always go on to the widget underneath.
class SplitterHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 8;
    // The splitter's own pixel within the handle.
    static constexpr int kLineOffset = 3;

    explicit SplitterHandle(PaneSplitter* splitter);
    // The line's drawn width: 1 when idle, 2 while hovered or dragged (eased in between).
    qreal lineWidth() const;
    void highlight(bool on);
    void cancelGesture();
    PaneSplitter* splitter() const { return _splitter; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* widgetBeneath(const QPointF& pos) const;
    QWidget* controlBeneath(const QPointF& pos) const;
    void forward(QWidget* target, QMouseEvent* event);
    void updateHover(const QPointF& pos, const QPointF& globalPos);
    // Moves the hover of the panes beneath to `target` (nullptr: none).
    void hoverBeneath(QWidget* target, const QPointF& globalPos);
    // The held press, given to the widget beneath with its release: it did not become a drag.
    void replayClick(QMouseEvent* release);

    PaneSplitter* _splitter;
    Tween* _line;
    KeyboardFocus* _focus;
    // A press that goes on to a pane's control, until all buttons are up.
    QPointer<QWidget> _passThrough;
    // The widget beneath that has the hover now.
    QPointer<QWidget> _hovered;
    // The widget beneath a held left press, until it becomes a drag or is released.
    QPointer<QWidget> _pressTarget;
    QPointF _pressGlobal;
    Qt::KeyboardModifiers _pressModifiers;
    bool _pressed = false;
    bool _dragging = false;
    qreal _pressX = 0;
    qreal _lastX = 0;
};

} // namespace ostrim::detail
