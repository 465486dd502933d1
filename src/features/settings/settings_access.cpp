#include "features/settings/settings_access.h"

namespace ostrim {

SettingsAccess::SettingsAccess(state::Container& container, std::function<void(SettingsAccess&)> refresh, QObject* owner)
    : QObject(owner), _container(&container), _refresh(std::move(refresh))
{
}

state::Watch& SettingsAccess::slot()
{
    _watches.emplace_back();
    return _watches.back();
}

void SettingsAccess::changed()
{
    // A change published by the refresh itself (a control writing its own value) runs it
    // once more afterwards instead of inside itself.
    if (_running) {
        _again = true;
        return;
    }
    rerun();
}

void SettingsAccess::rerun()
{
    _running = true;
    do {
        _again = false;
        // Kept until the new watches exist, so an auto-dispose holder is not released between.
        std::deque<state::Watch> previous;
        previous.swap(_watches);
        if (_refresh) {
            _refresh(*this);
        }
    } while (_again);
    _running = false;
}

SettingsAccess* keepLive(QObject* owner, state::Container& container, std::function<void(SettingsAccess&)> refresh)
{
    auto* access = new SettingsAccess(container, std::move(refresh), owner);
    access->rerun();
    return access;
}

} // namespace ostrim
