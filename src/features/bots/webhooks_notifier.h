#pragma once

#include <memory>
#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/auth/refreshable_holder.h"

namespace ostrim {

// One webhook of a server. `url` carries the posting address with its secret: only the
// answer to a creation holds it, and it is never kept in the list.
struct WebhookInfo {
    QString id;
    QString name = QStringLiteral("Webhook");
    QString channelId;
    std::optional<QString> url;

    // A value of the wrong JSON type for a text key fails the read (TypeError).
    static WebhookInfo fromJson(const QJsonObject& json);
    bool operator==(const WebhookInfo&) const = default;
};

// One server's webhooks, in the backend's order. It follows no topic: it changes through
// refresh, which create and delete run after their request.
class WebhooksNotifier : public detail::RefreshableHolder<QList<WebhookInfo>> {
public:
    // Creates the webhook and gives it with its address, which the caller shows once; an
    // answer without an address fails, as the webhook could never be used.
    QCoro::Task<WebhookInfo> create(QString channelId, QString name);
    QCoro::Task<> remove(QString webhookId);

protected:
    QCoro::Task<QList<WebhookInfo>> fetch() override;

private:
    QString serverId() const { return arg(); }
};

inline const state::Family<WebhooksNotifier> webhooksProvider{
    [](const QString&) { return std::make_unique<WebhooksNotifier>(); }};

} // namespace ostrim
