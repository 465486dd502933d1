#include "core/state/container.h"

#include <algorithm>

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

void Holder::runDisposal()
{
    ++_generation;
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

void Holder::rebuildNow()
{
    _dirty = false;
    runDisposal();
    _building = true;
    build();
    _building = false;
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

// ---- Container ----

Container::Container(QObject* parent) : QObject(parent) {}

Container::~Container()
{
    _destroying = true;
    // Dependents were created after what they depend on: dispose newest first.
    while (!_order.empty()) {
        Holder* h = _order.back();
        _order.pop_back();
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
    _order.push_back(raw);
    raw->_building = true;
    raw->build();
    raw->_building = false;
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
