#pragma once

#include <optional>
#include <stdexcept>

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace ostrim {

// What a listener of a topic receives.
struct RealtimeMessage {
    QString topic;
    QString event;
    QJsonObject payload; // empty when the frame carried null
};

class RealtimeFrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One frame of the channel protocol: [join reference, reference, topic, event, payload].
struct RealtimeFrame {
    std::optional<QString> reference; // read only for "phx_reply"
    QString topic;
    QString event;
    QJsonObject payload;
    std::optional<QString> joinReference{}; // read only for "phx_close"

    // Throws RealtimeFrameError for text that is not such a frame.
    static RealtimeFrame decode(const QString& text);
    // References are decimal texts or null.
    static QString encode(const QJsonValue& joinReference, const QJsonValue& reference, const QString& topic,
                          const QString& event, const QJsonObject& payload);
};

} // namespace ostrim
