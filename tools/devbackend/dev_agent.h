#pragma once

// The dev agent as the backend plays it: "/agent/sessions" starts a session in a channel,
// and the session reports through messages whose metadata the agent cards draw (status,
// plan, one change per file, the commit with its checks, the pull request), moving on as
// the requester's decisions arrive on "/agent/sessions/<id>/actions". Only the requester
// may decide (403), a decision the state does not allow is refused (409), and a decision
// sent again with the same nonce changes nothing.

#include "dev_http.h"
#include "dev_module.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ostrim::dev {

class AgentModule : public DevModule {
 public:
  explicit AgentModule(DevContext& context);

  void addRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;

  // The pause between the agent's own steps (planning, staging, checks); 0 moves on at the
  // next turn of the event loop. Tests use 0.
  void setStepDelayMs(int ms) { stepDelayMs_ = ms; }
  // The checks of the next commits end in this state ("success", "failure", "timed_out").
  void setChecksOutcome(const QString& checksState) { checksOutcome_ = checksState; }

  // The user's membership of the server has ended (a kick, a ban, a leave), or with an empty
  // user id the server itself: the sessions started in its channels are over, and the agent
  // does nothing more for them there.
  void endSessionsOf(const QString& userId, const QString& serverId);

  QString agentUserId() const { return agentId_; }
  QStringList sessionIds() const { return sessions_.keys(); }
  QString sessionState(const QString& sessionId) const { return sessions_.value(sessionId).state; }
  // How many decisions changed something, and how many were repeats of a nonce.
  int appliedActions() const { return applied_; }
  int repeatedActions() const { return repeated_; }

 private:
  struct Change {
    QString id;
    QString path;
    QString action;
    QString status = "proposed";
    int revision = 1;
    QString patch;
    bool truncated = false;
    QString reason;
    QString comment;
    QString messageId;
  };
  struct Session {
    QString id;
    QString channelId;
    QString requesterId;
    QString prompt;
    QString state;
    QStringList log;
    int planRevision = 0;
    QString statusMessageId;
    QString planMessageId;
    QList<Change> changes;
    QString confirmMessageId;
    QString branch;
    QString checksState = "pending";
    QString confirmState;
    QJsonArray checks;
    QSet<QString> nonces;
  };

  void later(const QString& sessionId, std::function<void(Session&)> step);
  QString post(Session& s, const QString& content, const QJsonObject& metadata);
  void setState(Session& s, const QString& state, const QString& stage, const QString& logLine = {},
                const QString& error = {});
  QJsonObject statusMeta(const Session& s, const QString& stage, const QString& error) const;
  QJsonObject planMeta(const Session& s, const QString& planState) const;
  QJsonObject diffMeta(const Session& s, const Change& c) const;
  QJsonObject confirmMeta(const Session& s) const;
  void proposePlan(Session& s);
  void stageChanges(Session& s, bool rework);
  void refreshChanges(Session& s);
  void afterFileDecision(Session& s);
  void commit(Session& s);
  void finishChecks(Session& s);
  void openPullRequest(Session& s);
  HttpResponse start(const HttpRequest& request);
  HttpResponse act(const HttpRequest& request);

  void seedStatic(const QString& channelId, const QString& requesterId);

  QObject timers_;
  QDateTime seedClock_;  // while seeding, messages are dated from here on, a minute apart
  QString agentId_;
  QHash<QString, Session> sessions_;
  int stepDelayMs_ = 900;
  QString checksOutcome_ = "success";
  int nextPr_ = 120;
  int applied_ = 0;
  int repeated_ = 0;
};

}  // namespace ostrim::dev
