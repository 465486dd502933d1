#pragma once

#include <deque>
#include <functional>

#include <QObject>

#include "core/settings/prefs_controller.h"
#include "core/state/container.h"

namespace ostrim {

// The state access that rows, live descriptions and controls receive: every read through
// it is watched, and the owner is called back when any of them changes. Reading again
// after a change starts from no watches, so what is no longer read is no longer watched.
class SettingsAccess : public QObject {
    Q_OBJECT
public:
    SettingsAccess(state::Container& container, std::function<void(SettingsAccess&)> refresh, QObject* owner);

    state::Container& container() const { return *_container; }

    template <PrefValue T>
    T pref(const Pref<T>& pref)
    {
        return PrefsRef(*_container).pref(pref, slot(), [this] { changed(); });
    }
    template <PrefValue T>
    bool prefIsModified(const Pref<T>& pref)
    {
        return PrefsRef(*_container).prefIsModified(pref, slot(), [this] { changed(); });
    }
    template <class H>
    H& watch(const state::ProviderRef<H>& ref)
    {
        slot() = _container->watch(ref, [this] { changed(); });
        return _container->read(ref);
    }

    // Drops the watches and runs the refresh again.
    void rerun();

private:
    state::Watch& slot();
    void changed();

    state::Container* _container;
    std::function<void(SettingsAccess&)> _refresh;
    std::deque<state::Watch> _watches;
    bool _running = false;
    bool _again = false;
};

// Keeps `owner` up to date: `refresh` runs now and again whenever something it read
// through the access changes; the access lives as long as the owner.
SettingsAccess* keepLive(QObject* owner, state::Container& container, std::function<void(SettingsAccess&)> refresh);

} // namespace ostrim
