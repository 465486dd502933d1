/*
 * Ties a widget window to the platform's own moving and resizing. Construction sets the frameless
 * flag and filters the widget's events, so that a native window not seen before is filtered and
 * styled on WinIdChange or Show. Off Windows, the filter on that handle turns mouse moves into
 * resize cursors and left presses into system resizes. On Windows, the messages passed to
 * nativeEvent are answered by the native hit test, which calls back here to learn whether a point
 * is in the drag area.
 */
#include "core/platform/frameless_window.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "core/platform/frameless_win.h"

namespace ostrim {

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge)) {
        return Qt::SizeFDiagCursor;
    }
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge)) {
        return Qt::SizeBDiagCursor;
    }
    if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        return Qt::SizeHorCursor;
    }
    // An empty set would end up here too, so the caller checks for edges first.
    return Qt::SizeVerCursor;
}

} // namespace

FramelessWindow::FramelessWindow(QWidget* window) : QObject(window), _window(window)
{
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->installEventFilter(this);
    if (window->windowHandle()) {
        attachNative();
    }
}

Qt::Edges FramelessWindow::edgesAt(const QPoint& pos, const QSize& size, int border)
{
    Qt::Edges edges;
    // Left wins over right, and top over bottom, in a window narrower than two borders. In 800 by
    // 600 with a border of 6, the point (3, 597) gives left and bottom.
    if (pos.x() < border) {
        edges |= Qt::LeftEdge;
    } else if (pos.x() >= size.width() - border) {
        edges |= Qt::RightEdge;
    }
    if (pos.y() < border) {
        edges |= Qt::TopEdge;
    } else if (pos.y() >= size.height() - border) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

bool FramelessWindow::startMove(QWidget* window)
{
    QWindow* handle = window ? window->window()->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

void FramelessWindow::attachNative()
{
    QWindow* handle = _window->windowHandle();
    // Show can come again for the same handle, while a recreated native window brings a new one
    // that needs the filter and styles afresh.
    if (!handle || handle == _handle) {
        return;
    }
    _handle = handle;
    handle->installEventFilter(this);
    win::applyFramelessStyle(reinterpret_cast<void*>(_window->winId()));
}

bool FramelessWindow::inDragArea(const QPoint& windowPos) const
{
    if (!_dragArea || !_dragArea->isVisible()) {
        return false;
    }
    const QPoint local = _dragArea->mapFrom(_window, windowPos);
    // childAt finds the deepest child, so a button lying on the drag area keeps its clicks instead
    // of moving the window.
    return _dragArea->rect().contains(local) && _window->childAt(windowPos) == _dragArea;
}

bool FramelessWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (eventType != "windows_generic_MSG") {
        return false;
    }
    // Native messages count physical pixels: at a ratio of 1.5 the border of 6 becomes 9, and the
    // callback turns x 300 back into 200.
    const int border = int(resizeBorder * _window->devicePixelRatioF());
    std::intptr_t answer = 0;
    const bool handled = win::handleFramelessMessage(
        message, &answer, border,
        [](void* context, int x, int y) {
            auto* self = static_cast<FramelessWindow*>(context);
            const qreal dpr = self->_window->devicePixelRatioF();
            return self->inDragArea(QPoint(int(x / dpr), int(y / dpr))) ? win::FrameArea::dragArea
                                                                        : win::FrameArea::client;
        },
        this);
    if (handled && result) {
        *result = answer;
    }
    return handled;
}

bool FramelessWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window) {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
            attachNative();
        }
        return false;
    }
#ifndef Q_OS_WIN
    if (watched == _handle) {
        // edgesAt knows only geometry, so the window state is checked here.
        const bool resizable = !(_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            const Qt::Edges edges = resizable && move->buttons() == Qt::NoButton
                                        ? edgesAt(move->position().toPoint(), _window->size(), resizeBorder)
                                        : Qt::Edges();
            if (edges) {
                _handle->setCursor(cursorFor(edges));
                _cursorSet = true;
                return true;
            }
            // Only a cursor set by this filter is unset, and just once on leaving the border.
            if (_cursorSet) {
                _cursorSet = false;
                _handle->unsetCursor();
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            const Qt::Edges edges =
                resizable ? edgesAt(press->position().toPoint(), _window->size(), resizeBorder) : Qt::Edges();
            // When the system resize does not start, the press goes on to the widgets.
            if (press->button() == Qt::LeftButton && edges && _handle->startSystemResize(edges)) {
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
#endif
    return false;
}

void raiseWindow(QWidget* window)
{
    if (!window) {
        return;
    }
    if (window->isMinimized()) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace ostrim
