/*
 * Loads one server's channel categories and keeps the published list in step with the backend.
 * buildSignedIn makes the first load and follows the server's topic; channel events and reconnects
 * pass through _reloadSoon to _reload, which fetches everything again. createChannel invalidates
 * the holder instead, and renaming and deleting send their request without touching the list.
 */
#include "features/channels/channels_notifier.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "core/logging/log_categories.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/answer_list.h"
#include "core/network/topic_follow.h"
#include "features/channels/channel_endpoints.h"
#include "features/servers/server_topics.h"

namespace ostrim {

// Text and forum share 0, so a number cannot be turned back into one type. The return after the
// switch serves a value outside the enum.
int ChannelsNotifier::wireNumber(ChannelType type)
{
    switch (type) {
    case ChannelType::text:
    case ChannelType::forum:
        return 0;
    case ChannelType::voice:
        return 1;
    case ChannelType::announcement:
        return 2;
    case ChannelType::dm:
        return 3;
    case ChannelType::groupDm:
        return 4;
    case ChannelType::game:
        return 5;
    }
    return 0;
}

QCoro::Task<QList<ChannelCategory>> ChannelsNotifier::buildSignedIn()
{
    // Fetches begun before this build are outdated; without this a late answer could replace the
    // list loaded below.
    _fetches.supersedeAll();
    // A pane shown during the first load of the list still loads its channels.
    if (watchServerListing(*this, serverId(), _servedUser && _servedUser != userId()) != ServerListing::listed) {
        // For a server that is not listed, neither the topic nor a request is started.
        co_return QList<ChannelCategory>{};
    }
    // Set after the listing check has passed. When user B follows user A, the comparison above
    // therefore stays true over repeated builds until the server is listed for B; on the very
    // first build it is false, as no user is stored.
    _servedUser = userId();
    // Following starts before the fetch, so a change that arrives while the request is under way
    // still asks for a reload.
    _listenForServerChanges();
    co_return co_await _fetch();
}

void ChannelsNotifier::_listenForServerChanges()
{
    // A reload asked for by the build before is not this build's.
    onDispose([this] { _reloadSoon.cancel(); });
    followTopic(
        *this, QStringLiteral("server:") + serverId(), [this](const RealtimeMessage& m) { _onServerEvent(m); },
        [this] { _reloadSoon.ask(); });
}

QCoro::Task<QList<ChannelCategory>> ChannelsNotifier::_fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(channel_endpoints::listChannels(serverId()));
    QList<ChannelCategory> categories = answerList<ChannelCategory>(
        answer, "categories", [](const QJsonValue& v) { return ChannelCategory::fromJson(v.toObject()); });
    // A channel is listed once over all categories, where it first appears.
    QSet<QString> seen;
    for (ChannelCategory& category : categories) {
        // One set spans the whole loop: with c1 in categories A and B, it stays in A and is
        // removed from B. A category emptied this way remains in the list.
        category.channels.removeIf([&seen](const Channel& channel) {
            if (seen.contains(channel.id)) {
                return true;
            }
            seen.insert(channel.id);
            return false;
        });
    }
    co_return categories;
}

void ChannelsNotifier::_onServerEvent(const RealtimeMessage& message)
{
    const QString& event = message.event;
    if (event == QLatin1String("channel_created") || event == QLatin1String("channel_deleted")
        || event == QLatin1String("channel_updated")) {
        qCDebug(lcChannels).noquote() << QStringLiteral("[Channels] ") + event + QStringLiteral(" on server ") + serverId()
                                             + QStringLiteral(" — reloading channels");
        // Nothing but the event's name is used, so the list does not depend on what the message
        // carries.
        _reloadSoon.ask();
    }
}

QCoro::Task<> ChannelsNotifier::_reload()
{
    // A failure keeps the list on screen; the next event or reconnect tries again.
    return state::publishLatest(*this, _fetches, _fetch(), [](ChannelsNotifier& self, QList<ChannelCategory> list) {
        self.setData(std::move(list));
    });
}

QCoro::Task<Channel> ChannelsNotifier::createChannel(QString categoryId, QString name, ChannelType type)
{
    // Taken before the co_await so the code after it can tell whether the holder was rebuilt
    // meanwhile. If it was, it is not invalidated again, but the caller still gets the channel.
    const state::BuildStamp build(*this);
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer =
        co_await api->send(channel_endpoints::createChannel(serverId(), categoryId, name, wireNumber(type)));
    const QJsonValue channel = answer.object().value(QStringLiteral("channel"));
    // Checked before the conversion, as toObject would turn anything else into an empty object and
    // hide the bad answer.
    if (!channel.isObject()) {
        throw std::runtime_error("the answer has no \"channel\" object");
    }
    const Channel created = Channel::fromJson(channel.toObject());
    if (build.current()) {
        invalidateSelf();
    }
    co_return created;
}

// No local state changes here, so a failed send leaves nothing to roll back.
QCoro::Task<> ChannelsNotifier::renameChannel(QString channelId, QString name)
{
    const auto api = read(apiClientProvider.ref()).value();
    co_await api->send(channel_endpoints::renameChannel(channelId, name));
}

QCoro::Task<> ChannelsNotifier::deleteChannel(QString channelId)
{
    const auto api = read(apiClientProvider.ref()).value();
    co_await api->send(channel_endpoints::deleteChannel(channelId));
}

} // namespace ostrim
