#pragma once

#include <memory>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/auth/signed_in_user.h"
#include "features/direct_messages/dm_info.h"

namespace ostrim {

// The signed-in user's direct-message conversations in the backend's order. Emptied and
// loaded again when the user changes, so one account's conversations never show for the
// next.
class DmsNotifier : public SignedInAsyncHolder<QList<DmInfo>> {
public:
    // Opens (or has the backend create) the conversation with one user and puts it at the
    // head of the list when the list lacks it. Failures reach the caller.
    QCoro::Task<DmInfo> openDm(QString userId);

protected:
    QCoro::Task<QList<DmInfo>> buildSignedIn() override;
};

inline const state::Provider<DmsNotifier> dmsProvider{[] { return std::make_unique<DmsNotifier>(); }};

} // namespace ostrim
