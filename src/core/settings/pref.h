#pragma once

#include <concepts>
#include <type_traits>

#include <QHashFunctions>
#include <QString>
#include <QStringList>

namespace ostrim {

// The five value types the preference store holds.
template <class T>
concept PrefValue = std::same_as<T, bool> || std::same_as<T, qint64> || std::same_as<T, double> ||
                    std::same_as<T, QString> || std::same_as<T, QStringList>;

// A preference: its store key and the value in force while the store holds no value of
// type T under that key.
template <PrefValue T>
struct Pref {
    using ValueType = T;
    QString key;
    T defaultValue;

    // Same value type and same key; a Pref of another type is never equal.
    bool operator==(const Pref& other) const { return key == other.key; }
    template <PrefValue U>
        requires(!std::same_as<T, U>)
    bool operator==(const Pref<U>&) const
    {
        return false;
    }
};

template <PrefValue T>
size_t qHash(const Pref<T>& pref, size_t seed = 0) noexcept
{
    return qHash(pref.key, seed);
}

} // namespace ostrim
