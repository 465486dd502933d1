#pragma once

#include <optional>

#include <QString>

#include "core/theme/halvo_colors.h"
#include "features/agent/agent_payloads.h"

namespace ostrim {

using AgentColor = QColor HalvoColors::*;

// How the agent cards show a payload's state: the choices the cards make, apart from the
// widgets that draw them.
namespace AgentCardLook {

// Status card.
AgentColor statusAccent(const AgentStatusData& status);
// Empty while the agent works (a spinner stands there instead).
QString statusIcon(const AgentStatusData& status);

// Plan card: the header and the note under a plan that is no longer open.
QString planHeader(const AgentPlanData& plan);
QString planStateNote(const QString& state);

// Change card.
AgentColor diffStatusColor(const QString& status);
QString diffActionIcon(const QString& action);
inline constexpr int previewLineLimit = 24;
struct ExpandLink {
    QString text;
    bool accent = false;  // accent colour, else muted
    bool tappable = false;
};
// Under the patch preview: present when the patch overflows the preview or was cut short.
std::optional<ExpandLink> expandLink(int patchLines, bool truncated, bool expanded);

// Checks card.
AgentColor checksColor(const QString& checksState);
QString checksHeadline(const QString& checksState);
// Empty while the checks are pending (a spinner stands there instead).
QString checksIcon(const QString& checksState);
struct OpenButton {
    QString label;
    AgentColor color;
};
OpenButton openPrButton(const QString& checksState);
// "−" for a deleted file, "+" for a created one, "±" for a changed one.
QString fileMark(const QString& action);
inline constexpr int confirmFileLimit = 12;
struct CheckLook {
    QString icon;
    AgentColor color;
};
CheckLook checkLook(const AgentCheck& check);

} // namespace AgentCardLook

} // namespace ostrim
