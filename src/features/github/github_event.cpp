/*
 * Turns the metadata of a repository event message into the texts, colour and icon of its card.
 * isGithubEvent() is the gate to call first, because summarizeGithubEvent() treats whatever is
 * neither a check run nor a pull request as a push. The summary first picks title, colour and icon
 * by event, then builds a detail line from the fields that are present.
 */
#include "features/github/github_event.h"

#include <QStringList>

#include "shared/utils/metadata_values.h"

namespace ostrim {

namespace {

std::optional<qint64> intOf(const QJsonObject& m, const char* key) { return truncatedNumber(m.value(QLatin1String(key))); }
std::optional<QString> textOf(const QJsonObject& m, const char* key) { return nonEmptyText(m, QLatin1String(key)); }

} // namespace

// Both keys must hold exactly these texts; absent metadata, another kind or an unlisted event
// gives false.
bool isGithubEvent(const std::optional<QJsonObject>& metadata)
{
    if (!metadata || metadata->value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("event"))) {
        return false;
    }
    const QJsonValue event = metadata->value(QStringLiteral("event"));
    return event == QJsonValue(QStringLiteral("push")) || event == QJsonValue(QStringLiteral("pull_request"))
           || event == QJsonValue(QStringLiteral("check_run"));
}

std::optional<QString> eventDurationLabel(std::optional<qint64> ms)
{
    if (!ms || *ms <= 0) {
        return std::nullopt;
    }
    // Both are totals, not remainders: 125000 ms gives s = 125 and m = 2, and 125 % 60 makes "2m
    // 5s". Parts of a second are dropped, so 999 ms reads "0s".
    const qint64 s = *ms / 1000;
    const qint64 m = *ms / 60000;
    if (s < 60) {
        return QString::number(s) + QLatin1Char('s');
    }
    if (m < 60) {
        return s % 60 == 0 ? QString::number(m) + QLatin1Char('m')
                           : QString::number(m) + QStringLiteral("m ") + QString::number(s % 60) + QLatin1Char('s');
    }
    // From an hour on, seconds are left out: 3725000 ms has m = 62 and reads "1h 2m".
    return QString::number(*ms / 3600000) + QStringLiteral("h ") + QString::number(m % 60) + QLatin1Char('m');
}

GithubEventSummary summarizeGithubEvent(const QJsonObject& m)
{
    GithubEventSummary out;
    const QString event = m.value(QStringLiteral("event")).toString();
    const std::optional<QString> actor = textOf(m, "actor");
    if (event == QLatin1String("check_run")) {
        const QString name = textOf(m, "name").value_or(QStringLiteral("CI"));
        const std::optional<QString> conclusion = textOf(m, "conclusion");
        // No conclusion means the check still runs. Any conclusion other than "success" takes the
        // danger colour and appears in the title in its own word.
        if (!conclusion) {
            out = {name + QStringLiteral(" running"), {}, &HalvoColors::info, QStringLiteral("timelapse"), {}};
        } else if (*conclusion == QLatin1String("success")) {
            out = {name + QStringLiteral(" passed"), {}, &HalvoColors::success, QStringLiteral("check_circle"), {}};
        } else {
            out = {name + QLatin1Char(' ') + *conclusion, {}, &HalvoColors::danger, QStringLiteral("cancel"), {}};
        }
    } else if (event == QLatin1String("pull_request")) {
        const QString title = textOf(m, "title").value_or(QStringLiteral("Pull request"));
        const std::optional<qint64> number = intOf(m, "number");
        // Number 12 gives "#12 " before the title; without a number the title stands alone.
        out = {number ? QLatin1Char('#') + QString::number(*number) + QLatin1Char(' ') + title : title, {},
               &HalvoColors::accent, QStringLiteral("merge"), {}};
    } else {
        // A missing count reads as "0 commits"; only exactly 1 takes the singular.
        const qint64 count = intOf(m, "count").value_or(0);
        out = {actor.value_or(QStringLiteral("Someone")) + QStringLiteral(" pushed ") + QString::number(count)
                   + (count == 1 ? QStringLiteral(" commit") : QStringLiteral(" commits")),
               {}, &HalvoColors::accent, QStringLiteral("commit"), {}};
    }

    QStringList detail;
    // Absent fields are skipped instead of added empty, so the separator never stands next to a
    // gap.
    for (const char* key : {"repo", "branch"}) {
        if (const auto text = textOf(m, key)) {
            detail << *text;
        }
    }
    if (const auto duration = eventDurationLabel(intOf(m, "duration_ms"))) {
        detail << *duration;
    }
    // A push already names its actor in the title, so only pull requests add one here, as in
    // "opened by ann". Either half may be missing.
    if (event == QLatin1String("pull_request")) {
        QStringList parts;
        if (const auto action = textOf(m, "action")) {
            parts << *action;
        }
        if (actor) {
            parts << QStringLiteral("by ") + *actor;
        }
        if (!parts.isEmpty()) {
            detail << parts.join(QLatin1Char(' '));
        }
    }
    // Set only now because each branch above assigns the whole summary and would wipe an earlier
    // detail or url.
    out.detail = detail.join(QStringLiteral(" · "));
    out.url = textOf(m, "url");
    return out;
}

} // namespace ostrim
