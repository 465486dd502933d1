#pragma once

// Voice: "/voice/token" hands out a room token for the local voice server
// (tools/voiceserver), signed with the key pair that server was started with.
// The address and key pair come from OSTRIM_VOICE_URL, OSTRIM_VOICE_API_KEY and
// OSTRIM_VOICE_API_SECRET, or from configure(); without a secret the route answers 503.
// POST "/voice/webhook" takes what that server tells of its rooms, signed with the same key
// pair: on "participant_left" the participant's voice state ends, so a client that crashed
// or was killed leaves no one behind in the channel.

#include <QHash>

#include <memory>
#include <optional>

#include "dev_module.h"

class QNetworkAccessManager;

namespace ostrim::dev {

class VoiceModule : public DevModule {
 public:
  explicit VoiceModule(DevContext& context);
  ~VoiceModule() override;

  void addRoutes(Router& router) override;

  void configure(const QString& url, const QString& apiKey, const QString& apiSecret);
  // A token for `identity` in `room`, valid for `ttlSeconds` (HS256, the voice server's grants).
  QString mintToken(const QString& identity, const QString& name, const QString& room, int ttlSeconds = 6 * 3600) const;
  const QString& url() const { return url_; }
  bool isConfigured() const { return !apiKey_.isEmpty() && !apiSecret_.isEmpty(); }
  // Whether the voice server answers at its address now: the time its connection took, or
  // none when it does not answer within `waitMs`.
  std::optional<double> probeMs(int waitMs = 300) const;
  // Puts `identity` out of the room `room` on the voice server (kicked, banned), which from
  // then on refuses the tokens it was handed for that room before. Nothing is waited for; a
  // server that cannot be reached has lost the participant anyway.
  void removeFromRoom(const QString& identity, const QString& room);
  // A session that ended (signed out, or its password changed elsewhere) gets into no room
  // with the tokens it was handed, and its user leaves the voice channel one of them was for.
  void endSession(const QString& sessionId);

  // The identity of a webhook's signer checked against the key pair and the body's hash:
  // empty when it holds, else why not.
  QString verifyWebhook(const QByteArray& authorization, const QByteArray& body) const;

 private:
  QString url_;
  QString apiKey_;
  QString apiSecret_;
  std::unique_ptr<QNetworkAccessManager> network_;
  struct Handed {
    QString userId;
    QHash<QString, qint64> expiresAtSecs;  // room → when the latest token for it expires
  };
  QHash<QString, Handed> handed_;  // session id → the tokens handed to it
};

}  // namespace ostrim::dev
