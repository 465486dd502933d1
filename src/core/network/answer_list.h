#pragma once

#include <stdexcept>
#include <string>

#include <QJsonArray>
#include <QList>

#include "core/network/api_response.h"

namespace ostrim {

// The list under `key` of an answer object, each element read by `read` (which throws for
// an element it cannot read). Throws when the answer is not an object or holds no such list.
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
    QList<T> out;
    for (const QJsonValue& element : list.toArray()) {
        out.append(read(element));
    }
    return out;
}

} // namespace ostrim
