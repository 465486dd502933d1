#include "shared/widgets/focus_succession.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/router/focus_region.h"
#include "shared/widgets/keyboard_focus.h"

namespace ostrim::detail {

namespace {

// A popup (a menu, a select's list) or another window took the focus for a while.
bool passing(Qt::FocusReason reason) { return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason; }

// What a control built again has in common with the one it replaces: its kind and its name
// (the object name, or the accessible name without one).
QString identityOf(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? w->accessibleName() : w->objectName();
    return name.isEmpty() ? QString() : QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('\n') + name;
}

QRect placeIn(const QWidget* w, const QWidget* window) { return {w->mapTo(window, QPoint(0, 0)), w->size()}; }

// How far apart two boxes stand: 0 when they touch or overlap.
qreal gap(const QRect& a, const QRect& b)
{
    const int dx = std::max({0, a.left() - b.right(), b.left() - a.right()});
    const int dy = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(qreal(dx), qreal(dy));
}

// Whether `b` comes after `a` in reading order (below it, or beside it on its right).
bool follows(const QRect& a, const QRect& b)
{
    const QPoint ca = a.center();
    const QPoint cb = b.center();
    return cb.y() != ca.y() ? cb.y() > ca.y() : cb.x() > ca.x();
}

bool ringOfTracker(const QWidget* w)
{
    for (QObject* child : w->children()) {
        if (auto* tracker = dynamic_cast<KeyboardFocus*>(child)) {
            return tracker->shown();
        }
    }
    return false;
}

// One control that held the focus, as it was when it had it.
struct Holder {
    QPointer<QWidget> widget;
    bool ring = false;
    QString identity;
    QPointer<QWidget> window;
    QRect place; // in the window's coordinates
    // Its parents, the closest first, up to its region or its window.
    std::vector<QPointer<QWidget>> surroundings;
};

class Succession : public QObject {
public:
    explicit Succession(QApplication* app) : QObject(app)
    {
        app->installEventFilter(this);
        connect(app, &QApplication::focusChanged, this, &Succession::changed);
        // A timer rather than a posted call: it fires once the events posted by the change
        // (the new controls shown, their layout) have been handled.
        _retry.setSingleShot(true);
        _retry.setInterval(0);
        connect(&_retry, &QTimer::timeout, this, &Succession::succeed);
    }

    bool ringOf(const QWidget* w) const { return w == _current.widget ? _current.ring : ringOfTracker(w); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched->isWidgetType()) {
                focusIn(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
            }
            break;
        case QEvent::FocusOut:
            if (watched->isWidgetType() && watched == _current.widget) {
                // The last place it stood, while it is still where it was shown.
                auto* w = static_cast<QWidget*>(watched);
                if (_current.window && w->window() == _current.window) {
                    _current.place = placeIn(w, _current.window);
                }
                _leaving = _current;
            }
            break;
        case QEvent::Show:
        case QEvent::EnabledChange:
            // A control may have come, or come back, where the focus waits.
            if (_left && _park && watched->isWidgetType() && _park->isAncestorOf(static_cast<QWidget*>(watched))) {
                schedule();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void focusIn(QWidget* w, Qt::FocusReason reason)
    {
        if (passing(reason) && w == _current.widget) {
            return; // back from a popup or another window, with the ring it had
        }
        Holder h;
        h.widget = w;
        // A control that comes back from a popup keeps its ring; its tracker knows it.
        h.ring = passing(reason) ? ringOfTracker(w) : isKeyboardFocusReason(reason);
        h.identity = identityOf(w);
        h.window = w->window();
        h.place = placeIn(w, h.window);
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            h.surroundings.emplace_back(p);
            if (isFocusRegion(p) || p->isWindow()) {
                break;
            }
        }
        _current = std::move(h);
    }

    void changed(QWidget* old, QWidget* now)
    {
        if (_moving) {
            return;
        }
        if (_park && old == _park) {
            if (_park->isVisible() || !_left) {
                // Someone else placed the focus: nothing is taken back.
                _left.reset();
                _park = nullptr;
                return;
            }
            // Where it waited is going away as well: it waits further out.
            park();
            return;
        }
        if (!old || old != _leaving.widget) {
            return;
        }
        if (!_leaving.window || !_leaving.window->isVisible()) {
            return; // its window closed; activation brings the focus back
        }
        const bool gone = old->window() != _leaving.window || !old->isVisible();
        if (gone) {
            _left = _leaving;
            park();
            schedule();
        } else if (!now) {
            // Cleared, perhaps by its deletion: seen on the next turn.
            _maybeGone = _leaving;
            QTimer::singleShot(0, this, [this] {
                if (_maybeGone && !_maybeGone->widget && !QApplication::focusWidget() && !_left) {
                    _left = std::move(_maybeGone);
                    schedule();
                }
                _maybeGone.reset();
            });
        }
    }

    // The focus waits on the closest surrounding of the control that left that is still
    // shown.
    void park()
    {
        for (const QPointer<QWidget>& s : _left->surroundings) {
            if (s && s->isVisible() && s->window() == _left->window) {
                moveFocus(s, Qt::OtherFocusReason);
                _park = s;
                return;
            }
        }
        _left.reset();
        _park = nullptr;
    }

    // On a later turn, once what is being rebuilt has been built and shown.
    void schedule() { _retry.start(); }

    bool takesFocus(const QWidget* w) const
    {
        return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !w->focusProxy() && w->window() == _left->window;
    }

    // The nearest control inside `scope` that can take the focus (of the identity of the one
    // that left only, when `twins`).
    QWidget* nearestIn(QWidget* scope, bool twins) const
    {
        QWidget* best = nullptr;
        qreal bestGap = 0;
        bool bestFollows = false;
        for (QWidget* w : scope->findChildren<QWidget*>()) {
            if (!takesFocus(w) || !w->isEnabled() || (twins && identityOf(w) != _left->identity)) {
                continue;
            }
            const QRect place = placeIn(w, _left->window);
            const qreal g = gap(_left->place, place);
            const bool after = follows(_left->place, place);
            if (!best || g < bestGap - 0.5 || (std::abs(g - bestGap) <= 0.5 && after && !bestFollows)) {
                best = w;
                bestGap = g;
                bestFollows = after;
            }
        }
        return best;
    }

    // The control built again in its place is shown but busy (a button waiting for its
    // answer): the focus waits for it.
    bool twinBusyIn(QWidget* scope) const
    {
        const QList<QWidget*> all = scope->findChildren<QWidget*>();
        return std::any_of(all.cbegin(), all.cend(),
                           [this](QWidget* w) { return takesFocus(w) && !w->isEnabled() && identityOf(w) == _left->identity; });
    }

    void succeed()
    {
        if (!_left || !_left->window || !_left->window->isVisible()) {
            _left.reset();
            return;
        }
        QWidget* focused = QApplication::focusWidget();
        if (focused && focused != _park) {
            _left.reset();
            _park = nullptr;
            return;
        }
        // Where the controls built meanwhile stand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        std::vector<QWidget*> scopes;
        for (const QPointer<QWidget>& s : _left->surroundings) {
            if (s && s->isVisible() && s->window() == _left->window) {
                scopes.push_back(s);
            }
        }
        if (!_left || scopes.empty()) {
            _left.reset();
            _park = nullptr;
            return;
        }
        QWidget* next = nullptr;
        for (QWidget* scope : scopes) {
            if (!_left->identity.isEmpty()) {
                next = nearestIn(scope, true);
                if (!next && twinBusyIn(scope)) {
                    wait(scope);
                    return;
                }
            }
            next = next ? next : nearestIn(scope, false);
            if (next) {
                break;
            }
        }
        if (next) {
            const bool ring = _left->ring;
            _left.reset();
            _park = nullptr;
            moveFocus(next, ring ? Qt::TabFocusReason : Qt::OtherFocusReason);
            return;
        }
        // Nothing to take it yet: it waits on the region until a control shows there.
        wait(scopes.back());
    }

    void wait(QWidget* on)
    {
        if (_park != on) {
            moveFocus(on, Qt::OtherFocusReason);
            _park = on;
        }
    }

    void moveFocus(QWidget* to, Qt::FocusReason reason)
    {
        _moving = true;
        to->setFocus(reason);
        _moving = false;
    }

    Holder _current;
    Holder _leaving;
    std::optional<Holder> _left;
    std::optional<Holder> _maybeGone;
    QPointer<QWidget> _park;
    QTimer _retry;
    bool _moving = false;
};

QPointer<Succession>& instance()
{
    static QPointer<Succession> succession;
    return succession;
}

} // namespace

void followFocusSuccession()
{
    if (!instance()) {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            instance() = new Succession(app);
        }
    }
}

bool hasKeyboardFocus(const QWidget* w)
{
    followFocusSuccession();
    return w && w == QApplication::focusWidget() && instance() && instance()->ringOf(w);
}

void handFocus(QWidget* to, bool ring) { to->setFocus(ring ? Qt::TabFocusReason : Qt::OtherFocusReason); }

QWidget* lastTabStopBefore(QWidget* region)
{
    QWidget* before = region->previousInFocusChain();
    while (before && before != region && (before->focusPolicy() == Qt::NoFocus || region->isAncestorOf(before))) {
        before = before->previousInFocusChain();
    }
    return before == region ? nullptr : before;
}

void keepTabOrderAsBuilt(QWidget* region)
{
    QList<QWidget*> stops;
    auto isStop = [region](QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !w->isWindow() && w->window() == region->window();
    };
    if (isStop(region)) {
        stops << region;
    }
    // Depth first, each widget's children in their order.
    for (QWidget* w : region->findChildren<QWidget*>()) {
        if (isStop(w)) {
            stops << w;
        }
    }
    QWidget* before = lastTabStopBefore(region);
    for (QWidget* stop : std::as_const(stops)) {
        if (before) {
            QWidget::setTabOrder(before, stop);
        }
        before = stop;
    }
}

} // namespace ostrim::detail
