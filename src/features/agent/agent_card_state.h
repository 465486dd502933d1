#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

namespace ostrim {

// What one agent card keeps while the message list destroys and rebuilds its widget:
// the action now running (one at a time per card) and whether its patch is unfolded.
// Keyed by the message id; emptied for the next signed-in account.
class AgentCardNotifier : public state::Holder {
    Q_OBJECT
public:
    const std::optional<QString>& running() const { return _running; }
    bool expanded() const { return _expanded; }
    void toggleExpanded();

    // The card widget now showing this message; failure toasts appear from it, and none
    // when no card is shown.
    void attachView(QWidget* view) { _view = view; }

    // Sends one decision unless one is already running. A failure becomes an error toast.
    QCoro::Task<> act(QString sessionId, QString action, std::optional<QString> comment, QString nonceKey,
                      std::optional<QString> changeId = std::nullopt);

protected:
    void build() override;

private:
    std::optional<QString> _running;
    bool _expanded = false;
    QPointer<QWidget> _view;
};

inline const state::Family<AgentCardNotifier> agentCardProvider{
    [](const QString&) { return std::make_unique<AgentCardNotifier>(); }};

// The toast text of a failed decision.
inline const QString agentActionFallback = QStringLiteral("The action failed — try again.");

} // namespace ostrim
