#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebSocket>

namespace ostrim::dev {

// One websocket peer of the local backend that keeps every frame it received.
class SocketPeer {
public:
    explicit SocketPeer(const QUrl& url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { frames << QJsonDocument::fromJson(text.toUtf8()).array(); });
        socket.open(url);
    }
    // A frame as it is written.
    void send(const QJsonArray& frame)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    // `event` on `topic`, with a reference of its own.
    void send(const QString& topic, const QString& event, const QJsonObject& payload = {})
    {
        const QString ref = QString::number(++ref_);
        send(QJsonArray{ref, ref, topic, event, payload});
    }
    // The frames of `topic` with `event`, in arrival order.
    QList<QJsonArray> of(const QString& topic, const QString& event) const
    {
        QList<QJsonArray> found;
        for (const QJsonArray& f : frames)
            if (f[2].toString() == topic && f[3].toString() == event)
                found << f;
        return found;
    }
    // Their payloads.
    QList<QJsonObject> payloadsOf(const QString& topic, const QString& event) const
    {
        QList<QJsonObject> found;
        for (const QJsonArray& f : of(topic, event))
            found << f[4].toObject();
        return found;
    }
    // The status of the join's reply ("ok" or "error"), empty before it came.
    QString joinStatus(const QString& topic) const
    {
        for (const QJsonObject& reply : payloadsOf(topic, "phx_reply"))
            return reply.value("status").toString();
        return {};
    }
    QWebSocket socket;
    QList<QJsonArray> frames;

private:
    int ref_ = 0;
};

} // namespace ostrim::dev
