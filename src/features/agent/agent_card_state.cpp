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
    QPointer<AgentCardNotifier> self(this);
    const quint64 generation = this->generation();
    auto current = [&] { return self && !self->isDisposed() && self->generation() == generation; };
    _running = action;
    notifyChanged();
    const std::shared_ptr<AgentActions> actions = read(agentActionsProvider.ref()).value();
    std::exception_ptr failure;
    try {
        co_await actions->act(sessionId, action, comment, nonceKey, changeId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A new account or a released holder: nothing of this run is shown any more.
    if (!current()) {
        co_return;
    }
    if (failure && self->_view && self->_view->isVisible()) {
        showToast(self->_view, friendlyApiError(failure, agentActionFallback), {.kind = ToastKind::error});
    }
    self->_running.reset();
    self->notifyChanged();
}

} // namespace ostrim
