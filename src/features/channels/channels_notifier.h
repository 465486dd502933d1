#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/network/realtime_frame.h"
#include "core/state/fetch_sequence.h"
#include "core/state/refetch_window.h"
#include "features/auth/signed_in_user.h"
#include "shared/models/channel.h"

namespace ostrim {

// One server's categories with their channels, in the backend's order. Kept current
// through the server's topic (any channel change reloads the whole list; changes and
// returns of the connection close together share one reload) and after every return of
// the realtime connection, at once while a view shows the list, else when one next does.
// A server that leaves the list leaves its topic and
// shows no channels; a change of the signed-in user loads afresh once that user's list
// names the server.
class ChannelsNotifier : public SignedInAsyncHolder<QList<ChannelCategory>> {
public:
    // `name` is already trimmed. The list is built again afterwards; the new channel shows
    // when that answer (or the backend's event) arrives.
    QCoro::Task<Channel> createChannel(QString categoryId, QString name, ChannelType type);

    // Renames or deletes one of this server's channels. The list changes when the backend's
    // event about it arrives. Failures reach the caller.
    QCoro::Task<> renameChannel(QString channelId, QString name);
    QCoro::Task<> deleteChannel(QString channelId);

    // The integer the create request carries for a type (a forum is sent as text).
    static int wireNumber(ChannelType type);

protected:
    QCoro::Task<QList<ChannelCategory>> buildSignedIn() override;

private:
    QString serverId() const { return arg(); }
    QCoro::Task<QList<ChannelCategory>> _fetch();
    void _listenForServerChanges();
    void _onServerEvent(const RealtimeMessage& message);
    QCoro::Task<> _reload();

    state::FetchSequence _fetches;
    state::RefetchWindow _reloadSoon{[this] { _reload(); }};
    // The account the list was last loaded for.
    std::optional<QString> _servedUser;
};

// Keyed by the server id; kept for the whole run once created.
inline const state::Family<ChannelsNotifier> channelsProvider{
    [](const QString&) { return std::make_unique<ChannelsNotifier>(); }};

} // namespace ostrim
