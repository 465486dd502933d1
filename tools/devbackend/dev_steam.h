#pragma once

// Steam accounts: the link status, the browser sign-in (a single-use local page stands in
// for Steam's own, and links a demo account when it is opened), linking by a pasted
// profile link or SteamID64, and unlinking. The links live in Store::steamLinks, where the
// game room reads them (and seeds the demo accounts' links).

#include "dev_module.h"

#include <QHash>
#include <QString>

namespace ostrim::dev {

class SteamModule : public DevModule {
 public:
  using DevModule::DevModule;

  void addRoutes(Router& router) override;

  // Fixtures.
  void link(const QString& userId, const QString& steamId64, const QString& personaName);
  void unlink(const QString& userId);
  bool isLinked(const QString& userId) const;
  // Sign-in pages handed out and not opened yet.
  int pendingSignIns() const { return int(signIns_.size()); }

  // The path of the page that stands in for the browser sign-in.
  static constexpr const char* kSignInPath = "/steam-signin";

 private:
  QHash<QString, QString> signIns_;  // state → user id
};

}  // namespace ostrim::dev
