#include "features/servers/members_notifier.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <utility>

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/network/answer_list.h"
#include "core/network/api_failure.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/topic_follow.h"
#include "features/auth/signed_in_user.h"
#include "features/servers/server_endpoints.h"
#include "features/servers/server_topics.h"

namespace ostrim {

namespace {

// A JSON number that is a whole number (3 and 3.0 alike).
std::optional<qint64> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble()) {
        return std::nullopt;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(d);
}

} // namespace

MemberList withPresence(MemberList members, const QString& userId, qint64 status)
{
    for (ServerMemberInfo& m : members) {
        if (m.userId == userId) {
            m.status = status;
        }
    }
    return members;
}

void MembersNotifier::build()
{
    ++_version;
    _presenceChangedAt.clear();
    const std::optional<QString> user = watchSignedInUserId(*this);
    if (user != _userId || !_built) {
        _userId = user;
        _built = true;
        _state = state::AsyncValue<MemberList>::loading();
    }
    _fetches.supersedeAll();
    _heard.clear();
    _running = 0;
    if (!_userId) {
        _state = state::AsyncValue<MemberList>::data({});
        return;
    }
    switch (watchServerListing(*this, serverId(), _servedUser && _servedUser != _userId)) {
    case ServerListing::awaited:
        return; // loading, emptied when the user changed
    case ServerListing::departed:
        _state = state::AsyncValue<MemberList>::data({});
        return;
    case ServerListing::listed:
        break;
    }
    _servedUser = _userId;
    _listenForPresence();
    _state = _state.asLoading();
    _load(true);
}

void MembersNotifier::_listenForPresence()
{
    const QString id = serverId();
    const std::shared_ptr<const ServerTopicSet> topics =
        followServerTopics(*this, [this](const RealtimeMessage& m) { _onServerEvent(m); }, id);
    // A server the user has left is asked for its members no more. A list nobody shows, or
    // one refused in a way a repeat cannot mend, waits until it is shown again: a large
    // server's list is megabytes. One on screen that failed for the outage comes back.
    followReconnects(*this, [this, topics, id] {
        if (!topics->follows(id)) {
            return;
        }
        if (!_state.hasError() || mayPassWhenRepeated(_state.errorPtr())) {
            refetchWhenWatched([this] { _reload(); });
        } else {
            refetchAtNextWatch([this] { _reload(); });
        }
    });
}

QCoro::Task<MembersNotifier::Fetched> MembersNotifier::_fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer =
        co_await api->send(server_endpoints::listMembers(serverId()), std::nullopt, kMaxMemberListBytes);
    // Reading a hundred thousand records takes the UI thread longer than a frame: it happens
    // beside it, on the decoded answer, which nothing else touches meanwhile.
    // So is the index by user that lets a presence change find its member at once.
    auto [fetched, failure] = co_await QtConcurrent::run([answer] {
        std::pair<Fetched, std::exception_ptr> read;
        try {
            read.first.members = answerList<ServerMemberInfo>(answer, "members", [](const QJsonValue& v) {
                return ServerMemberInfo::fromJson(v.toObject());
            });
            const MemberList& members = read.first.members;
            read.first.byUser.resize(members.size());
            std::iota(read.first.byUser.begin(), read.first.byUser.end(), 0);
            std::sort(read.first.byUser.begin(), read.first.byUser.end(),
                      [&members](qint32 a, qint32 b) { return members.at(a).userId < members.at(b).userId; });
        } catch (...) {
            read.second = std::current_exception();
        }
        return read;
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(fetched);
}

QCoro::Task<> MembersNotifier::_load(bool reportFailure)
{
    const state::BuildStamp build(*this);
    const quint64 ticket = _fetches.start();
    const quint64 since = _serial;
    ++_running;
    std::optional<Fetched> answer;
    std::exception_ptr failure;
    try {
        answer = co_await _fetch();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!build.current()) {
        co_return;
    }
    --_running;
    if (answer && _fetches.claim(ticket)) {
        MemberList list = std::move(answer->members);
        _byUser = std::move(answer->byUser);
        for (const PresenceChange& change : std::as_const(_heard)) {
            if (change.serial > since) {
                list = withPresence(std::move(list), change.userId, change.status);
            }
        }
        _publish(state::AsyncValue<MemberList>::data(std::move(list)));
    } else if (failure && reportFailure && _fetches.claim(ticket)) {
        _publish(_state.withError(failure));
    }
    // Once no fetch runs, every change heard is in the list shown.
    if (_running == 0) {
        _heard.clear();
    }
}

QCoro::Task<> MembersNotifier::kick(QString userId)
{
    co_await _moderate(server_endpoints::kickMember(serverId(), userId));
}

QCoro::Task<> MembersNotifier::ban(QString userId, std::optional<QString> reason)
{
    co_await _moderate(server_endpoints::banMember(serverId(), userId, reason));
}

QCoro::Task<> MembersNotifier::_moderate(ApiRequest request)
{
    QPointer<MembersNotifier> self(this);
    const auto api = read(apiClientProvider.ref()).value();
    co_await api->send(std::move(request));
    // Loaded afresh, as after a change of membership made anywhere else.
    if (self) {
        self->invalidateSelf();
    }
}

void MembersNotifier::_onServerEvent(const RealtimeMessage& message)
{
    if (message.event != QLatin1String("presence_update")) {
        return;
    }
    const QJsonValue user = message.payload.value(QLatin1String("user_id"));
    const std::optional<qint64> status = wholeNumber(message.payload.value(QLatin1String("status")));
    if (!user.isString() || !status) {
        return;
    }
    if (_running > 0) {
        _heard.append({++_serial, user.toString(), *status});
    }
    const MemberList* list = _state.valueOrNull();
    if (!list) {
        return;
    }
    QList<qsizetype> changed;
    const QString id = user.toString();
    if (_byUser.size() == list->size()) {
        const auto at = std::lower_bound(_byUser.cbegin(), _byUser.cend(), id, [list](qint32 place, const QString& wanted) {
            return list->at(place).userId < wanted;
        });
        if (at != _byUser.cend() && list->at(*at).userId == id && list->at(*at).status != *status) {
            changed.append(*at);
        }
    } else {
        // The index is not of this list: the list is searched.
        for (qsizetype i = 0; i < list->size(); ++i) {
            if (const ServerMemberInfo& m = list->at(i); m.status != *status && m.userId == id) {
                changed.append(i);
            }
        }
    }
    if (changed.isEmpty()) {
        return; // nothing shown changes
    }
    // The list is taken out of the state before it changes, so the change is made in place:
    // one presence change of a large server never copies every member.
    MemberList members = *list;
    _state = state::AsyncValue<MemberList>::loading();
    for (qsizetype i : std::as_const(changed)) {
        members[i].status = *status;
    }
    _publish(state::AsyncValue<MemberList>::data(std::move(members)), std::move(changed));
}

void MembersNotifier::_publish(state::AsyncValue<MemberList> next, QList<qsizetype> presenceChangedAt)
{
    _state = std::move(next);
    ++_version;
    _presenceChangedAt = std::move(presenceChangedAt);
    notifyChanged();
}

} // namespace ostrim
