#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <QString>

namespace ostrim::state {

// Loading, error or data of an asynchronous holder. The last data stays readable while
// the holder reloads and after a reload fails, so views can keep showing it.
template <class T>
class AsyncValue {
public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v._loading = false;
        v._value = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr e)
    {
        AsyncValue v;
        v._loading = false;
        v._error = std::move(e);
        return v;
    }

    bool isLoading() const { return _loading; }
    bool hasError() const { return static_cast<bool>(_error); }
    bool hasValue() const { return _value.has_value(); }
    // Data published and neither loading nor failed since.
    bool isData() const { return !_loading && !_error && _value.has_value(); }

    const T* valueOrNull() const { return _value ? &*_value : nullptr; }
    const T& value() const { return *_value; }
    const std::optional<T>& optional() const { return _value; }
    std::exception_ptr errorPtr() const { return _error; }
    // The failure's what() text, or empty when there is none.
    QString errorText() const
    {
        if (!_error) {
            return {};
        }
        try {
            std::rethrow_exception(_error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("unknown error");
        }
    }

    // Same data, now reloading.
    AsyncValue asLoading() const
    {
        AsyncValue v = *this;
        v._loading = true;
        v._error = nullptr;
        return v;
    }
    // Same data, with this failure.
    AsyncValue withError(std::exception_ptr e) const
    {
        AsyncValue v = *this;
        v._loading = false;
        v._error = std::move(e);
        return v;
    }

    bool operator==(const AsyncValue& o) const
    {
        return _loading == o._loading && _error == o._error && _value == o._value;
    }

private:
    bool _loading = true;
    std::exception_ptr _error;
    std::optional<T> _value;
};

} // namespace ostrim::state
