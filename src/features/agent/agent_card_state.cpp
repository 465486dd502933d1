/*
 * Runs one card's decision and keeps its progress apart from the widget. A decision marks itself
 * as running, waits for the request, and touches the state or the view again only if the holder
 * has not been rebuilt or released meanwhile.
 */
#include "features/agent/agent_card_state.h"

#include "core/network/friendly_error.h"
#include "features/agent/agent_actions.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "shared/widgets/toast.h"

namespace ostrim {

void AgentCardNotifier::build()
{
    watchSignedInUserId(*this);
    _running.reset();
    _expanded = false;
}

void AgentCardNotifier::toggleExpanded()
{
    _expanded = !_expanded;
    notifyChanged();
}

QCoro::Task<> AgentCardNotifier::act(QString sessionId, QString action, std::optional<QString> comment, QString nonceKey,
                                     std::optional<QString> changeId)
{
    if (_running || isDisposed()) {
        co_return;
    }
    const state::BuildStamp build(*this);
    _running = action;
    notifyChanged();
    const std::shared_ptr<AgentActions> actions = read(agentActionsProvider.ref()).value();
    std::exception_ptr failure;
    try {
        co_await actions->act(sessionId, action, comment, nonceKey, changeId);
    } catch (...) {
        // Kept for later, since whether to show it depends on the build check that follows.
        failure = std::current_exception();
    }
    // A new account or a released holder: nothing of this run is shown any more.
    if (!build.current()) {
        // _running is left alone: build() has cleared it, and a newer action may have set it
        // since.
        co_return;
    }
    if (failure && _view && _view->isVisible()) {
        showToast(_view, friendlyApiError(failure, agentActionFallback), {.kind = ToastKind::error});
    }
    _running.reset();
    notifyChanged();
}

} // namespace ostrim
