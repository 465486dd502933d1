/*
 * Opens the keyring module on demand and keeps the backend its entry point returns in a
 * function-local static, so later calls skip the opening.
 */
#include "core/storage/keyring_backend.h"

#include <QDebug>

#include "core/logging/log_categories.h"
#include "core/startup/module_library.h"

namespace ostrim {

KeyringBackend* keyringBackend(QString* why)
{
    static KeyringBackend* backend = nullptr;
    if (!backend) {
        QString tried;
        // OSTRIM_KEYRING_BUILD_PATH: where this build made the module (see CMakeLists.txt).
        if (const auto entry = reinterpret_cast<KeyringEntry>(openModuleEntry(
                "ostrim_keyring", "OSTRIM_KEYRING_LIBRARY", QStringLiteral(OSTRIM_KEYRING_BUILD_PATH), kKeyringEntry, &tried))) {
            backend = entry();
        } else {
            // Logged on each failed opening, even when the caller passes no `why`; a successful
            // opening leaves `why` untouched.
            const QString problem = QStringLiteral("the keyring module could not be opened (%1)").arg(tried);
            qCWarning(lcStorage).noquote() << "[Storage]" << problem;
            if (why) {
                *why = problem;
            }
        }
    }
    return backend;
}

} // namespace ostrim
