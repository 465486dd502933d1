#pragma once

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
};

} // namespace ostrim
