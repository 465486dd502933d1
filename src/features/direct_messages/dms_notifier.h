#pragma once

#include <memory>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/fetch_sequence.h"
#include "features/auth/signed_in_user.h"
#include "features/direct_messages/dm_info.h"

namespace ostrim {

// The signed-in user's direct-message conversations in the backend's order. Emptied and
// loaded again when the user changes, so one account's conversations never show for the
// next; loaded again when invalidated, and on the next return of the realtime connection
// after a load failed (also the load that follows a conversation opened meanwhile), once a
// view shows the list.
class DmsNotifier : public SignedInAsyncHolder<QList<DmInfo>> {
public:
    // Opens (or has the backend create) the conversation with one user and puts it at the
    // head of the list when the list lacks it. Failures reach the caller.
    QCoro::Task<DmInfo> openDm(QString userId);

protected:
    QCoro::Task<QList<DmInfo>> buildSignedIn() override;

private:
    QCoro::Task<QList<DmInfo>> _fetch();
    QCoro::Task<> _reload();
    // The backend's list, with the conversations opened here that it does not name first.
    QList<DmInfo> _withOpened(QList<DmInfo> loaded) const;

    state::FetchSequence _fetches;
    // Conversations opened since this list was built, kept should a load not name them yet.
    QList<DmInfo> _opened;
};

inline const state::Provider<DmsNotifier> dmsProvider{[] { return std::make_unique<DmsNotifier>(); }};

} // namespace ostrim
