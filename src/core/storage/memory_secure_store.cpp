/*
 * Keeps the entries in a map and checks the failure switches first, so a refused write or delete
 * changes neither the map nor writeCount.
 */
#include "core/storage/memory_secure_store.h"

namespace ostrim {

QCoro::Task<std::optional<QString>> MemorySecureStore::read(const QString& key)
{
    if (failReads) {
        // Thrown inside a coroutine, so it reaches the caller at co_await, not at the call.
        throw SecureStoreError("read failed");
    }
    co_return peek(key);
}

QCoro::Task<> MemorySecureStore::write(const QString& key, const QString& value)
{
    if (failWrites) {
        throw SecureStoreError("write failed");
    }
    ++writeCount;
    _entries[key] = garble ? garble(value) : value;
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(const QString& key)
{
    if (failRemoves) {
        throw SecureStoreError("delete failed");
    }
    _entries.erase(key);
    co_return;
}

// Ignores failReads, unlike read().
std::optional<QString> MemorySecureStore::peek(const QString& key) const
{
    auto it = _entries.find(key);
    if (it == _entries.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace ostrim
