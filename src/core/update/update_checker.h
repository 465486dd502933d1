#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "core/update/update_service.h"

namespace ostrim {

namespace detail {
class PendingCheck;
}

// The one way to check the feed. Start-up, the hourly timer, the window's focus rule and
// the settings page all ask here, so only one check is ever in flight: whoever asks while
// one runs waits for it and gets the same answer.
class UpdateChecker : public state::Holder {
    Q_OBJECT
public:
    UpdateChecker() = default;
    ~UpdateChecker() override;

    // Never fails; see UpdateService::checkForUpdate.
    QCoro::Task<UpdateCheckResult> check();
    bool isChecking() const { return _pending != nullptr; }

private:
    std::shared_ptr<detail::PendingCheck> _pending;
};

inline const state::Provider<UpdateChecker> updateCheckerProvider{[] { return std::make_unique<UpdateChecker>(); }};

} // namespace ostrim
