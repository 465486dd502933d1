/*
 * Loads one boolean from the preference store and writes changes back to it.
 */
#include "core/settings/bool_pref_notifier.h"

#include "core/settings/prefs_controller.h"

namespace ostrim {

BoolPrefNotifier::BoolPrefNotifier(QString key, PreferenceStore* store) : _key(std::move(key)), _store(store) {}

PreferenceStore& BoolPrefNotifier::store() const { return _store ? *_store : container().read(prefsProvider.ref()).store(); }

// A value of another type, such as a stored int 0, gives none here and so reads as true, like a
// missing key.
QCoro::Task<bool> BoolPrefNotifier::buildAsync() { co_return store().boolValue(_key).value_or(true); }

void BoolPrefNotifier::set(bool value)
{
    store().set(_key, value);
    setData(value);
}

bool BoolPrefNotifier::current() const
{
    const bool* v = valueOrNull();
    return v ? *v : true;
}

} // namespace ostrim
