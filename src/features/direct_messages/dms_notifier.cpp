#include "features/direct_messages/dms_notifier.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/topic_follow.h"
#include "features/direct_messages/dm_endpoints.h"

namespace ostrim {

namespace {
bool holds(const QList<DmInfo>& list, const QString& id)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const DmInfo& d) { return d.id == id; });
}
} // namespace

QCoro::Task<QList<DmInfo>> DmsNotifier::buildSignedIn()
{
    // A failed list comes back by itself once the connection does (when shown).
    refetchOnReconnect(*this, [this] {
        if (state().hasError()) {
            _reload();
        }
    });
    // Fetches and conversations of the previous build belong to another user or an older list.
    _fetches.supersedeAll();
    _opened.clear();
    co_return co_await _fetch();
}

QCoro::Task<QList<DmInfo>> DmsNotifier::_fetch()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(dm_endpoints::list());
    co_return dm_endpoints::readList(answer);
}

QCoro::Task<> DmsNotifier::_reload()
{
    // A failure is shown, so the list never passes for whole while it lacks the backend's
    // part, and comes back with the next connection.
    return state::publishLatest(
        *this, _fetches, _fetch(),
        [](DmsNotifier& self, QList<DmInfo> dms) { self.setData(self._withOpened(std::move(dms))); },
        [](DmsNotifier& self, const std::exception_ptr& failure) { self.setError(failure); });
}

QList<DmInfo> DmsNotifier::_withOpened(QList<DmInfo> loaded) const
{
    QList<DmInfo> missing;
    for (const DmInfo& dm : _opened) {
        if (!holds(loaded, dm.id)) {
            missing.append(dm);
        }
    }
    return missing + loaded;
}

QCoro::Task<DmInfo> DmsNotifier::openDm(QString userId)
{
    const state::BuildStamp build(*this);
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(dm_endpoints::open(userId));
    const DmInfo opened = dm_endpoints::readOpened(answer);
    if (!build.current()) {
        co_return opened;
    }
    const QList<DmInfo>* current = valueOrNull();
    if (!current || !holds(*current, opened.id)) {
        const bool settled = state().isData();
        _opened.prepend(opened);
        // Whatever load runs now would put the list back without it; a load that starts
        // after this answer names it as well.
        _fetches.supersedeAll();
        setData(QList<DmInfo>{opened} + (current ? *current : QList<DmInfo>{}));
        // While a load runs (or after one failed) the rest of the list is still to come: it
        // is fetched now and keeps this conversation.
        if (!settled) {
            _reload();
        }
    }
    co_return opened;
}

} // namespace ostrim
