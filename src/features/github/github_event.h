#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

#include "core/theme/halvo_colors.h"

namespace ostrim {

// What the event card of a repository event draws, read from the message's metadata.
struct GithubEventSummary {
    QString title;
    QString detail; // empty: no detail line
    QColor HalvoColors::*color = &HalvoColors::accent;
    QString icon;
    std::optional<QString> url;
};

// A push, a pull-request event or a check run ("kind" "event").
bool isGithubEvent(const std::optional<QJsonObject>& metadata);
GithubEventSummary summarizeGithubEvent(const QJsonObject& metadata);

// 45s, 2m, 2m 5s, 1h 0m; nothing for an absent, zero or negative duration.
std::optional<QString> eventDurationLabel(std::optional<qint64> ms);

} // namespace ostrim
