/*
 * Passes reads straight to the preference store and calls its remove() only for a key it contains.
 */
#include "core/storage/preference_plain_store.h"

#include "core/settings/preference_store.h"

namespace ostrim {

std::optional<QString> PreferencePlainStore::get(const QString& key) { return _store.stringValue(key); }

void PreferencePlainStore::remove(const QString& key)
{
    if (_store.contains(key)) {
        _store.remove(key);
    }
}

} // namespace ostrim
