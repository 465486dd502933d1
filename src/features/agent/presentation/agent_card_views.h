#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

#include "core/state/container.h"
#include "features/agent/agent_payloads.h"
#include "shared/widgets/kit_parts.h"

class QWidget;

namespace ostrim {

class AgentActionButton;
class AgentCardNotifier;

namespace detail {

// One decision as the backend takes it: everything but the comment.
struct AgentCall {
    QString sessionId;
    QString action;
    QString nonceKey;
    std::optional<QString> changeId;
};

// What every agent card view is built with.
struct AgentCardEnv {
    state::Container& container;
    QPointer<AgentCardNotifier> notifier;
    QPointer<QWidget> host; // the AgentCard; dialogs and links open from it

    std::optional<QString> running() const;
    bool expanded() const;
    void toggleExpanded() const;
    // Only the user who started the session may decide.
    bool isRequester(const std::optional<QString>& requesterId) const;
    // A decision button: busy while its own action runs, enabled while none runs (and
    // only when `allowed`).
    AgentActionButton* button(const QString& label, ColorSlot color, const AgentCall& call, bool allowed = true) const;
    // The revise flow: asks for a text with `hint`, sends it trimmed, sends nothing for blanks.
    AgentActionButton* reviseButton(const QString& label, const QString& hint, const AgentCall& call) const;
    void openLink(const QString& address) const;
};

QWidget* buildStatusCard(const AgentStatusData& data, const AgentCardEnv& env);
QWidget* buildPlanCard(const AgentPlanData& data, const AgentCardEnv& env);
QWidget* buildDiffCard(const AgentDiffData& data, const AgentCardEnv& env);
QWidget* buildConfirmCard(const AgentConfirmData& data, const AgentCardEnv& env);
QWidget* buildPrCard(const AgentPrData& data, const AgentCardEnv& env);

// Shared pieces of the card views.
QFont cardBoldFont();
QFont cardSmallMono(int pixelSize = 11, int weight = 400);
QWidget* cardButtonRow(const QList<QWidget*>& buttons);
QWidget* wrappedText(const QString& text, TextStyle style, ColorSlot color, bool italic = false);

} // namespace detail

} // namespace ostrim
