/*
 * Keeps one plain value per holder and supplies the providers, single or keyed by a string, that
 * make such holders. The builder computes the value in build(); later changes go through set(),
 * which update() also uses, so an equal result from either tells nobody.
 */
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

#include "core/state/container.h"

namespace ostrim::state {

template <class T>
concept EqualityComparable = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
};

// A holder of one plain value.
template <class T>
class StateHolder : public Holder {
public:
    using Builder = std::function<T(StateHolder<T>&)>;
    explicit StateHolder(Builder builder = {}) : _builder(std::move(builder)) {}

    const T& value() const { return _value; }
    // Publishes a new value; watchers are told only when it differs (when T can be compared).
    void set(T v)
    {
        if constexpr (EqualityComparable<T>) {
            if (_value == v) {
                return;
            }
        }
        // Stored before the notification, so a watcher that reads value() in response gets the new
        // value.
        _value = std::move(v);
        notifyChanged();
    }
    template <class F>
    void update(F&& f)
    {
        set(std::forward<F>(f)(std::as_const(_value)));
    }

protected:
    // Assigns directly instead of calling set(), so a build runs neither the equality check nor
    // notifyChanged() here.
    void build() override { _value = _builder ? _builder(*this) : T{}; }

private:
    Builder _builder;
    T _value{};
};

// `inline const StateProvider<bool> sessionExpiredProvider{[](auto&) { return false; }};`
template <class T>
class StateProvider : public Provider<StateHolder<T>> {
public:
    explicit StateProvider(typename StateHolder<T>::Builder builder = {}, Lifetime lifetime = Lifetime::KeepAlive)
        : Provider<StateHolder<T>>([builder] { return std::make_unique<StateHolder<T>>(builder); }, lifetime)
    {
    }
};

template <class T>
class StateFamily : public Family<StateHolder<T>> {
public:
    using KeyedBuilder = std::function<T(StateHolder<T>&, const QString&)>;
    explicit StateFamily(KeyedBuilder builder = {}, Lifetime lifetime = Lifetime::KeepAlive)
        : Family<StateHolder<T>>(
              [builder](const QString& arg) {
                  // Left empty when there is no keyed builder, so build() falls back to T{}; a
                  // lambda around an empty std::function would count as set and throw when called.
                  typename StateHolder<T>::Builder b;
                  if (builder) {
                      b = [builder, arg](StateHolder<T>& h) { return builder(h, arg); };
                  }
                  return std::make_unique<StateHolder<T>>(b);
              },
              lifetime)
    {
    }
};

} // namespace ostrim::state
