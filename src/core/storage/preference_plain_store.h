#pragma once

#include "core/storage/plain_store.h"

namespace ostrim {

class PreferenceStore;

// The preference store as the place where earlier builds left plain token copies.
class PreferencePlainStore : public PlainStore {
public:
    explicit PreferencePlainStore(PreferenceStore& store) : _store(store) {}
    std::optional<QString> get(const QString& key) override;
    void remove(const QString& key) override;

private:
    PreferenceStore& _store;
};

} // namespace ostrim
