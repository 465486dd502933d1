/*
 * Loads, creates and removes the webhooks of one server over the HTTP API, turning JSON answers
 * into WebhookInfo values. fetch supplies the list and strips the addresses from it, while create
 * hands the address to its caller alone. Both changes build their request first and run it through
 * command; neither edits the list itself.
 */
#include "features/bots/webhooks_notifier.h"

#include <stdexcept>

#include "features/bots/bot_endpoints.h"
#include "shared/models/json_read.h"
#include "shared/utils/decode_error.h"

namespace ostrim {

WebhookInfo WebhookInfo::fromJson(const QJsonObject& json)
{
    using json::Key;
    WebhookInfo w;
    w.id = json::textOr(json, Key("id"), QString());
    // The fallback equals the field's own default, so a webhook without a name reads the same
    // either way.
    w.name = json::textOr(json, Key("name"), QStringLiteral("Webhook"));
    w.channelId = json::textOr(json, Key("channel_id"), QString());
    w.url = json::optionalText(json, Key("url"));
    // Read only to refuse a wrong type; the token is never kept.
    (void)json::optionalText(json, Key("token"));
    return w;
}

QCoro::Task<QList<WebhookInfo>> WebhooksNotifier::fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(bot_endpoints::webhooks(serverId()));
    QList<WebhookInfo> list;
    for (const QJsonValueConstRef v : json::listOrEmpty(answer.object(), json::Key("webhooks"))) {
        // toObject turns an element that is not an object into an empty one.
        WebhookInfo w = WebhookInfo::fromJson(v.toObject());
        // A list that carried addresses anyway must not keep them.
        w.url.reset();
        list.append(std::move(w));
    }
    co_return list;
}

QCoro::Task<WebhookInfo> WebhooksNotifier::create(QString channelId, QString name)
{
    const ApiRequest request = bot_endpoints::createWebhook(serverId(), channelId, name);
    const WebhookInfo created = co_await command([request](ApiClient& api) -> QCoro::Task<WebhookInfo> {
        const ApiResponse answer = co_await api.send(request);
        // A missing "webhook" object reads as an empty one, so url stays unset and the check below
        // turns the answer into an error.
        co_return WebhookInfo::fromJson(answer.object().value(QLatin1String("webhook")).toObject());
    });
    // Checked after the list was refreshed: the webhook exists either way.
    if (!created.url || created.url->isEmpty()) {
        throw std::runtime_error("the webhook was created without an address");
    }
    co_return created;
}

QCoro::Task<> WebhooksNotifier::remove(QString webhookId)
{
    const ApiRequest request = bot_endpoints::removeWebhook(webhookId);
    co_await command([request](ApiClient& api) -> QCoro::Task<> { co_await api.send(request); });
}

} // namespace ostrim
