#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace ostrim {

// The payloads the dev agent posts in a message's metadata, one record per "kind". Each
// tryParse gives nothing when the kind differs or a required key is missing or of the
// wrong type; optional keys of the wrong type take their defaults.

struct AgentLogEntry {
    QString text;
    bool operator==(const AgentLogEntry&) const = default;
};

struct AgentStatusData {
    QString state;
    QString stageLabel;
    QList<AgentLogEntry> log;
    std::optional<QString> error;

    static std::optional<AgentStatusData> tryParse(const QJsonObject& metadata);
    bool isTerminal() const;
    bool isWorking() const;
    bool operator==(const AgentStatusData&) const = default;
};

struct AgentPlanStep {
    QString description;
    QStringList paths;
    bool operator==(const AgentPlanStep&) const = default;
};

struct AgentPlanData {
    QString sessionId;
    QString state;
    qint64 revision = 1;
    QString title = QStringLiteral("Plan");
    QString summary;
    QList<AgentPlanStep> steps;
    std::optional<QString> requesterId;

    static std::optional<AgentPlanData> tryParse(const QJsonObject& metadata);
    bool isActionable() const { return state == QLatin1String("plan_review"); }
    // "plan_review:2"
    QString nonceKey() const;
    bool operator==(const AgentPlanData&) const = default;
};

struct AgentDiffData {
    QString sessionId;
    QString changeId;
    QString path;
    QString action = QStringLiteral("update");
    QString status = QStringLiteral("proposed");
    std::optional<QString> sessionState;
    qint64 revision = 1;
    QString patch;
    bool truncated = false;
    qint64 additions = 0;
    qint64 deletions = 0;
    std::optional<QString> reason;
    std::optional<QString> comment;
    std::optional<QString> requesterId;

    static std::optional<AgentDiffData> tryParse(const QJsonObject& metadata);
    bool isActionable() const;
    bool isAwaitingStaging() const;
    bool isResolved() const;
    // "diff_review:proposed:1"; an absent session state is written "null".
    QString nonceKey() const;
    bool operator==(const AgentDiffData&) const = default;
};

struct AgentConfirmFile {
    QString path;
    QString action = QStringLiteral("update");
    bool operator==(const AgentConfirmFile&) const = default;
};

struct AgentCheck {
    QString name;
    QString status = QStringLiteral("queued");
    std::optional<QString> conclusion;
    std::optional<QString> url;
    std::optional<qint64> durationMs;
    bool operator==(const AgentCheck&) const = default;
};

struct AgentConfirmData {
    QString sessionId;
    QString state = QStringLiteral("checks_running");
    QString branch;
    std::optional<QString> compareUrl;
    QList<AgentConfirmFile> files;
    QList<AgentCheck> checks;
    QString checksState = QStringLiteral("pending");
    std::optional<QString> requesterId;

    static std::optional<AgentConfirmData> tryParse(const QJsonObject& metadata);
    bool isActionable() const { return state == QLatin1String("checks_running"); }
    bool canOpenPr() const { return isActionable() && checksState != QLatin1String("pending"); }
    // "checks_running:success"
    QString nonceKey() const;
    bool operator==(const AgentConfirmData&) const = default;
};

struct AgentPrData {
    qint64 number = 0;
    QString url;
    std::optional<QString> title;
    bool draft = true;

    static std::optional<AgentPrData> tryParse(const QJsonObject& metadata);
    bool operator==(const AgentPrData&) const = default;
};

// The five kinds, for the agent card's test.
bool isAgentKind(const QJsonValue& kind);

// A check's duration: 59s, 1m 1s; nothing without one.
QString checkDurationSuffix(const std::optional<qint64>& ms);

} // namespace ostrim
