#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/network/api_failure.h"
#include "core/network/realtime_frame.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/fetch_sequence.h"
#include "features/servers/member_records.h"

namespace ostrim {

using MemberList = QList<ServerMemberInfo>;

// One server's members, in the backend's order, with live presence from the server's topic.
// Loaded when first read, again on a return of the realtime connection while a view shows the
// list (keeping the list on screen; a list not shown, or refused in a way a repeat cannot
// mend, loads again once a view next watches it), and afresh when the signed-in user changes (the list empties at once, so the
// next account never sees it; it loads once that account's list names the server). A server
// that leaves the user's list is left and asked about no more, and shows no members.
// Callers that change membership elsewhere invalidate it; its own commands do so themselves.
//
// Loads may overlap: only the newest to finish publishes, and every presence change that
// arrives while a load runs is applied to that load's answer as well as to the list shown.
class MembersNotifier : public state::Holder {
public:
    // The largest member list taken in: 200,000 members at about 260 bytes each, with room.
    // Any other answer keeps the client's usual bound.
    static constexpr qint64 kMaxMemberListBytes = 64LL * 1024 * 1024;

    const state::AsyncValue<MemberList>& state() const { return _state; }
    const MemberList* valueOrNull() const { return _state.valueOrNull(); }
    // Counts every change of the state. When the last change only gave members a new presence,
    // presenceChangedAt() names their places in the list (in the list's order); after any
    // other change it is empty: a view that showed the change before can then follow this one
    // by those places alone.
    quint64 version() const { return _version; }
    const QList<qsizetype>& presenceChangedAt() const { return _presenceChangedAt; }

    // Moderation: on success the list loads afresh; a refusal reaches the caller.
    QCoro::Task<> kick(QString userId);
    // A reason of none is sent as null.
    QCoro::Task<> ban(QString userId, std::optional<QString> reason);

protected:
    void build() override;

private:
    struct PresenceChange {
        quint64 serial;
        QString userId;
        qint64 status;
    };

    struct Fetched {
        MemberList members;
        QList<qint32> byUser; // the places in `members`, in the order of their user ids
    };

    QString serverId() const { return arg(); }
    QCoro::Task<Fetched> _fetch();
    QCoro::Task<> _moderate(ApiRequest request);
    void _listenForPresence();
    void _onServerEvent(const RealtimeMessage& message);
    // A fetch whose result becomes the list when it is the newest to finish; `reportFailure`
    // turns a failure into the holder's error (a build), else it is swallowed (a reload).
    QCoro::Task<> _load(bool reportFailure);
    void _reload() { _load(false); }
    void _publish(state::AsyncValue<MemberList> next, QList<qsizetype> presenceChangedAt = {});

    state::AsyncValue<MemberList> _state;
    std::optional<QString> _userId;
    // The account the list was last loaded for.
    std::optional<QString> _servedUser;
    bool _built = false;
    state::FetchSequence _fetches;
    // Presence changes heard while at least one fetch runs, for the answers still to come.
    QList<PresenceChange> _heard;
    quint64 _serial = 0;
    int _running = 0;
    quint64 _version = 0;
    QList<qsizetype> _presenceChangedAt;
    // The places in the list shown, in the order of their user ids: a presence change finds
    // its member in a few comparisons, for four bytes a member (a hash by user id took ten
    // times that).
    QList<qint32> _byUser;
};

// Keyed by the server id; kept for the whole run once created.
inline const state::Family<MembersNotifier> membersProvider{
    [](const QString&) { return std::make_unique<MembersNotifier>(); }};

// The member list with a presence change applied: every member with that user id gets the
// status, in place; a list without the user comes back equal.
MemberList withPresence(MemberList members, const QString& userId, qint64 status);

} // namespace ostrim
