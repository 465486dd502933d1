#pragma once

// The platform's credential store client (QtKeychain, which on Linux opens libsecret when first
// used) is something the first screen never needs. It lives in a module of its own, opened the
// first time a secret is read, written or deleted.

#include <functional>

#include <QString>

namespace ostrim {

struct KeyringReply {
    enum class Status { ok, notFound, failed };
    Status status = Status::failed;
    QString text;  // what a read found
    QString error; // the library's account of a failure
};

class KeyringBackend {
public:
    enum class Operation { read, write, remove };
    virtual ~KeyringBackend() = default;
    // Starts one operation on the entry `key` of `service` (`value` is what a write stores);
    // `done` is called once, on this thread, possibly before start() returns.
    virtual void start(Operation operation, const QString& service, const QString& key, const QString& value,
                       std::function<void(const KeyringReply&)> done) = 0;
};

// The backend, its module opened on the first call; null when the module cannot be opened,
// and then `why` says so. A failed attempt is tried again on the next call.
KeyringBackend* keyringBackend(QString* why = nullptr);

// The entry point the module exports, by this name, without C++ name mangling.
using KeyringEntry = KeyringBackend* (*)();
inline constexpr const char* kKeyringEntry = "ostrim_keyring_backend";

} // namespace ostrim
