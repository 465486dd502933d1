#include "core/storage/token_storage_provider.h"

#include "core/settings/preference_store.h"
#include "core/storage/keychain_secure_store.h"
#include "core/storage/preference_plain_store.h"
#include "core/storage/session_marker.h"

namespace ostrim {

std::shared_ptr<TokenStorage> makeDefaultTokenStorage()
{
    // Opened on demand, and never kept: the store a test installs later is the one used.
    auto adapter = std::make_shared<std::unique_ptr<PreferencePlainStore>>();
    return std::make_shared<TokenStorage>(std::make_unique<KeychainSecureStore>(), [adapter]() -> PlainStore& {
        *adapter = std::make_unique<PreferencePlainStore>(PreferenceStore::instance());
        return **adapter;
    }, std::make_unique<PreferenceSessionMarker>());
}

} // namespace ostrim
