#pragma once

#include <stdexcept>

#include <QJsonObject>
#include <QJsonValue>

namespace ostrim {

// A successful answer: its status and its decoded body (a JSON value, a text for other
// content, null when empty).
struct ApiResponse {
    int status = 0;
    QJsonValue data;
    // The body as an object; an empty object when it is none.
    QJsonObject object() const { return data.toObject(); }
    // The body as an object, where an empty body is an empty object and any other kind
    // fails the answer (a service that must answer with an object did not).
    QJsonObject requireObject() const
    {
        if (data.isNull() || data.isUndefined()) {
            return {};
        }
        if (!data.isObject()) {
            throw std::runtime_error("the answer is not an object");
        }
        return data.toObject();
    }
};

} // namespace ostrim
