#pragma once

// Text forms and hashes of the record types: "Name(field: value, ...)" with "null" for
// absent values and bracketed lists, and a hash that mixes a per-type tag with every
// field in order. Internal to the models library.

#include "shared/utils/date_time.h"

#include <QJsonDocument>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

namespace ostrim::detail {

QString textOf(const QString &v);
QString textOf(bool v);
QString textOf(qint64 v);
QString textOf(const DateTime &v);
QString textOf(const QJsonObject &v);

template <typename T>
QString textOf(const T &v)
    requires requires { v.toString(); }
{
    return v.toString();
}

template <typename E>
QString textOf(E v)
    requires std::is_enum_v<E>
{
    return toString(v); // the enumeration's own "Type.value" form, found next to it
}

template <typename T>
QString textOf(const std::optional<T> &v)
{
    return v ? textOf(*v) : QStringLiteral("null");
}

template <typename T>
QString textOf(const std::shared_ptr<const T> &v)
{
    return v ? textOf(*v) : QStringLiteral("null");
}

template <typename T>
QString textOf(const QList<T> &list)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += textOf(list[i]);
    }
    return out + u']';
}

class RecordText {
public:
    explicit RecordText(const char *record) : _out(QLatin1StringView(record) + u'(') {}
    template <typename T>
    RecordText &field(const char *name, const T &value)
    {
        if (!_first)
            _out += QStringLiteral(", ");
        _first = false;
        _out += QLatin1StringView(name) + QStringLiteral(": ") + textOf(value);
        return *this;
    }
    QString done() { return _out + u')'; }

private:
    QString _out;
    bool _first = true;
};

inline size_t hashCombine(size_t seed, size_t h) noexcept
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

class RecordHash {
public:
    RecordHash(const char *record, size_t seed) : _h(hashCombine(seed, qHash(QLatin1StringView(record)))) {}
    template <typename T>
    RecordHash &add(const T &value)
    {
        _h = hashCombine(_h, hashOf(value));
        return *this;
    }
    size_t done() const { return _h; }

private:
    template <typename T>
    static size_t hashOf(const T &v)
    {
        using ::qHash; // Qt's overloads for built-in types, hidden by the records' own
        if constexpr (std::is_enum_v<T>)
            return qHash(static_cast<int>(v));
        else
            return qHash(v);
    }
    template <typename T>
    static size_t hashOf(const std::optional<T> &v)
    {
        return v ? hashCombine(1, hashOf(*v)) : 0;
    }
    template <typename T>
    static size_t hashOf(const std::shared_ptr<const T> &v)
    {
        return v ? hashCombine(1, qHash(*v)) : 0;
    }

    size_t _h;
};

} // namespace ostrim::detail
