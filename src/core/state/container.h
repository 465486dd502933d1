#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

namespace ostrim::state {

class Container;
class Holder;

// KeepAlive holders live as long as their container; AutoDispose holders are released
// once nothing watches them any more (checked on the next event-loop turn, so a view
// that drops and re-takes its watch during a rebuild keeps the holder).
enum class Lifetime { KeepAlive, AutoDispose };

struct ProviderKey {
    const void* id = nullptr;
    QString arg;
    bool operator<(const ProviderKey& o) const { return id != o.id ? std::less<const void*>()(id, o.id) : arg < o.arg; }
    bool operator==(const ProviderKey& o) const { return id == o.id && arg == o.arg; }
};

// What a read or watch names: one provider, or one member of a keyed family.
template <class H>
struct ProviderRef {
    ProviderKey key;
    Lifetime lifetime = Lifetime::KeepAlive;
    std::function<std::unique_ptr<H>(const QString&)> make;
};

// A global constant that says how to build a holder. Its address is its identity.
template <class H>
class Provider {
public:
    using Factory = std::function<std::unique_ptr<H>()>;
    explicit Provider(Factory f, Lifetime lifetime = Lifetime::KeepAlive)
        : _make([f = std::move(f)](const QString&) { return f(); }), _lifetime(lifetime)
    {
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    operator ProviderRef<H>() const { return ref(); }
    ProviderRef<H> ref() const { return {{this, {}}, _lifetime, _make}; }

private:
    std::function<std::unique_ptr<H>(const QString&)> _make;
    Lifetime _lifetime;
};

// A keyed provider: one holder per argument (a channel id, a server id).
template <class H>
class Family {
public:
    using Factory = std::function<std::unique_ptr<H>(const QString&)>;
    explicit Family(Factory f, Lifetime lifetime = Lifetime::KeepAlive) : _make(std::move(f)), _lifetime(lifetime) {}
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;
    ProviderRef<H> operator()(const QString& arg) const { return {{this, arg}, _lifetime, _make}; }

private:
    Factory _make;
    Lifetime _lifetime;
};

// RAII handle that keeps a holder alive and calls back on its changes. Views keep these
// as members; destroying the handle ends the watch.
class Watch {
public:
    Watch() = default;
    Watch(Watch&& o) noexcept;
    Watch& operator=(Watch&& o) noexcept;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch();

    bool isActive() const { return !_holder.isNull(); }
    Holder* holder() const { return _holder.data(); }
    void reset();

private:
    friend class Container;
    Watch(Container* c, Holder* h, QMetaObject::Connection conn);
    QPointer<Container> _container;
    QPointer<Holder> _holder;
    QMetaObject::Connection _conn;
};

class Holder : public QObject {
    Q_OBJECT
public:
    Holder() = default;
    ~Holder() override;

    Container& container() const { return *_container; }
    // The family argument; empty for a plain provider.
    const QString& arg() const { return _key.arg; }
    bool isDisposed() const { return _disposed; }
    // Advances at every disposal (rebuild, invalidation, release): a result computed for
    // an older generation is stale and must be dropped.
    quint64 generation() const { return _generation; }
    // What the last build threw, or nullptr. A failed holder keeps what it held before and
    // is built again at the next read or change of what it watches.
    std::exception_ptr buildError() const { return _buildError; }

    // A step that undoes something this holder started. Runs, in registration order, before
    // the next rebuild and when the holder is released. May be called from a build or a command.
    void onDispose(std::function<void()> step) { _disposers.push_back(std::move(step)); }

    // Depend on another holder: this one rebuilds (on the next event-loop turn, or at the
    // next read of it) whenever the dependency changes.
    template <class D>
    D& watch(const ProviderRef<D>& dep);
    // Depend on a selection of another holder: rebuild only when the selected value changes.
    template <class D, class F>
    auto watchSelect(const ProviderRef<D>& dep, F select) -> std::decay_t<decltype(select(std::declval<D&>()))>;
    // Read without depending on it.
    template <class D>
    D& read(const ProviderRef<D>& dep);
    // Call back on every change of the dependency until this holder is next disposed.
    template <class D>
    void listen(const ProviderRef<D>& dep, std::type_identity_t<std::function<void(D&)>> callback, bool fireImmediately = false);

    // Run the disposal steps and build again, now.
    void invalidateSelf();
    // The command behind a Retry or a Refresh of what this holder shows: it loads again, as
    // invalidateSelf does. Views call this on the holder they show and never rebuild a holder
    // after another command: what a command changed, the command reloads itself.
    void reload();

    // Whether anything watches this holder now: a view on screen, or a holder that depends on it.
    bool isWatched() const { return _watchers > 0; }

    // A refetch of what the holder shows, asked for by a change heard elsewhere (the realtime
    // connection came back): it runs now while anything watches the holder; otherwise the
    // holder is stale and it runs when the next watch begins, so what no view shows costs no
    // request until one does. One refetch waits at a time, the one asked last. The next
    // disposal forgets it: the new build loads afresh anyway.
    void refetchWhenWatched(std::function<void()> refetch);
    // The same, left for the next watch even while one runs: asking again now cannot mend
    // what is shown (a refusal).
    void refetchAtNextWatch(std::function<void()> refetch);
    // A refetch waits for the next watch.
    bool isStale() const { return static_cast<bool>(_staleRefetch); }

Q_SIGNALS:
    void changed();

protected:
    // (Re)builds the holder's state. Dependencies and disposal steps registered here are
    // dropped and run at the next disposal.
    virtual void build() {}
    // Emit changed(), except inside a build: a rebuild emits once when it has finished.
    void notifyChanged();
    bool isBuilding() const { return _building; }

private:
    friend class Container;
    friend class Watch;
    void runDisposal();
    void runBuild();
    void rebuildNow();
    void markDirty();

    Container* _container = nullptr;
    ProviderKey _key;
    Lifetime _lifetime = Lifetime::KeepAlive;
    std::vector<std::function<void()>> _disposers;
    std::vector<Watch> _deps;
    std::function<void()> _staleRefetch;
    std::exception_ptr _buildError;
    int _watchers = 0;
    quint64 _generation = 0;
    bool _disposed = false;
    bool _building = false;
    bool _dirty = false;
    bool _rebuildQueued = false;
    bool _refreshing = false;
};

// A count of the holder's own that moves on when work begun before it must stop acting,
// though the holder is not built again: a call taken or given back, a join superseded by a
// later one. It lives inside the holder (or inside a part the holder owns).
class Generation {
public:
    quint64 value() const { return _value; }
    // Work stamped before this is stale from now on.
    void advance() { ++_value; }

private:
    quint64 _value = 0;
};

// Whether work begun for one build of a holder may still act: the holder is there and
// neither built again nor released since the stamp was taken, nor has the count of its own
// the stamp was taken with moved on. Work that awaits (a request, a timer) takes one when it
// starts and asks it after every co_await, before any side effect.
class BuildStamp {
public:
    explicit BuildStamp(const Holder& holder) : BuildStamp(holder, holder.generation()) { }
    // The stamp of work that began at an earlier `generation` of the holder.
    BuildStamp(const Holder& holder, quint64 generation) : _holder(const_cast<Holder*>(&holder)), _generation(generation) { }
    // The stamp of work that belongs to the present value of `own` too, a count the holder owns:
    // it is looked at only while the holder is known to be there.
    BuildStamp(const Holder& holder, const Generation& own)
        : _holder(const_cast<Holder*>(&holder)), _generation(holder.generation()), _own(&own), _ownValue(own.value())
    { }
    bool current() const
    {
        return _holder && !_holder->isDisposed() && _holder->generation() == _generation
               && (!_own || _own->value() == _ownValue);
    }

private:
    QPointer<Holder> _holder;
    quint64 _generation;
    const Generation* _own = nullptr;
    quint64 _ownValue = 0;
};

// Owns every holder. The application has one; each test makes its own.
class Container : public QObject {
    Q_OBJECT
public:
    explicit Container(QObject* parent = nullptr);
    ~Container() override;

    // The holder, built on first use. A holder whose dependencies changed is rebuilt first.
    template <class H>
    H& read(const ProviderRef<H>& ref);
    template <class H>
    bool exists(const ProviderRef<H>& ref) const { return find(ref.key) != nullptr; }

    // Runs the holder's disposal steps and builds it again (an unwatched auto-dispose
    // holder is simply released). Nothing happens when it was never built.
    template <class H>
    void invalidate(const ProviderRef<H>& ref) { invalidateKey(ref.key); }

    // Calls onChange after every change of the holder.
    template <class H>
    [[nodiscard]] Watch watch(const ProviderRef<H>& ref, std::function<void()> onChange = {});
    // Calls onChange only when the selected value differs from the last one seen.
    template <class H, class F>
    [[nodiscard]] Watch watchSelect(const ProviderRef<H>& ref, F select,
                                    std::function<void(const std::decay_t<decltype(select(std::declval<H&>()))>&)> onChange);
    // Like watch, with the holder passed in; optionally called at once with the current state.
    template <class H>
    [[nodiscard]] Watch listen(const ProviderRef<H>& ref, std::type_identity_t<std::function<void(H&)>> callback,
                               bool fireImmediately = false);

    // Builds the provider's holder with `make` instead of its own factory in this container
    // (tests swap in fakes this way). Must be set before the holder is first read.
    template <class H>
    void overrideProvider(const ProviderRef<H>& ref, std::type_identity_t<std::function<std::unique_ptr<H>()>> make)
    {
        _overrides[ref.key] = [make = std::move(make)]() -> std::unique_ptr<Holder> { return make(); };
    }

    int holderCount() const { return int(_holders.size()); }

private:
    friend class Holder;
    friend class Watch;
    Holder* find(const ProviderKey& key) const;
    template <class H>
    H& obtain(const ProviderRef<H>& ref);
    void adopt(std::unique_ptr<Holder> h, const ProviderKey& key, Lifetime lifetime);
    void refreshDependencies(Holder* h);
    void invalidateKey(const ProviderKey& key);
    void addWatcher(Holder* h);
    void removeWatcher(Holder* h);
    void scheduleReleaseCheck(Holder* h);
    void release(Holder* h);

    std::map<ProviderKey, std::unique_ptr<Holder>> _holders;
    std::map<ProviderKey, std::function<std::unique_ptr<Holder>()>> _overrides;
    std::vector<Holder*> _order; // in the order their first builds finished
    bool _destroying = false;
};

// ---- templates ----

template <class H>
H& Container::obtain(const ProviderRef<H>& ref)
{
    if (Holder* h = find(ref.key)) {
        return *static_cast<H*>(h);
    }
    std::unique_ptr<Holder> made;
    if (auto o = _overrides.find(ref.key); o != _overrides.end()) {
        made = o->second();
    } else {
        made = ref.make(ref.key.arg);
    }
    H* raw = static_cast<H*>(made.get());
    adopt(std::move(made), ref.key, ref.lifetime);
    return *raw;
}

template <class H>
H& Container::read(const ProviderRef<H>& ref)
{
    const bool existed = find(ref.key) != nullptr;
    H& h = obtain(ref);
    refreshDependencies(&h);
    // A holder whose last build threw is tried again by the next read (not by the read that made it).
    if (!h._building && (h._dirty || (existed && h._buildError))) {
        h.rebuildNow();
    }
    if (h._lifetime == Lifetime::AutoDispose && h._watchers == 0) {
        scheduleReleaseCheck(&h);
    }
    return h;
}

template <class H>
Watch Container::watch(const ProviderRef<H>& ref, std::function<void()> onChange)
{
    H& h = read(ref);
    addWatcher(&h);
    QMetaObject::Connection c;
    if (onChange) {
        c = QObject::connect(&h, &Holder::changed, &h, [cb = std::move(onChange)] { cb(); });
    }
    return Watch(this, &h, c);
}

template <class H, class F>
Watch Container::watchSelect(const ProviderRef<H>& ref, F select,
                             std::function<void(const std::decay_t<decltype(select(std::declval<H&>()))>&)> onChange)
{
    using R = std::decay_t<decltype(select(std::declval<H&>()))>;
    H& h = read(ref);
    addWatcher(&h);
    auto last = std::make_shared<R>(select(h));
    H* hp = &h;
    auto c = QObject::connect(&h, &Holder::changed, &h, [hp, last, select, cb = std::move(onChange)] {
        R now = select(*hp);
        if (!(now == *last)) {
            *last = std::move(now);
            if (cb) {
                cb(*last);
            }
        }
    });
    return Watch(this, &h, c);
}

template <class H>
Watch Container::listen(const ProviderRef<H>& ref, std::type_identity_t<std::function<void(H&)>> callback, bool fireImmediately)
{
    H& h = read(ref);
    addWatcher(&h);
    H* hp = &h;
    auto c = QObject::connect(&h, &Holder::changed, &h, [hp, callback] { callback(*hp); });
    Watch w(this, &h, c);
    if (fireImmediately) {
        callback(h);
    }
    return w;
}

template <class D>
D& Holder::watch(const ProviderRef<D>& dep)
{
    QPointer<Holder> self(this);
    _deps.push_back(_container->watch(dep, [self] {
        if (self) {
            self->markDirty();
        }
    }));
    return *static_cast<D*>(_deps.back().holder());
}

template <class D, class F>
auto Holder::watchSelect(const ProviderRef<D>& dep, F select) -> std::decay_t<decltype(select(std::declval<D&>()))>
{
    using R = std::decay_t<decltype(select(std::declval<D&>()))>;
    QPointer<Holder> self(this);
    _deps.push_back(_container->watchSelect(dep, select, std::function<void(const R&)>([self](const R&) {
                                                if (self) {
                                                    self->markDirty();
                                                }
                                            })));
    return select(*static_cast<D*>(_deps.back().holder()));
}

template <class D>
D& Holder::read(const ProviderRef<D>& dep)
{
    return _container->read(dep);
}

template <class D>
void Holder::listen(const ProviderRef<D>& dep, std::type_identity_t<std::function<void(D&)>> callback, bool fireImmediately)
{
    _deps.push_back(_container->listen(dep, std::move(callback), fireImmediately));
}

} // namespace ostrim::state
