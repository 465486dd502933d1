#pragma once

#include <optional>
#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

namespace ostrim {

// A failure of the platform's credential store (locked, no service, access denied).
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read, write and delete of one secret text under a key. Every failure is a
// SecureStoreError; a key that holds nothing reads as none.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
    virtual QCoro::Task<> write(const QString& key, const QString& value) = 0;
    virtual QCoro::Task<> remove(const QString& key) = 0;
};

} // namespace ostrim
