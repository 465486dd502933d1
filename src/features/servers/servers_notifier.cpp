/*
 * Holds the signed-in user's server list, which changes through the build's fetch, reloads after a
 * reconnect, the user's commands and closes received on a server's topic. Commands and closes that
 * edit the list supersede the fetches already running before they publish, so an older answer
 * cannot undo them. Create, join, leave and delete edit the current list, while a rename only asks
 * for a fresh one. Published lists also decide which topics are followed. Commands check a build
 * stamp or a QPointer after awaiting, since the holder may have been rebuilt or destroyed
 * meanwhile.
 */
#include "features/servers/servers_notifier.h"

#include <algorithm>
#include <stdexcept>

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>

#include "core/logging/log_categories.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/answer_list.h"
#include "core/network/realtime_providers.h"
#include "core/network/topic_follow.h"
#include "features/servers/server_endpoints.h"
#include "features/servers/server_topics.h"

namespace ostrim {

namespace {

// A missing key gives an undefined value, which is no object either, so both cases throw. The
// exception reaches the caller of createServer or joinServer before the list is touched.
Server decodeServer(const ApiResponse& answer)
{
    const QJsonValue server = answer.object().value(QStringLiteral("server"));
    if (!server.isObject()) {
        throw std::runtime_error("the answer has no \"server\" object");
    }
    return Server::fromJson(server.toObject());
}

} // namespace

QCoro::Task<QList<Server>> ServersNotifier::buildSignedIn()
{
    refetchOnReconnect(*this, [this] { _reload(); });
    // Set up before the fetch, so that the list this build publishes already finds the connection
    // that joins its topics.
    _followListedTopics();
    // Fetches of the previous build belong to another session or an older list.
    _fetches.supersedeAll();
    co_return co_await _fetch();
}

void ServersNotifier::_followListedTopics()
{
    const QString prefix = QStringLiteral("server:");
    auto topics = std::make_shared<ServerTopicSet>(read(realtimeManagerProvider.ref()).value(),
                                                   [this, prefix](const RealtimeMessage& message) {
                                                       // Other events of the topic are ignored here. The id
                                                       // is what follows the prefix: "server:42" loses its
                                                       // 7 leading characters and leaves "42".
                                                       if (message.event == QLatin1String("phx_close")) {
                                                           _dropClosed(message.topic.mid(prefix.size()));
                                                       }
                                                   });
    // Every publication of a list, the build's own result included, keeps the joins in step.
    const QMetaObject::Connection follow = QObject::connect(this, &state::Holder::changed, this, [this, topics] {
        const QList<Server>* list = valueOrNull();
        // Having no list is not the same as having an empty one: without a list the joins stay as
        // they are, while an empty list leaves every topic.
        if (!list) {
            return;
        }
        QStringList ids;
        for (const Server& server : *list) {
            ids << server.id;
        }
        topics->follow(ids);
    });
    // Disconnected before the set is cleared, so a later publication cannot join topics again on
    // behalf of a build that is over.
    onDispose([follow, topics] {
        QObject::disconnect(follow);
        topics->clear();
    });
}

void ServersNotifier::_dropClosed(const QString& serverId)
{
    const QList<Server>* list = valueOrNull();
    // A close for a server that is not listed ends here, for example one that arrives after the
    // user's own leave was published. Going on would supersede running fetches for no change.
    if (!list || std::none_of(list->cbegin(), list->cend(), [&](const Server& s) { return s.id == serverId; })) {
        return;
    }
    qCDebug(lcServers).noquote() << "[Servers] the backend closed server" << serverId << "— it leaves the list";
    QList<Server> next = *list;
    next.removeIf([&](const Server& s) { return s.id == serverId; });
    // A fetch already under way may have been answered before the close and still name it.
    _publishCommand(std::move(next));
}

QCoro::Task<QList<Server>> ServersNotifier::_fetch()
{
    // A copy of the shared pointer, kept in the coroutine's frame: the client stays alive until
    // the answer has come, whatever happens to this holder.
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(server_endpoints::listServers());
    co_return answerList<Server>(answer, "servers", [](const QJsonValue& v) { return Server::fromJson(v.toObject()); });
}

QCoro::Task<> ServersNotifier::_reload()
{
    // A failure keeps the list on screen; the next return of the connection tries again.
    return state::publishLatest(*this, _fetches, _fetch(),
                                [](ServersNotifier& self, QList<Server> servers) { self.setData(std::move(servers)); });
}

QList<Server> ServersNotifier::_currentList() const
{
    // The list on screen, also while a reload runs or after one failed: a command never
    // makes the other servers disappear.
    const QList<Server>* list = valueOrNull();
    return list ? *list : QList<Server>{};
}

void ServersNotifier::_append(const Server& server)
{
    QList<Server> next = _currentList();
    next.append(server);
    _publishCommand(std::move(next));
}

void ServersNotifier::_publishCommand(QList<Server> next)
{
    // Read before setData, which would make the answer true in any case.
    const bool hadList = valueOrNull() != nullptr;
    _fetches.supersedeAll();
    setData(std::move(next));
    // Before any list arrived the command's answer is all there is; the rest comes from a
    // fetch that starts after it, so it holds the command's change too.
    if (!hadList) {
        // Not awaited: a QCoro task starts running when it is called, so the reload goes on by
        // itself while the command returns.
        _reload();
    }
}

QCoro::Task<> ServersNotifier::createServer(QString name, std::optional<QString> repository,
                                            std::optional<QString> templateKey)
{
    // Taken before the first await, so that it stands for the build in which the command was
    // given.
    const state::BuildStamp build(*this);
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(server_endpoints::createServer(name, repository, templateKey));
    const Server server = decodeServer(answer);
    // Another session's list is not this answer's to change.
    if (!build.current()) {
        co_return;
    }
    _append(server);
    // Only a repository written as "owner/name" can be bound. The server is in the list by then,
    // and a failed binding does not reach the caller, because _bindGitHubRepo catches it.
    if (repository && repository->contains(QLatin1Char('/'))) {
        co_await _bindGitHubRepo(server.id, *repository);
    }
}

QCoro::Task<std::optional<QString>> ServersNotifier::_bindGitHubRepo(QString serverId, QString repository)
{
    // "acme/site" gives "acme" as owner and "site" as name. Parts after the second are not used,
    // and fewer than two give nullopt without a request.
    const QStringList parts = repository.split(QLatin1Char('/'));
    if (parts.size() < 2) {
        co_return std::nullopt;
    }
    const state::BuildStamp build(*this);
    const auto api = read(apiClientProvider.ref()).value();
    try {
        const ApiResponse channels = co_await api->send(server_endpoints::listChannels(serverId));
        const std::optional<QString> channelId = _feedChannelId(channels.data);
        // Signed out (or another user) meanwhile: the binding is no longer this session's.
        if (!channelId || !build.current()) {
            co_return std::nullopt;
        }
        const ApiResponse bound =
            co_await api->send(server_endpoints::bindRepository(serverId, *channelId, parts.at(0), parts.at(1)));
        // Each missing level reads as an empty object or an undefined value, so an answer without
        // this string gives nullopt rather than an error.
        const QJsonValue registration =
            bound.object().value(QStringLiteral("webhook")).toObject().value(QStringLiteral("registration"));
        co_return registration.isString() ? std::optional<QString>(registration.toString()) : std::nullopt;
    } catch (const std::exception& e) {
        // The server stays created; only the repository's events will not arrive.
        qCDebug(lcServers).noquote() << "[Servers] binding" << repository << "to server" << serverId << "failed:" << e.what();
    } catch (...) {
        qCDebug(lcServers).noquote() << "[Servers] binding" << repository << "to server" << serverId << "failed";
    }
    co_return std::nullopt;
}

std::optional<QString> ServersNotifier::_feedChannelId(const QJsonValue& channelList)
{
    // Flattens the channels of all categories in the order of the answer, which decides both
    // between equal names and for the fallback at the end.
    QList<QJsonObject> channels;
    for (const QJsonValue& category : channelList.toObject().value(QStringLiteral("categories")).toArray()) {
        for (const QJsonValue& channel : category.toObject().value(QStringLiteral("channels")).toArray()) {
            channels.append(channel.toObject());
        }
    }
    if (channels.isEmpty()) {
        return std::nullopt;
    }
    auto idOf = [](const QJsonObject& channel) -> std::optional<QString> {
        const QJsonValue id = channel.value(QStringLiteral("id"));
        return id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
    };
    // The names are tried in order of preference, each against all channels. With "general" listed
    // before "Commits", "Commits" wins, because "commits" is tried earlier and case is ignored. A
    // match without a string id ends the search with nullopt.
    for (const char* preferred : {"github-feed", "github", "commits", "general"}) {
        for (const QJsonObject& channel : channels) {
            const QJsonValue name = channel.value(QStringLiteral("name"));
            if (name.isString() && name.toString().toLower() == QLatin1String(preferred)) {
                return idOf(channel);
            }
        }
    }
    // No preferred name was found: the first channel takes the feed, whatever it is called.
    return idOf(channels.first());
}

QCoro::Task<> ServersNotifier::joinServer(QString inviteCode)
{
    const state::BuildStamp build(*this);
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(server_endpoints::joinServer(inviteCode));
    const Server server = decodeServer(answer);
    // The answer is decoded even when the build has changed, so a malformed one still fails the
    // command; only the list is left alone.
    if (build.current()) {
        _append(server);
    }
}

QCoro::Task<> ServersNotifier::leaveServer(QString serverId)
{
    QPointer<ServersNotifier> self(this);
    const state::BuildStamp build(*this);
    const auto api = read(apiClientProvider.ref()).value();
    // Marked before the request is sent. The guard removes the mark on every way out, a thrown
    // failure included, and only after the shortened list has been published. It tests self
    // because the notifier may be gone by then.
    _leavingHere.insert(serverId);
    const auto done = qScopeGuard([self, serverId] {
        if (self) {
            self->_leavingHere.remove(serverId);
        }
    });
    co_await api->send(server_endpoints::leaveServer(serverId));
    if (!build.current()) {
        co_return;
    }
    // Starts from the list as it is now, not as it was before the request, so changes published
    // meanwhile are kept.
    QList<Server> next = _currentList();
    next.removeIf([&](const Server& s) { return s.id == serverId; });
    _publishCommand(std::move(next));
}

QCoro::Task<> ServersNotifier::renameServer(QString serverId, QString name)
{
    QPointer<ServersNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    co_await api->send(server_endpoints::renameServer(serverId, name));
    // The list is loaded afresh: the server's other fields may have changed with its name.
    if (self) {
        self->invalidateSelf();
    }
}

QCoro::Task<> ServersNotifier::deleteServer(QString serverId)
{
    QPointer<ServersNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    // The same marking as in leaveServer: it covers the request and the publication of the list
    // without the server.
    _leavingHere.insert(serverId);
    const auto done = qScopeGuard([self, serverId] {
        if (self) {
            self->_leavingHere.remove(serverId);
        }
    });
    co_await api->send(server_endpoints::deleteServer(serverId));
    if (!self) {
        co_return;
    }
    // Gone from the list at once, while it still counts as the user's own step.
    QList<Server> next = self->_currentList();
    next.removeIf([&](const Server& s) { return s.id == serverId; });
    self->_publishCommand(std::move(next));
    // The list published above is a local edit; this has the backend's own list loaded after it.
    self->invalidateSelf();
}

} // namespace ostrim
