#pragma once

// Who is in which voice channel with which flags: joining and leaving a voice channel, the
// own muted, deafened and streaming flags, and the list of a channel's users. Every change
// is published as "voice_state_update" on "channel:" + the channel id.

#include "dev_module.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace ostrim::dev {

class VoiceStateModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override;
  // POST "/__test/voice/join" {"user_id", "channel_id", optional "muted", "deafened",
  // "streaming"} and POST "/__test/voice/leave" {"user_id"}: someone else enters or leaves.
  void addTestRoutes(Router& router) override;
  void seedDemo(const QDateTime& now) override;

  // Fixtures, publishing like the routes do.
  void join(const QString& userId, const QString& channelId);
  void leave(const QString& userId);
  void setFlag(const QString& userId, const QString& flag, bool value);
  QString channelOf(const QString& userId) const { return channelOf_.value(userId); }
  // When the user's voice state began (ms since the epoch), 0 when there is none.
  qint64 joinedAtMs(const QString& userId) const { return joinedAtMs_.value(userId); }

 private:
  struct Occupant {
    QString userId;
    bool muted = false;
    bool deafened = false;
    bool streaming = false;
  };
  QJsonObject describe(const Occupant& occupant) const;
  void announce(const QString& channelId, const QString& userId, const QString& action);

  QHash<QString, QList<Occupant>> occupants_;  // channel id → users in join order
  QHash<QString, QString> channelOf_;          // user id → voice channel id
  QHash<QString, qint64> joinedAtMs_;          // user id → when they joined that channel
};

}  // namespace ostrim::dev
