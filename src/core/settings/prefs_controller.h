#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QVariant>

#include "core/settings/pref.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs.h"
#include "core/state/container.h"

namespace ostrim {

using PrefMap = std::map<QString, PreferenceStore::Value>;

// A snapshot of every stored preference, loaded once at start-up and written through to
// the PreferenceStore. Each change publishes a new map, so selections see new values.
// The store is synchronous: set and reset have completed (written or thrown) on return.
class PrefsController : public state::Holder {
    Q_OBJECT
public:
    // `store` nullptr: PreferenceStore::instance(), looked up on first need and kept.
    explicit PrefsController(PreferenceStore* store = nullptr) : _store(store) {}

    const PrefMap& value() const { return _map; }

    // Reads every key of the store into the map (also keys no Pref names).
    void load();

    // The stored value when it has type T, else the default.
    template <PrefValue T>
    T get(const Pref<T>& pref) const;
    // No value when the key is absent; the default when it holds another type.
    template <PrefValue T>
    std::optional<T> getOptional(const Pref<T>& pref) const;
    // A value of type T is stored and differs from the default.
    template <PrefValue T>
    bool isModified(const Pref<T>& pref) const;

    // Writes the value to the store, then publishes the map with it. A store failure
    // (PreferenceStoreError) leaves the map as it was.
    template <PrefValue T>
    void set(const Pref<T>& pref, T value)
    {
        setValue(pref.key, PreferenceStore::Value(std::move(value)));
    }
    // For values whose type is known only at run time: anything but bool, an integer,
    // a floating-point number, a string or a string list is refused with
    // std::invalid_argument before anything is written.
    void set(const QString& key, const QVariant& value);
    void setValue(const QString& key, PreferenceStore::Value value);

    // Removes the key from the store, then from the map.
    template <PrefValue T>
    void reset(const Pref<T>& pref)
    {
        resetKey(pref.key);
    }
    void resetKey(const QString& key);

    // The twelve Prefs constants, in order; nothing else.
    void resetAll();

    // The argument error text for a value the store cannot hold.
    static QString unsupportedTypeMessage(const QString& key, const QString& typeName);

    // The store the container's preferences live in; the holders of single settings (the
    // theme, the switches) read and write it too, so a container has one.
    PreferenceStore& store();

private:
    void publish(PrefMap map);

    PreferenceStore* _store = nullptr;
    PrefMap _map;
};

inline const state::Provider<PrefsController> prefsProvider{[] { return std::make_unique<PrefsController>(); }};

// A view's handle to the preferences: each read watches one key through a selection,
// so the view is called back only when that key's effective value changes. The Watch
// slot is the view's member; assigning it again replaces the previous watch.
class PrefsRef {
public:
    explicit PrefsRef(state::Container& container) : _container(&container) {}

    template <PrefValue T>
    T pref(const Pref<T>& pref, state::Watch& slot, std::function<void()> onChange = {}) const
    {
        return watchSelected(slot, std::move(onChange), [pref](const PrefsController& c) { return c.get(pref); });
    }

    // The optional reading: no value while nothing is stored under the key.
    template <PrefValue T>
    std::optional<T> prefOptional(const Pref<T>& pref, state::Watch& slot, std::function<void()> onChange = {}) const
    {
        return watchSelected(slot, std::move(onChange),
                             [pref](const PrefsController& c) { return c.getOptional(pref); });
    }

    template <PrefValue T>
    bool prefIsModified(const Pref<T>& pref, state::Watch& slot, std::function<void()> onChange = {}) const
    {
        return watchSelected(slot, std::move(onChange),
                             [pref](const PrefsController& c) { return c.isModified(pref); });
    }

    template <PrefValue T>
    void setPref(const Pref<T>& pref, T value) const
    {
        controller().set(pref, std::move(value));
    }

    template <PrefValue T>
    void resetPref(const Pref<T>& pref) const
    {
        controller().reset(pref);
    }

    PrefsController& controller() const { return _container->read(prefsProvider.ref()); }

private:
    // Watches prefsProvider through `select` into `slot` and returns the current selection.
    template <class F>
    auto watchSelected(state::Watch& slot, std::function<void()> onChange, F select) const
    {
        using R = std::decay_t<decltype(select(std::declval<const PrefsController&>()))>;
        slot = _container->watchSelect(prefsProvider.ref(), [select](PrefsController& c) { return select(c); },
                                       std::function<void(const R&)>([cb = std::move(onChange)](const R&) {
                                           if (cb) {
                                               cb();
                                           }
                                       }));
        return select(controller());
    }

    state::Container* _container;
};

// ---- templates ----

template <PrefValue T>
T PrefsController::get(const Pref<T>& pref) const
{
    auto it = _map.find(pref.key);
    if (it != _map.end()) {
        if (const T* v = std::get_if<T>(&it->second)) {
            return *v;
        }
    }
    return pref.defaultValue;
}

template <PrefValue T>
std::optional<T> PrefsController::getOptional(const Pref<T>& pref) const
{
    if (_map.find(pref.key) == _map.end()) {
        return std::nullopt;
    }
    return get(pref);
}

template <PrefValue T>
bool PrefsController::isModified(const Pref<T>& pref) const
{
    auto it = _map.find(pref.key);
    if (it == _map.end()) {
        return false;
    }
    const T* v = std::get_if<T>(&it->second);
    return v && !(*v == pref.defaultValue);
}

} // namespace ostrim
