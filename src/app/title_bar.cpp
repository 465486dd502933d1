/*
 * Lays out the window's top bar and keeps it in step with the window and the app's state. Watches
 * on the router, the server list, the selected server and its channels, plus the router's own
 * location signal, all end in refreshBreadcrumb, which reads everything afresh, so no handler has
 * to pass on what changed. Window state runs in a loop instead: the buttons and the drag area only
 * ask the window to change, and the maximised flag and icon follow when the window's state change
 * event reaches eventFilter.
 */
#include "app/title_bar.h"

#include <optional>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QRect>

#include "app/breadcrumb.h"
#include "app/caption_button.h"
#include "app/product_mark.h"
#include "app/title_bar_metrics.h"
#include "app/title_breadcrumb.h"
#include "app/title_drag_area.h"
#include "app/title_search_button.h"
#include "core/platform/frameless_window.h"
#include "core/platform/window_follower.h"
#include "core/router/app_router.h"
#include "core/router/router.h"
#include "core/router/settings_route.h"
#include "core/theme/halvo_colors.h"
#include "features/channels/channels_notifier.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

TitleBar::TitleBar(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    repaintOnThemeChange(this);
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kTitleBarHeight);
    auto* row = new QHBoxLayout(this);
    // The bottom border is painted inside the bar's 36 px.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(12);
    row->addWidget(new ProductMark(this));
    row->addSpacing(12);
    _breadcrumb = new Breadcrumb(this);
    row->addWidget(_breadcrumb);
    _drag = new DragArea([this] { _toggleMaximize(); }, this);
    // The only stretch in the row, so the drag area takes all the width that the crumbs and the
    // fixed parts leave.
    row->addWidget(_drag, 1);
    _search = new SearchAffordance(this);
    row->addWidget(_search, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    _minimize = new CaptionButton(QStringLiteral("remove"), QStringLiteral("Minimize"), &HalvoColors::surfaceHigh,
                                  &HalvoColors::textPrimary, this);
    _maximize = new CaptionButton(QStringLiteral("crop_square"), QStringLiteral("Maximize"), &HalvoColors::surfaceHigh,
                                  &HalvoColors::textPrimary, this);
    _close = new CaptionButton(QStringLiteral("close"), QStringLiteral("Close"), &HalvoColors::danger,
                               &HalvoColors::onDanger, this);
    row->addWidget(_minimize);
    row->addWidget(_maximize);
    row->addWidget(_close);

    connect(_minimize, &QAbstractButton::clicked, this, [this] {
        // window() returns the bar itself when it sits in no other window; the check keeps a bar
        // used alone from minimising itself.
        if (QWidget* w = window(); w && w != this) {
            w->showMinimized();
        }
    });
    connect(_maximize, &QAbstractButton::clicked, this, &TitleBar::_toggleMaximize);
    // Only a request: the window shell decides between the tray and quitting.
    connect(_close, &QAbstractButton::clicked, this, [this] {
        if (QWidget* w = window(); w && w != this) {
            w->close();
        }
    });
    connect(_search, &QAbstractButton::clicked, this, &TitleBar::_open);
    // onWindow uses _drag and _maximize, so the follower is made after both exist.
    _window = new WindowFollower(this, this, [this](QWidget* w) { onWindow(w); });

    _routerWatch = _container.watch(routerProvider.ref(), [this] { followRouter(); });
    _serversWatch = _container.watch(serversProvider.ref(), [this] { refreshBreadcrumb(); });
    _selectionWatch = _container.watch(selectedServerIdProvider.ref(), [this] { watchSelection(); });
    // These two calls set up the first state: the current router's location signal, and the
    // channels of a server that is already selected.
    followRouter();
    watchSelection();
}

// Qt would drop this connection only in the QObject base destructor, after the members here are
// gone. Cutting it first keeps a location change from running refreshBreadcrumb on destroyed
// members.
TitleBar::~TitleBar() { QObject::disconnect(_locationConnection); }

void TitleBar::onWindow(QWidget* window)
{
    // Only direct children are searched, so a helper nested deeper is not found. Without one the
    // drag area is not registered, but the maximise button still gets its state.
    if (auto* frameless = window->findChild<FramelessWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        frameless->setDragArea(_drag);
    }
    setMaximized(window->isMaximized());
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising and restoring send this event too, so the state is read from the window rather
    // than inferred from the event.
    if (watched == _window->window() && event->type() == QEvent::WindowStateChange) {
        setMaximized(_window->window()->isMaximized());
    }
    return QWidget::eventFilter(watched, event);
}

void TitleBar::setMaximized(bool maximized)
{
    _maximized = maximized;
    // The icon and label tell what the next click does, not the present state: a maximised window
    // offers "Restore".
    if (maximized) {
        _maximize->setIcon(QStringLiteral("filter_none"), QStringLiteral("Restore"));
    } else {
        _maximize->setIcon(QStringLiteral("crop_square"), QStringLiteral("Maximize"));
    }
}

void TitleBar::_toggleMaximize()
{
    QWidget* w = window();
    if (!w || w == this) {
        return;
    }
    // The flag follows the window's own state change.
    if (w->isMaximized()) {
        w->showNormal();
    } else {
        w->showMaximized();
    }
}

void TitleBar::_open()
{
    if (QWidget* context = rootNavigatorKey.currentWidget()) {
        showCommandPalette(context, _container);
    }
}

void TitleBar::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), c.background);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

void TitleBar::followRouter()
{
    Router* router = _container.read(routerProvider.ref()).value().get();
    // An unchanged router keeps its connection. _router is a QPointer and turns null when its
    // router is deleted, so a new router at the same address still counts as different.
    if (router != _router) {
        QObject::disconnect(_locationConnection);
        _router = router;
        if (router) {
            _locationConnection = connect(router, &Router::locationChanged, this, [this] { refreshBreadcrumb(); });
        }
    }
    refreshBreadcrumb();
}

void TitleBar::watchSelection()
{
    // The selected server's channels only while one is selected.
    const std::optional<QString> selected = _container.read(selectedServerIdProvider.ref()).value();
    if (selected) {
        // The assignment replaces the watch held for the previously selected server, so one
        // server's channels are followed at a time.
        _channelsWatch = _container.watch(channelsProvider(*selected), [this] { refreshBreadcrumb(); });
    } else {
        _channelsWatch.reset();
    }
    refreshBreadcrumb();
}

void TitleBar::refreshBreadcrumb()
{
    // On the sign-in screens the palette would hold nothing that can act there.
    _search->setVisible(!_router || settingsReachable(*_router));
    // Having no router and having an empty path both leave this unset, so breadcrumbFor gets a
    // single case for "no place known".
    std::optional<QString> path;
    if (_router) {
        const QString current = _currentPath(_router);
        if (!current.isEmpty()) {
            path = current;
        }
    }
    const std::optional<QString> selected = _container.read(selectedServerIdProvider.ref()).value();
    // Either list can be null while its provider has no value. The channels are read only with a
    // selection, since their provider is keyed by the server's id.
    const QList<Server>* servers = _container.read(serversProvider.ref()).valueOrNull();
    const QList<ChannelCategory>* categories =
        selected ? _container.read(channelsProvider(*selected)).valueOrNull() : nullptr;
    _breadcrumb->setCrumbs(breadcrumbFor(path, selected, servers, categories));
}

} // namespace ostrim::detail
