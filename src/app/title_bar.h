#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

class Router;
class WindowFollower;

namespace detail {

class Breadcrumb;
class CaptionButton;
class DragArea;
class SearchAffordance;

// The 36 px bar across the top of the window: the product mark, the crumbs of where the
// router is, the free part that drags the window, the search box and the caption buttons.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(state::Container& container, QWidget* parent = nullptr);
    ~TitleBar() override;

    bool maximized() const { return _maximized; }
    Breadcrumb* breadcrumb() const { return _breadcrumb; }
    DragArea* dragArea() const { return _drag; }
    SearchAffordance* search() const { return _search; }
    CaptionButton* minimizeButton() const { return _minimize; }
    CaptionButton* maximizeButton() const { return _maximize; }
    CaptionButton* closeButton() const { return _close; }

    void _toggleMaximize();
    // The search box's action: the palette in the root navigator's context, when it has one.
    void _open();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onWindow(QWidget* window);
    void setMaximized(bool maximized);
    void followRouter();
    void watchSelection();
    void refreshBreadcrumb();

    state::Container& _container;
    Breadcrumb* _breadcrumb;
    DragArea* _drag;
    SearchAffordance* _search;
    CaptionButton* _minimize;
    CaptionButton* _maximize;
    CaptionButton* _close;
    WindowFollower* _window;
    bool _maximized = false;

    state::Watch _routerWatch;
    state::Watch _selectionWatch;
    state::Watch _serversWatch;
    state::Watch _channelsWatch;
    QPointer<Router> _router;
    QMetaObject::Connection _locationConnection;
};

} // namespace detail

} // namespace ostrim
