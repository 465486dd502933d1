/*
 * Shows dialogs stacked over an area widget and carries each one's result back to its opener.
 * openDialog() finds the host for a context widget, and open() wraps the content in a layer, kept
 * in _layers with the topmost last. The DialogRoute it returns is the handle for closing: close()
 * tears the layer down, emits finished() and deletes the route later. showDialog() is the
 * coroutine form, which waits for that signal. The host follows its area's size through an event
 * filter.
 */
#include "core/router/dialog_host.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "core/router/dialog_layer.h"

namespace ostrim {

namespace {
const char* const kHostName = "ostrimDialogHost";
}

// ---- DialogRoute ----

DialogRoute::DialogRoute(QWidget* content, DialogOptions options) : _content(content), _options(options) {}

void DialogRoute::close(const QVariant& result)
{
    if (!_open) {
        return;
    }
    // Cleared first, so a close() called again from the teardown or from a finished() handler
    // returns at once and the result is emitted a single time.
    _open = false;
    // The dialog is gone before anyone hears the result, so a follow-up dialog opened from
    // the handler stacks on what was below and focus is already back where it was.
    if (_layer) {
        _layer->teardown();
    }
    Q_EMIT finished(result);
    deleteLater();
}

QCoro::Task<> DialogRoute::dismiss()
{
    // While an answer is awaited, _asking makes a second dismissal return instead of asking twice.
    if (!_open || _asking) {
        co_return;
    }
    if (!_options.mayDismiss) {
        close();
        co_return;
    }
    // A direct close() does not ask and can delete the route during the wait, so the pointer is
    // tested before a member is touched again.
    QPointer<DialogRoute> self(this);
    _asking = true;
    // A copy: the answer may come after the route has gone.
    const std::function<QCoro::Task<bool>()> ask = _options.mayDismiss;
    const bool may = co_await ask();
    if (!self) {
        co_return;
    }
    _asking = false;
    if (may) {
        close();
    }
}

// ---- DialogHost ----

DialogHost::DialogHost(QWidget* area) : QWidget(area)
{
    setObjectName(QLatin1String(kHostName));
    setAttribute(Qt::WA_NoSystemBackground);
    // Shown only while it has layers; otherwise it would cover the area and take its clicks.
    hide();
    setGeometry(area->rect());
    area->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

DialogHost::~DialogHost()
{
    // Its layers go with its children, after this body: moving the focus out of them must
    // not call back into a host that is no longer one.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (QWidget* a = area()) {
        a->removeEventFilter(this);
    }
}

DialogHost* DialogHost::of(const QWidget* area)
{
    if (!area) {
        return nullptr;
    }
    return area->findChild<DialogHost*>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly);
}

DialogHost* DialogHost::install(QWidget* area)
{
    if (!area) {
        return nullptr;
    }
    if (DialogHost* existing = of(area)) {
        return existing;
    }
    return new DialogHost(area);
}

DialogHost* DialogHost::forContext(const QWidget* context)
{
    if (!context) {
        return nullptr;
    }
    // The nearest host wins. The walk stops at the window, so a context in a child window does not
    // reach its parent window's hosts this way.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (DialogHost* h = of(w)) {
            return h;
        }
        if (w->isWindow()) {
            break;
        }
    }
    // Views above the navigator (title bar, shortcuts) reach the window's outermost host.
    DialogHost* best = nullptr;
    int bestDepth = 0;
    const QList<DialogHost*> hosts = context->window()->findChildren<DialogHost*>(QLatin1String(kHostName));
    for (DialogHost* h : hosts) {
        // findChildren() also descends into child windows, whose hosts are not wanted here.
        if (h->window() != context->window()) {
            continue;
        }
        // Counts the steps up to the window: a host placed directly in the window has depth 1, one
        // in a page directly inside the window has depth 2, so the first is chosen.
        int depth = 0;
        for (const QWidget* w = h; w && !w->isWindow(); w = w->parentWidget()) {
            ++depth;
        }
        if (!best || depth < bestDepth) {
            best = h;
            bestDepth = depth;
        }
    }
    return best;
}

QList<DialogRoute*> DialogHost::routes() const
{
    QList<DialogRoute*> out;
    for (const auto& layer : _layers) {
        // A closed route may still have its layer in the list; skipping it makes topRoute() give
        // the dialog below.
        if (layer && layer->route() && layer->route()->isOpen()) {
            out.append(layer->route());
        }
    }
    return out;
}

DialogRoute* DialogHost::topRoute() const
{
    const QList<DialogRoute*> all = routes();
    return all.isEmpty() ? nullptr : all.last();
}

DialogRoute* DialogHost::open(QWidget* content, DialogOptions options)
{
    if (!content) {
        return nullptr;
    }
    auto* route = new DialogRoute(content, options);
    fitToArea();
    auto* layer = new detail::DialogLayer(this, route, content);
    route->_layer = layer;
    // The layer is listed before it takes focus. Otherwise keepFocusInside() would still see the
    // dialog below as the top one and pull the focus back there.
    _layers.append(layer);
    show();
    raise();
    layer->show();
    layer->raise();
    content->show();
    layer->layoutContent();
    layer->focusFirst();
    return route;
}

void DialogHost::layerGone(detail::DialogLayer* layer)
{
    // Entries whose layer is already deleted go too, or the list might not become empty and the
    // host would stay over the area.
    _layers.removeIf([layer](const QPointer<detail::DialogLayer>& l) { return !l || l == layer; });
    if (_layers.isEmpty()) {
        hide();
    }
}

void DialogHost::keepFocusInside(QWidget* now)
{
    if (!now || _layers.isEmpty() || !area()) {
        return;
    }
    DialogRoute* top = topRoute();
    if (!top || !top->_layer) {
        return;
    }
    detail::DialogLayer* layer = top->_layer;
    if (now == layer || layer->isAncestorOf(now)) {
        return;
    }
    // The screens below an open dialog can't take focus; the rest of the window (the title
    // bar) stays usable.
    if (now == area() || area()->isAncestorOf(now)) {
        layer->focusFirst();
    }
}

void DialogHost::fitToArea()
{
    if (area() && geometry() != area()->rect()) {
        setGeometry(area()->rect());
    }
}

void DialogHost::resizeEvent(QResizeEvent*)
{
    for (const auto& layer : _layers) {
        if (layer) {
            layer->setGeometry(rect());
        }
    }
}

bool DialogHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area()) {
        switch (event->type()) {
        case QEvent::Resize:
            fitToArea();
            break;
        case QEvent::ChildAdded:
            // Pages added to the area later must not cover open dialogs.
            if (isVisible() || !_layers.isEmpty()) {
                // ChildAdded can arrive while the new child is still being set up, so raising
                // waits for the event loop. The dialogs may have closed by then, hence the second
                // look at the list.
                QTimer::singleShot(0, this, [this] {
                    if (!_layers.isEmpty()) {
                        raise();
                    }
                });
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- free functions ----

DialogRoute* openDialog(QWidget* context, QWidget* content, DialogOptions options)
{
    DialogHost* host = DialogHost::forContext(context);
    if (!host) {
        // The content is taken over even on failure, so the caller must not use it after a null
        // return.
        delete content;
        return nullptr;
    }
    return host->open(content, options);
}

namespace {
struct FinishedAwaiter {
    QPointer<DialogRoute> route;
    QVariant result;
    // A route that is gone or closed will not emit again, so the wait is skipped and the result is
    // an empty QVariant.
    bool await_ready() const { return !route || !route->isOpen(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The awaiter lives in the suspended coroutine's frame, which keeps `this` valid until the
        // signal. resume() then runs the coroutine inside the emit in close(), before the route is
        // scheduled for deletion.
        QObject::connect(
            route, &DialogRoute::finished, route,
            [this, handle](const QVariant& r) {
                result = r;
                handle.resume();
            },
            Qt::SingleShotConnection);
    }
    QVariant await_resume() { return result; }
};
} // namespace

QCoro::Task<QVariant> showDialog(QWidget* context, QWidget* content, DialogOptions options)
{
    DialogRoute* route = openDialog(context, content, options);
    if (!route) {
        co_return QVariant();
    }
    // A named awaiter: temporaries inside a co_await expression are not safe with every compiler.
    FinishedAwaiter awaiter{route, {}};
    QVariant result = co_await awaiter;
    co_return result;
}

DialogRoute* dialogRouteOf(const QWidget* insideContent)
{
    for (const QWidget* w = insideContent; w; w = w->parentWidget()) {
        // The innermost layer decides: inside a closed dialog the answer is null, not the route of
        // an outer one.
        if (auto* layer = qobject_cast<const detail::DialogLayer*>(w)) {
            DialogRoute* route = layer->route();
            return route && route->isOpen() ? route : nullptr;
        }
    }
    return nullptr;
}

} // namespace ostrim
