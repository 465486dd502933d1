/*
 * Turns mouse input on the empty part of the bar into window moves and maximise toggles. A left
 * press is only remembered; the move starts once the pointer has travelled a little, so a still
 * click starts none.
 */
#include "app/title_drag_area.h"

#include <utility>

#include <QMouseEvent>

#include "app/title_bar_metrics.h"
#include "core/platform/frameless_window.h"

namespace ostrim::detail {

DragArea::DragArea(std::function<void()> toggleMaximize, QWidget* parent)
    : QWidget(parent), _toggleMaximize(std::move(toggleMaximize))
{
    setObjectName(QStringLiteral("titleBarDragArea"));
    // Moving and maximising the window are the system's keys (Win+arrows, Alt+Space).
    setProperty("ostrimPointerOnly", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kTitleBarHeight);
}

void DragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        _pressAt = event->position().toPoint();
    }
    event->accept();
}

void DragArea::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: one pixel right and one down is enough, one pixel
    // alone is not.
    if (_pressed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - _pressAt).manhattanLength() >= 2) {
        // The window manager takes over the pointer from here.
        _pressed = false;
        FramelessWindow::startMove(window());
    }
    event->accept();
}

void DragArea::mouseReleaseEvent(QMouseEvent* event)
{
    _pressed = false;
    event->accept();
}

void DragArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so moving with the button still held after a
    // double click does not drag the window.
    _pressed = false;
    if (event->button() == Qt::LeftButton && _toggleMaximize) {
        _toggleMaximize();
    }
    event->accept();
}

} // namespace ostrim::detail
