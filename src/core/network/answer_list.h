#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include "core/network/api_response.h"

namespace ostrim {

// The id that names a record in a list the client shows: its "id", or for records of a
// user ("user_id" on the wire) that user's id. Records of neither kind have none.
template <class T>
std::optional<QString> recordKey(const T& record)
{
    if constexpr (requires { record.id; }) {
        return QString(record.id);
    } else if constexpr (requires { record.userId; }) {
        return QString(record.userId);
    } else if constexpr (requires { record.number; }) {
        return QString::number(record.number); // a pull request

    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        const QJsonValue id = record.contains(QLatin1String("user_id")) ? record.value(QLatin1String("user_id"))
                                                                       : record.value(QLatin1String("id"));
        return id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
    } else {
        return std::nullopt;
    }
}

// Every list from the backend holds each id once: the first occurrence of an id wins and
// later ones are dropped, so no holder or view ever meets two records of one id.
template <class T>
QList<T> uniqueById(QList<T> records)
{
    QSet<QString> seen;
    seen.reserve(records.size());
    records.removeIf([&seen](const T& r) {
        const std::optional<QString> key = recordKey(r);
        if (!key) {
            return false;
        }
        if (seen.contains(*key)) {
            return true;
        }
        seen.insert(*key);
        return false;
    });
    return records;
}

// The list under `key` of an answer object, each element read by `read` (which throws for
// an element it cannot read), each id once. Throws when the answer is not an object or
// holds no such list.
template <class T, class Read>
QList<T> answerList(const ApiResponse& answer, const char* key, Read read)
{
    if (!answer.data.isObject()) {
        throw std::runtime_error(std::string("the answer is not an object with \"") + key + "\"");
    }
    const QJsonValue list = answer.object().value(QLatin1String(key));
    if (!list.isArray()) {
        throw std::runtime_error(std::string("the answer has no \"") + key + "\" list");
    }
    const QJsonArray elements = list.toArray();
    QList<T> out;
    // Of the exact size: a list grown by appending keeps up to as much room again unused,
    // which for a large server's members is a hundred bytes a member.
    out.reserve(elements.size());
    for (const QJsonValue& element : elements) {
        out.append(read(element));
    }
    return uniqueById(std::move(out));
}

} // namespace ostrim
