/*
 * Turns loosely typed JSON metadata into typed records and answers the questions the cards ask of
 * them. Each tryParse reads its required keys first and gives nothing when one fails, then fills
 * the rest through small helpers that replace unreadable values with defaults, so the views never
 * touch raw JSON. The state tests compare plain texts, which means an unknown state makes them
 * false instead of failing the parse. The nonceKey methods join the parts of a payload that change
 * as a session moves on. Nothing here keeps state between calls except constant lists of names.
 */
#include "features/agent/agent_payloads.h"

#include <QJsonArray>

#include "shared/utils/metadata_values.h"

namespace ostrim {

namespace {

std::optional<QString> str(const QJsonObject& m, const char* key) { return textValue(m, QLatin1String(key)); }

QString strOr(const QJsonObject& m, const char* key, const QString& fallback) { return str(m, key).value_or(fallback); }

// An integer as is, a text holding one parsed, anything else the fallback.
qint64 intOr(const QJsonObject& m, const char* key, qint64 fallback)
{
    const QJsonValue v = m.value(QLatin1String(key));
    if (v.isString()) {
        bool ok = false;
        // toLongLong takes the whole text or nothing: "12" gives 12, while "12 files" clears ok
        // and gives the fallback.
        const qint64 parsed = v.toString().toLongLong(&ok);
        return ok ? parsed : fallback;
    }
    return integralNumber(v).value_or(fallback);
}

// Needs no type check first: a missing kind or one that is not a text is simply unequal to the
// wanted one.
bool hasKind(const QJsonObject& m, const char* kind) { return m.value(QStringLiteral("kind")) == QJsonValue(QLatin1String(kind)); }

// The map items of a list (a non-list is empty); other items are skipped.
QList<QJsonObject> mapItems(const QJsonObject& m, const char* key)
{
    QList<QJsonObject> items;
    for (const QJsonValue& v : m.value(QLatin1String(key)).toArray()) {
        if (v.isObject()) {
            items.append(v.toObject());
        }
    }
    return items;
}

// Writes an absent value as a word, so that a joined key keeps the same number of parts.
QString nullOr(const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); }

} // namespace

bool isAgentKind(const QJsonValue& kind)
{
    if (!kind.isString()) {
        return false;
    }
    // The match is exact and case-sensitive. A new kind must be added here and also get a branch
    // in AgentCard::rebuild, or its card shows only the unsupported line.
    static const QStringList kinds{QStringLiteral("agent_status"), QStringLiteral("agent_plan"), QStringLiteral("agent_diff"),
                                   QStringLiteral("agent_confirm"), QStringLiteral("agent_pr")};
    return kinds.contains(kind.toString());
}

std::optional<AgentStatusData> AgentStatusData::tryParse(const QJsonObject& m)
{
    // Kept in a variable because it is also the fallback for the label. The session id is only
    // required to be present; the record does not store it.
    const auto state = str(m, "state");
    if (!hasKind(m, "agent_status") || !str(m, "session_id") || !state) {
        return std::nullopt;
    }
    AgentStatusData d;
    d.state = *state;
    d.stageLabel = strOr(m, "stage_label", *state);
    for (const QJsonObject& item : mapItems(m, "log")) {
        // An entry without a text is dropped, as it would have nothing to show.
        if (const auto text = str(item, "text")) {
            d.log.append({*text});
        }
    }
    d.error = str(m, "error");
    return d;
}

bool AgentStatusData::isTerminal() const
{
    // Not the opposite of isWorking: a state such as "plan_review", which waits for the user, is
    // in neither list and gives false in both.
    return state == QLatin1String("pr_opened") || state == QLatin1String("denied") || state == QLatin1String("cancelled")
           || state == QLatin1String("failed");
}

bool AgentStatusData::isWorking() const
{
    static const QStringList working{QStringLiteral("planning"), QStringLiteral("implementing"),
                                     QStringLiteral("revising_file"), QStringLiteral("committing"),
                                     QStringLiteral("opening_pr")};
    return working.contains(state);
}

std::optional<AgentPlanData> AgentPlanData::tryParse(const QJsonObject& m)
{
    const auto sessionId = str(m, "session_id");
    const auto state = str(m, "state");
    if (!hasKind(m, "agent_plan") || !sessionId || !state) {
        return std::nullopt;
    }
    AgentPlanData d;
    d.sessionId = *sessionId;
    d.state = *state;
    d.revision = intOr(m, "revision", 1);
    // d.title still holds the member's initial value when it is passed as the fallback, so the
    // default is written only once, in the struct. The other records use the same pattern.
    d.title = strOr(m, "title", d.title);
    d.summary = strOr(m, "summary", {});
    for (const QJsonObject& item : mapItems(m, "steps")) {
        AgentPlanStep step;
        // A step without a description is kept with an empty one, unlike a log entry without a
        // text, so its paths are not lost.
        step.description = strOr(item, "description", {});
        for (const QJsonValue& p : item.value(QStringLiteral("paths")).toArray()) {
            if (p.isString()) {
                step.paths.append(p.toString());
            }
        }
        d.steps.append(step);
    }
    d.requesterId = str(m, "requester_id");
    return d;
}

// Changes with the state and with the revision, so a decision on revision 3 has a different key
// from the same decision on revision 2.
QString AgentPlanData::nonceKey() const { return state + QLatin1Char(':') + QString::number(revision); }

std::optional<AgentDiffData> AgentDiffData::tryParse(const QJsonObject& m)
{
    // All three are needed to address and show a change. Everything read after the check is
    // optional.
    const auto sessionId = str(m, "session_id");
    const auto changeId = str(m, "change_id");
    const auto path = str(m, "path");
    if (!hasKind(m, "agent_diff") || !sessionId || !changeId || !path) {
        return std::nullopt;
    }
    AgentDiffData d;
    d.sessionId = *sessionId;
    d.changeId = *changeId;
    d.path = *path;
    d.action = strOr(m, "action", d.action);
    d.status = strOr(m, "status", d.status);
    d.sessionState = str(m, "session_state");
    d.revision = intOr(m, "revision", 1);
    d.patch = strOr(m, "patch", {});
    // Only a JSON true counts; a missing value, the number 1 or the text "true" leaves the patch
    // marked as complete.
    d.truncated = m.value(QStringLiteral("truncated")) == QJsonValue(true);
    d.additions = intOr(m, "additions", 0);
    d.deletions = intOr(m, "deletions", 0);
    d.reason = str(m, "reason");
    d.comment = str(m, "comment");
    d.requesterId = str(m, "requester_id");
    return d;
}

bool AgentDiffData::isActionable() const
{
    // Without a session state the status alone decides. With one, the session must also have
    // reached the review of its changes.
    return status == QLatin1String("proposed") && (!sessionState || *sessionState == QLatin1String("diff_review"));
}

bool AgentDiffData::isAwaitingStaging() const
{
    // Needs a session state, so a payload without one can be actionable but never awaiting. The
    // states accepted here do not overlap with the one in isActionable, which keeps the two
    // answers from both being true.
    return status == QLatin1String("proposed") && sessionState
           && (*sessionState == QLatin1String("implementing") || *sessionState == QLatin1String("revising_file"));
}

bool AgentDiffData::isResolved() const { return status == QLatin1String("approved") || status == QLatin1String("denied"); }

QString AgentDiffData::nonceKey() const
{
    // A proposed change at revision 1 without a session state gives "null:proposed:1".
    return nullOr(sessionState) + QLatin1Char(':') + status + QLatin1Char(':') + QString::number(revision);
}

std::optional<AgentConfirmData> AgentConfirmData::tryParse(const QJsonObject& m)
{
    // Only the kind and the session id are required. A payload with nothing else takes the
    // defaults "checks_running" and "pending", so it is actionable, but canOpenPr is false.
    const auto sessionId = str(m, "session_id");
    if (!hasKind(m, "agent_confirm") || !sessionId) {
        return std::nullopt;
    }
    AgentConfirmData d;
    d.sessionId = *sessionId;
    d.state = strOr(m, "state", d.state);
    d.branch = strOr(m, "branch", {});
    d.compareUrl = str(m, "compare_url");
    for (const QJsonObject& item : mapItems(m, "files")) {
        if (const auto path = str(item, "path")) {
            d.files.append({*path, strOr(item, "action", QStringLiteral("update"))});
        }
    }
    for (const QJsonObject& item : mapItems(m, "checks")) {
        const auto name = str(item, "name");
        if (!name) {
            continue;
        }
        AgentCheck check;
        check.name = *name;
        check.status = strOr(item, "status", check.status);
        check.conclusion = str(item, "conclusion");
        check.url = str(item, "url");
        // A duration that cannot be read stays unset instead of becoming 0, so the row shows no
        // duration rather than "0s".
        check.durationMs = integralNumber(item.value(QStringLiteral("duration_ms")));
        d.checks.append(check);
    }
    d.checksState = strOr(m, "checks_state", d.checksState);
    d.requesterId = str(m, "requester_id");
    return d;
}

// The state of the checks is part of the key, so a decision made while they were pending differs
// from one made after they ended.
QString AgentConfirmData::nonceKey() const { return state + QLatin1Char(':') + checksState; }

std::optional<AgentPrData> AgentPrData::tryParse(const QJsonObject& m)
{
    const auto number = integralNumber(m.value(QStringLiteral("number")));
    const auto url = str(m, "url");
    if (!hasKind(m, "agent_pr") || !str(m, "session_id") || !number || !url) {
        return std::nullopt;
    }
    AgentPrData d;
    d.number = *number;
    d.url = *url;
    d.title = str(m, "title");
    // The reverse of the usual default: anything but a JSON false counts as a draft, including a
    // missing value.
    d.draft = m.value(QStringLiteral("draft")) != QJsonValue(false);
    return d;
}

QString checkDurationSuffix(const std::optional<qint64>& ms)
{
    if (!ms) {
        return {};
    }
    // Divisions cut off, they do not round: 59999 ms gives "59s" and 999 ms gives "0s". From 60000
    // ms on minutes are split off: 61500 ms is 1 minute with 1500 ms left, which gives "1m 1s".
    if (*ms < 60000) {
        return QStringLiteral(" · ") + QString::number(*ms / 1000) + QLatin1Char('s');
    }
    return QStringLiteral(" · ") + QString::number(*ms / 60000) + QStringLiteral("m ") + QString::number((*ms % 60000) / 1000)
           + QLatin1Char('s');
}

} // namespace ostrim
