#pragma once

// A feature's part of the local backend: its routes, test controls, realtime rules and
// demo data, in files of its own. Modules are listed once in dev_modules.cpp.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrim::dev {

class AuthService;
class RealtimeHub;
class Router;
class Store;
class UploadStore;
struct DevBackendOptions;
class DevModule;

// What a module may use of the backend. Everything outlives every module.
struct DevContext {
  Store& store;
  AuthService& auth;
  RealtimeHub& realtime;
  UploadStore& uploads;
  const DevBackendOptions& options;
  // The backend's own address ("http://127.0.0.1:4000"), set once it listens.
  QUrl baseUrl;
  // Every module, for the rules that span two of them (rights, bans, blocks).
  const std::vector<std::unique_ptr<DevModule>>* modules = nullptr;

  // A module by type.
  template <class M>
  M& module() const;
};

class DevModule {
 public:
  explicit DevModule(DevContext& context) : ctx(context) {}
  virtual ~DevModule() = default;
  DevModule(const DevModule&) = delete;
  DevModule& operator=(const DevModule&) = delete;

  // REST routes under "/api/...".
  virtual void addRoutes(Router& router) {}
  // Routes under "/__test/..." (only served with --test-controls).
  virtual void addTestRoutes(Router& router) {}
  // After the base demo data has been seeded (users, servers, channels, messages).
  virtual void seedDemo(const QDateTime& now) {}

  // Realtime rules. A reason refuses a join ("unauthorized"); nothing lets it through.
  virtual std::optional<QString> refuseJoin(const QString& userId, const QString& topic) { return std::nullopt; }
  // Called after a join was accepted; `send` reaches only the socket that joined.
  using SendToJoiner = std::function<void(const QString& event, const QJsonObject& payload)>;
  virtual void joined(const QString& userId, const QString& topic, const SendToJoiner& send) {}

 protected:
  DevContext& ctx;
};

template <class M>
M& DevContext::module() const {
  for (const auto& m : *modules)
    if (auto* typed = dynamic_cast<M*>(m.get())) return *typed;
  qFatal("devbackend: no such module");
}

// Builds every feature module, in the order in which their demo data is seeded.
std::vector<std::unique_ptr<DevModule>> makeDevModules(DevContext& context);

}  // namespace ostrim::dev
