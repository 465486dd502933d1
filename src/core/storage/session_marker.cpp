#include "core/storage/session_marker.h"

#include "core/settings/preference_store.h"

namespace ostrim {

std::optional<bool> PreferenceSessionMarker::stored()
{
    const PreferenceStore& store = PreferenceStore::instance();
    if (const std::optional<bool> noted = store.boolValue(key)) {
        return noted;
    }
    // A first start has stored nothing; a file without the note may come from a build
    // before it, and is not known.
    return store.startedWithoutFile() ? std::optional<bool>(false) : std::nullopt;
}

void PreferenceSessionMarker::setStored(bool stored)
{
    PreferenceStore& store = PreferenceStore::instance();
    if (store.boolValue(key) != stored) {
        store.set(key, stored);
    }
}

} // namespace ostrim
