#pragma once

#include <QJsonValue>
#include <QList>

#include "core/network/answer_list.h"
#include "shared/utils/decode_error.h"

namespace ostrim::detail {

// The records of the list under `key` of an answer: every element must be an object, read
// by T::fromJson; any other element fails the whole list.
template <class T>
QList<T> answerRecords(const ApiResponse& answer, const char* key)
{
    return answerList<T>(answer, key, [key](const QJsonValue& element) {
        if (!element.isObject()) {
            throw TypeError(QStringLiteral("an element of \"%1\" is not an object").arg(QLatin1String(key)));
        }
        return T::fromJson(element.toObject());
    });
}

} // namespace ostrim::detail
