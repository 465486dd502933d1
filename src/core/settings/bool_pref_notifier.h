#pragma once

#include <memory>

#include <QString>

#include "core/settings/preference_store.h"
#include "core/state/async_holder.h"

namespace ostrim {

// An always-alive holder of one boolean store key: true while the key holds no boolean.
// Built on first watch or read; set writes the key, then publishes the value (a failed
// write throws PreferenceStoreError and publishes nothing).
class BoolPrefNotifier : public state::AsyncHolder<bool> {
    Q_OBJECT
public:
    // `store` nullptr: the store of the container's preferences (prefsProvider), at the moment of use.
    explicit BoolPrefNotifier(QString key, PreferenceStore* store = nullptr);

    const QString& key() const { return _key; }
    void set(bool value);
    // The current data, or true while loading or failed.
    bool current() const;

protected:
    QCoro::Task<bool> buildAsync() override;

private:
    PreferenceStore& store() const;

    QString _key;
    PreferenceStore* _store;
};

// One notifier type per key, so each key has its own provider and holder type.
template <const char* Key>
class KeyedBoolNotifier : public BoolPrefNotifier {
public:
    explicit KeyedBoolNotifier(PreferenceStore* store = nullptr) : BoolPrefNotifier(QString::fromLatin1(Key), store) {}
};

template <class N>
std::unique_ptr<N> makeBoolNotifier()
{
    return std::make_unique<N>();
}

} // namespace ostrim
