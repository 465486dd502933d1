/*
 * Keeps a filter object installed on whichever window holds a view. The view's show and
 * parent-change events lead to follow(), which moves the filter to the new window and then reports
 * that window.
 */
#include "core/platform/window_follower.h"

#include <QEvent>
#include <QWidget>

namespace ostrim {

WindowFollower::WindowFollower(QWidget* view, QObject* filter, std::function<void(QWidget*)> onWindow)
    : QObject(view), _view(view), _filter(filter), _onWindow(std::move(onWindow))
{
    view->installEventFilter(this);
}

WindowFollower::~WindowFollower()
{
    if (_window && _filter) {
        _window->removeEventFilter(_filter);
    }
}

bool WindowFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _view && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        follow();
    }
    return false;
}

void WindowFollower::follow()
{
    QWidget* w = _view->window();
    // A view without a parent is its own window(), so nothing is followed until it sits inside
    // another.
    if (w == _view || w == _window) {
        return;
    }
    if (_window && _filter) {
        _window->removeEventFilter(_filter);
    }
    _window = w;
    if (_filter) {
        w->installEventFilter(_filter);
    }
    if (_onWindow) {
        _onWindow(w);
    }
}

} // namespace ostrim
