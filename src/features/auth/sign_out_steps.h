#pragma once

#include <functional>
#include <map>

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

namespace ostrim {

// What other features still have to tell the backend while the session can speak for the
// user (a call to leave). `AuthNotifier::logout` runs these before its own request, while
// the tokens are stored.
class SignOutSteps : public state::Holder {
public:
    using Step = std::function<QCoro::Task<>()>;

    // Keeps `step` until `owner`'s next disposal.
    void add(state::Holder& owner, Step step);
    // Runs every step in the order they were added, each to its end; a failure stops none.
    QCoro::Task<> run();

private:
    std::map<quint64, Step> _steps;
    quint64 _next = 0;
};

inline const state::Provider<SignOutSteps> signOutStepsProvider{[] { return std::make_unique<SignOutSteps>(); }};

} // namespace ostrim
