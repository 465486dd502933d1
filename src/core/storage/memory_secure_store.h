#pragma once

#include <functional>
#include <map>

#include "core/storage/secure_store.h"

namespace ostrim {

// A credential store in memory, for tests: it can be told to fail, or to keep a
// different text than the one written (a store that garbles what it is given).
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<> write(const QString& key, const QString& value) override;
    QCoro::Task<> remove(const QString& key) override;

    std::optional<QString> peek(const QString& key) const;
    void put(const QString& key, const QString& value) { _entries[key] = value; }

    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // Applied to every written text before it is kept; empty keeps texts as given.
    std::function<QString(const QString&)> garble;
    int writeCount = 0;

private:
    std::map<QString, QString> _entries;
};

} // namespace ostrim
