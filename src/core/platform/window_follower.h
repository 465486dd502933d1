#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace ostrim {

// Follows the top-level window a view is shown in, for views that act on the window's
// own events (its state, activation, keys no view took): `filter` is installed on each new
// window the view lands in (and removed from the last), and `onWindow` is told about it.
class WindowFollower : public QObject {
public:
    WindowFollower(QWidget* view, QObject* filter, std::function<void(QWidget* window)> onWindow = {});
    ~WindowFollower() override;
    QWidget* window() const { return _window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* _view;
    QPointer<QObject> _filter;
    std::function<void(QWidget*)> _onWindow;
    QPointer<QWidget> _window;
};

} // namespace ostrim
