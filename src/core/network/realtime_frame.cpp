/*
 * Translates between socket text and RealtimeFrame: decode throws at the first slot of the wrong
 * type, which RealtimeManager catches and logs, dropping that frame.
 */
#include "core/network/realtime_frame.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ostrim {

RealtimeFrame RealtimeFrame::decode(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw RealtimeFrameError("not JSON: " + error.errorString().toStdString());
    }
    if (!doc.isArray()) {
        throw RealtimeFrameError("not an array");
    }
    const QJsonArray array = doc.array();
    // Reading past the end yields Undefined, so short arrays need no length check: [null,null,"t"]
    // fails at the event.
    const QJsonValue topic = array.at(2);
    const QJsonValue event = array.at(3);
    const QJsonValue payload = array.at(4);
    if (!topic.isString()) {
        throw RealtimeFrameError("topic is not a text");
    }
    if (!event.isString()) {
        throw RealtimeFrameError("event is not a text");
    }
    if (!payload.isObject() && !payload.isNull()) {
        throw RealtimeFrameError("payload is not an object");
    }
    RealtimeFrame frame{std::nullopt, topic.toString(), event.toString(), payload.toObject(), std::nullopt};
    // A reference that is not a string stays unset, so the reply matches no pending join.
    if (frame.event == QLatin1String("phx_reply") && array.at(1).isString()) {
        frame.reference = array.at(1).toString();
    }
    // Once set, the manager drops the close unless it names the topic's latest join; without it
    // the close is delivered unchecked.
    if (frame.event == QLatin1String("phx_close") && array.at(0).isString()) {
        frame.joinReference = array.at(0).toString();
    }
    return frame;
}

QString RealtimeFrame::encode(const QJsonValue& joinReference, const QJsonValue& reference, const QString& topic,
                              const QString& event, const QJsonObject& payload)
{
    // A heartbeat becomes [null,null,"phoenix","heartbeat",{}].
    const QJsonArray array{joinReference, reference, topic, event, payload};
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace ostrim
