#pragma once

// Voice: "/voice/token" hands out a room token for the local voice server
// (tools/voiceserver), signed with the key pair that server was started with.
// The address and key pair come from OSTRIM_VOICE_URL, OSTRIM_VOICE_API_KEY and
// OSTRIM_VOICE_API_SECRET, or from configure(); without a secret the route answers 503.

#include "dev_module.h"

namespace ostrim::dev {

class VoiceModule : public DevModule {
 public:
  explicit VoiceModule(DevContext& context);

  void addRoutes(Router& router) override;

  void configure(const QString& url, const QString& apiKey, const QString& apiSecret);
  // A token for `identity` in `room`, valid for `ttlSeconds` (HS256, the voice server's grants).
  QString mintToken(const QString& identity, const QString& name, const QString& room, int ttlSeconds = 6 * 3600) const;
  const QString& url() const { return url_; }

 private:
  QString url_;
  QString apiKey_;
  QString apiSecret_;
};

}  // namespace ostrim::dev
