#pragma once

// Game rooms: a server's roster of members who linked Steam with their statistics, one
// player's detail, who plays which game ("game_activity" to the player's own topic and to
// every topic of the player's servers, replayed to each new joiner of a server topic), and
// live match tracking: the game's config per user and channel, and the ingest that turns
// what the game reports into a match card message.

#include "dev_module.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace ostrim::dev {

class GameRoomModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override;
  void addTestRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;
  std::optional<QString> refuseJoin(const QString& userId, const QString& topic) override;
  void joined(const QString& userId, const QString& topic, const SendToJoiner& send) override;

  // Fixtures.
  // What the user plays now (empty: nothing); announced at once.
  void setActivity(const QString& userId, const QString& game);
  QString activity(const QString& userId) const { return activity_.value(userId); }
  // Which statistics services a server has keys for (all three by default).
  void setSources(const QString& serverId, bool steam, bool leetify, bool faceit);
  // The statistics the services report for a Steam id (the keys of a roster entry and of a
  // detail: "premier", "headline", "sources", "steam", "leetify", "faceit_profile", ...).
  void setStats(const QString& steamId64, const QJsonObject& stats);
  // The token in the config handed out for this user and channel, empty before setup.
  QString trackingToken(const QString& userId, const QString& channelId) const;

  // The roster entry of a linked member as a server's room shows it.
  QJsonObject playerFor(const QString& serverId, const QString& userId) const;

 private:
  struct Tracking {
    QString userId;
    QString channelId;
    QString messageId;  // the card of the match now being played or just over, empty between matches
    QString map;        // that match's map
    bool over = false;  // the game reported that match's end
  };

  QJsonObject sourcesOf(const QString& serverId) const;
  QString statusOf(const QString& userId, const QJsonObject& stats) const;
  QJsonObject ingest(Tracking& tracking, const QJsonObject& state);
  void endMatch(Tracking& tracking);
  void seedStats();
  void seedMatches(const QDateTime& now);

  QHash<QString, QString> activity_;       // user id → game
  QHash<QString, QJsonObject> sources_;    // server id → {"steam", "leetify", "faceit"}
  QHash<QString, QJsonObject> stats_;      // steam id → statistics
  QHash<QString, Tracking> tracking_;      // token → whose config for which channel
};

}  // namespace ostrim::dev
