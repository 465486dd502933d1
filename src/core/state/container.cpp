#include "core/state/container.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include <QTimer>

namespace ostrim::state {

// ---- Watch ----

Watch::Watch(Container* c, Holder* h, QMetaObject::Connection conn) : _container(c), _holder(h), _conn(conn) {}

Watch::Watch(Watch&& o) noexcept : _container(o._container), _holder(o._holder), _conn(o._conn)
{
    o._container = nullptr;
    o._holder = nullptr;
    o._conn = {};
}

Watch& Watch::operator=(Watch&& o) noexcept
{
    if (this != &o) {
        reset();
        _container = o._container;
        _holder = o._holder;
        _conn = o._conn;
        o._container = nullptr;
        o._holder = nullptr;
        o._conn = {};
    }
    return *this;
}

Watch::~Watch() { reset(); }

void Watch::reset()
{
    if (_conn) {
        QObject::disconnect(_conn);
        _conn = {};
    }
    if (_container && _holder) {
        _container->removeWatcher(_holder);
    }
    _container = nullptr;
    _holder = nullptr;
}

// ---- Holder ----

Holder::~Holder()
{
    if (!_disposed) {
        runDisposal();
    }
}

void Holder::notifyChanged()
{
    if (_building) {
        return;
    }
    Q_EMIT changed();
}

void Holder::refetchWhenWatched(std::function<void()> refetch)
{
    if (isWatched()) {
        _staleRefetch = nullptr;
        refetch();
    } else {
        refetchAtNextWatch(std::move(refetch));
    }
}

void Holder::refetchAtNextWatch(std::function<void()> refetch) { _staleRefetch = std::move(refetch); }

void Holder::runDisposal()
{
    ++_generation;
    _staleRefetch = nullptr;
    // Steps may register new steps (rare) or touch other holders; take them out first.
    auto steps = std::move(_disposers);
    _disposers.clear();
    for (auto& step : steps) {
        if (step) {
            step();
        }
    }
    // Dropping the dependency watches lets unwatched auto-dispose dependencies go; the
    // release is checked later, so a rebuild that watches them again keeps them.
    auto deps = std::move(_deps);
    _deps.clear();
    deps.clear();
}

void Holder::runBuild()
{
    // A build that throws must not leave the holder marked as building, which would make it
    // deaf to its dependencies for good: it is left failed, with what it registered so far.
    _building = true;
    _buildError = nullptr;
    try {
        build();
    } catch (...) {
        _buildError = std::current_exception();
    }
    _building = false;
}

void Holder::rebuildNow()
{
    _dirty = false;
    runDisposal();
    runBuild();
    Q_EMIT changed();
}

void Holder::markDirty()
{
    if (_disposed || _building) {
        return;
    }
    _dirty = true;
    if (_rebuildQueued) {
        return;
    }
    _rebuildQueued = true;
    QPointer<Holder> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        self->_rebuildQueued = false;
        if (self->_dirty && !self->_disposed) {
            self->rebuildNow();
        }
    });
}

void Holder::invalidateSelf()
{
    if (_container) {
        _container->invalidateKey(_key);
    }
}

void Holder::reload() { invalidateSelf(); }

// ---- Container ----

Container::Container(QObject* parent) : QObject(parent) {}

Container::~Container()
{
    _destroying = true;
    // A holder is disposed before the holders it depends on, so its disposal steps can still
    // use them; otherwise newest first.
    while (!_order.empty()) {
        std::set<const Holder*> depended;
        for (const Holder* x : _order) {
            for (const Watch& w : x->_deps) {
                if (w.holder() && w.holder() != x) {
                    depended.insert(w.holder());
                }
            }
        }
        auto free = std::find_if(_order.rbegin(), _order.rend(), [&](const Holder* x) { return !depended.count(x); });
        // A cycle: fall back to the newest.
        auto at = free == _order.rend() ? std::prev(_order.end()) : std::prev(free.base());
        Holder* h = *at;
        _order.erase(at);
        h->runDisposal();
        h->_disposed = true;
        auto it = _holders.find(h->_key);
        if (it != _holders.end()) {
            std::unique_ptr<Holder> owned = std::move(it->second);
            _holders.erase(it);
            owned.reset();
        }
    }
}

Holder* Container::find(const ProviderKey& key) const
{
    auto it = _holders.find(key);
    return it == _holders.end() ? nullptr : it->second.get();
}

void Container::adopt(std::unique_ptr<Holder> h, const ProviderKey& key, Lifetime lifetime)
{
    Holder* raw = h.get();
    raw->_container = this;
    raw->_key = key;
    raw->_lifetime = lifetime;
    _holders.emplace(key, std::move(h));
    raw->runBuild();
    // After the build: what it watched finished first, so the order has dependencies
    // before their dependents even though the dependent was created first.
    _order.push_back(raw);
}

void Container::refreshDependencies(Holder* h)
{
    // A change deep in the chain reaches a dependent only when the holders between have
    // rebuilt; bring them up to date now so a read right after a change is never stale.
    if (h->_building || h->_refreshing || h->_disposed) {
        return;
    }
    h->_refreshing = true;
    std::vector<QPointer<Holder>> deps;
    deps.reserve(h->_deps.size());
    for (const Watch& w : h->_deps) {
        deps.emplace_back(w.holder());
    }
    for (const QPointer<Holder>& d : deps) {
        if (h->_dirty) {
            break; // rebuilds anyway, and refreshes what it watches again while doing so
        }
        if (!d) {
            continue;
        }
        refreshDependencies(d);
        if (d && d->_dirty && !d->_building && !d->_disposed) {
            d->rebuildNow();
        }
    }
    h->_refreshing = false;
}

void Container::invalidateKey(const ProviderKey& key)
{
    Holder* h = find(key);
    if (!h || h->_disposed) {
        return;
    }
    if (h->_lifetime == Lifetime::AutoDispose && h->_watchers == 0) {
        release(h);
        return;
    }
    h->rebuildNow();
}

void Container::addWatcher(Holder* h)
{
    if (h->_watchers++ > 0) {
        return;
    }
    if (const std::function<void()> refetch = std::exchange(h->_staleRefetch, nullptr)) {
        refetch();
    }
}

void Container::removeWatcher(Holder* h)
{
    if (_destroying) {
        return;
    }
    --h->_watchers;
    if (h->_lifetime == Lifetime::AutoDispose && h->_watchers <= 0) {
        scheduleReleaseCheck(h);
    }
}

void Container::scheduleReleaseCheck(Holder* h)
{
    QPointer<Holder> hp(h);
    QTimer::singleShot(0, this, [this, hp] {
        if (hp && !hp->_disposed && hp->_watchers <= 0 && !_destroying) {
            release(hp);
        }
    });
}

void Container::release(Holder* h)
{
    auto it = _holders.find(h->_key);
    if (it == _holders.end() || it->second.get() != h) {
        return;
    }
    std::unique_ptr<Holder> owned = std::move(it->second);
    _holders.erase(it);
    _order.erase(std::remove(_order.begin(), _order.end(), h), _order.end());
    owned->runDisposal();
    owned->_disposed = true;
    // Deleted later: the release may run from inside one of the holder's own signals.
    owned.release()->deleteLater();
}

} // namespace ostrim::state
