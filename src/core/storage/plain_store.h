#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QString>

namespace ostrim {

// The plain key-value store in which earlier builds kept the tokens. Only read to move
// those copies into the credential store, and cleared at sign-out.
class PlainStore {
public:
    virtual ~PlainStore() = default;
    virtual std::optional<QString> get(const QString& key) = 0;
    virtual void remove(const QString& key) = 0;
};

// Opens the plain store on demand; may throw when it cannot be opened.
using PlainStoreOpener = std::function<PlainStore&()>;

class MemoryPlainStore : public PlainStore {
public:
    std::optional<QString> get(const QString& key) override
    {
        auto it = entries.find(key);
        return it == entries.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void remove(const QString& key) override { entries.erase(key); }

    std::map<QString, QString> entries;
};

} // namespace ostrim
