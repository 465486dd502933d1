/*
 * Maps the state strings and flags of agent payloads to the icons, texts and colours of the cards.
 * The functions hold no state, and the order of their tests matters where several could match.
 * Each chain ends in a fallback, so an unknown string still gets a look. Colours are returned as
 * pointers to members of HalvoColors, which the caller applies to the palette object it has.
 */
#include "features/agent/agent_card_look.h"

namespace ostrim::AgentCardLook {

namespace {
// Exact, case-sensitive comparison; the text must be Latin-1, which spares building a QString for
// each test.
bool is(const QString& value, const char* text) { return value == QLatin1String(text); }
} // namespace

AgentColor statusAccent(const AgentStatusData& status)
{
    // An error outranks every state, even "pr_opened". That state in turn is tested before
    // isTerminal(), so it shows as success whether or not it counts as terminal.
    if (status.error || is(status.state, "failed")) {
        return &HalvoColors::danger;
    }
    if (is(status.state, "pr_opened")) {
        return &HalvoColors::success;
    }
    if (status.isTerminal()) {
        return &HalvoColors::textMuted;
    }
    return &HalvoColors::accent;
}

QString statusIcon(const AgentStatusData& status)
{
    // Work in progress is asked first here, unlike in statusAccent: a working status that carries
    // an error has no icon but the danger colour.
    if (status.isWorking()) {
        return {};
    }
    if (status.error || is(status.state, "failed")) {
        return QStringLiteral("error_outline");
    }
    if (status.isTerminal()) {
        return QStringLiteral("outlined_flag");
    }
    return QStringLiteral("smart_toy");
}

QString planHeader(const AgentPlanData& plan)
{
    // The first revision goes unmarked: "Plan: Fix login", then "Plan (rev 2): Fix login".
    const QString rev = plan.revision >= 2 ? QStringLiteral(" (rev %1)").arg(plan.revision) : QString();
    return QStringLiteral("Plan") + rev + QStringLiteral(": ") + plan.title;
}

QString planStateNote(const QString& state)
{
    if (is(state, "plan_approved")) {
        return QStringLiteral("Approved");
    }
    if (is(state, "planning")) {
        return QStringLiteral("Being revised…");
    }
    // A plan that a newer revision has replaced.
    if (is(state, "revised")) {
        return QStringLiteral("Revised");
    }
    if (is(state, "denied")) {
        return QStringLiteral("Denied");
    }
    if (is(state, "cancelled")) {
        return QStringLiteral("Cancelled");
    }
    // A state without wording of its own is shown as it came.
    return state;
}

AgentColor diffStatusColor(const QString& status)
{
    if (is(status, "approved")) {
        return &HalvoColors::success;
    }
    if (is(status, "denied")) {
        return &HalvoColors::danger;
    }
    if (is(status, "revising")) {
        return &HalvoColors::warning;
    }
    return &HalvoColors::accent;
}

QString diffActionIcon(const QString& action)
{
    if (is(action, "delete")) {
        return QStringLiteral("delete_outline");
    }
    if (is(action, "create")) {
        return QStringLiteral("note_add");
    }
    return QStringLiteral("edit");
}

// With the limit of 24, a complete patch of 24 lines gets no link. A complete one of 40 alternates
// between "Show all 40 lines" and "Show less". A truncated one of 40 offers "Show all 40 lines"
// while folded and the truncation note once unfolded. A truncated one of 10 shows the note at
// once.
std::optional<ExpandLink> expandLink(int patchLines, bool truncated, bool expanded)
{
    const bool overflow = patchLines > previewLineLimit;
    if (!overflow && !truncated) {
        return std::nullopt;
    }
    ExpandLink link;
    // A patch that is not truncated must overflow to get here, so the first test alone is enough
    // for it.
    if (!truncated || (overflow && !expanded)) {
        link.text = expanded ? QStringLiteral("Show less") : QStringLiteral("Show all %1 lines").arg(patchLines);
    } else {
        link.text = QStringLiteral("Patch truncated — the full diff appears on GitHub after commit");
    }
    // Tied to overflow, not to the text: the truncation note under an unfolded long patch can
    // still be tapped to fold it, while under a short patch it is plain muted text.
    link.accent = overflow;
    link.tappable = overflow;
    return link;
}

AgentColor checksColor(const QString& checksState)
{
    if (is(checksState, "success")) {
        return &HalvoColors::success;
    }
    if (is(checksState, "failure")) {
        return &HalvoColors::danger;
    }
    if (is(checksState, "timed_out")) {
        return &HalvoColors::warning;
    }
    // Covers "pending" and any unlisted state. The functions for the checks card choose their
    // fallbacks separately, so a new state has to be considered in each.
    return &HalvoColors::accent;
}

QString checksHeadline(const QString& checksState)
{
    if (is(checksState, "success")) {
        return QStringLiteral("Checks passed");
    }
    if (is(checksState, "failure")) {
        return QStringLiteral("Some checks failed");
    }
    if (is(checksState, "timed_out")) {
        return QStringLiteral("CI did not report in time");
    }
    return QStringLiteral("Checks running…");
}

QString checksIcon(const QString& checksState)
{
    if (is(checksState, "pending")) {
        return {};
    }
    if (is(checksState, "success")) {
        return QStringLiteral("check_circle_outline");
    }
    if (is(checksState, "failure")) {
        return QStringLiteral("highlight_off");
    }
    // Reached by "timed_out" and by any state not named above.
    return QStringLiteral("timer_off");
}

OpenButton openPrButton(const QString& checksState)
{
    // Only these two states get the plain label; "failure", "timed_out" and anything else read
    // "Open PR anyway" in the warning colour.
    const bool plain = is(checksState, "success") || is(checksState, "pending");
    const AgentColor color = is(checksState, "success")   ? &HalvoColors::success
                             : is(checksState, "pending") ? &HalvoColors::textMuted
                                                          : &HalvoColors::warning;
    return {plain ? QStringLiteral("Open PR") : QStringLiteral("Open PR anyway"), color};
}

QString fileMark(const QString& action)
{
    if (is(action, "delete")) {
        // The escape is the minus sign U+2212, not the hyphen of the keyboard.
        return QStringLiteral("\u2212");
    }
    if (is(action, "create")) {
        return QStringLiteral("+");
    }
    return QStringLiteral("±");
}

CheckLook checkLook(const AgentCheck& check)
{
    if (check.conclusion && is(*check.conclusion, "success")) {
        return {QStringLiteral("check_circle_outline"), &HalvoColors::success};
    }
    if (check.conclusion && is(*check.conclusion, "failure")) {
        return {QStringLiteral("highlight_off"), &HalvoColors::danger};
    }
    // The conclusion has been tried first, so this catches checks that finished with another
    // conclusion or none. Those not yet completed fall through to pending.
    if (is(check.status, "completed")) {
        return {QStringLiteral("remove_circle_outline"), &HalvoColors::warning};
    }
    return {QStringLiteral("pending"), &HalvoColors::textMuted};
}

} // namespace ostrim::AgentCardLook
