#include "dev_module.h"

// One line per feature module, each in its own file:
//   std::unique_ptr<DevModule> makeFooModule(DevContext&);   and   add(makeFooModule);

namespace ostrim::dev {

std::unique_ptr<DevModule> makeNotificationsModule(DevContext&);
std::unique_ptr<DevModule> makeUpdatesModule(DevContext&);
std::unique_ptr<DevModule> makeVoiceModule(DevContext&);
std::unique_ptr<DevModule> makeAgentModule(DevContext&);
std::unique_ptr<DevModule> makeGitHubReposModule(DevContext&);
std::unique_ptr<DevModule> makeServersModule(DevContext&);
std::unique_ptr<DevModule> makeVoiceStateModule(DevContext&);
std::unique_ptr<DevModule> makeUserStatusModule(DevContext&);
std::unique_ptr<DevModule> makeDirectMessagesModule(DevContext&);
std::unique_ptr<DevModule> makeFriendsModule(DevContext&);
std::unique_ptr<DevModule> makeSteamModule(DevContext&);
std::unique_ptr<DevModule> makeGameRoomModule(DevContext&);
std::unique_ptr<DevModule> makeMembersModule(DevContext&);
std::unique_ptr<DevModule> makeMessagesModule(DevContext&);
std::unique_ptr<DevModule> makeProfileModule(DevContext&);

std::vector<std::unique_ptr<DevModule>> makeDevModules(DevContext& context) {
  std::vector<std::unique_ptr<DevModule>> modules;
  [[maybe_unused]] auto add = [&](std::unique_ptr<DevModule> (*make)(DevContext&)) {
    modules.push_back(make(context));
  };
  // First: its routes ("/channels/unread") go before any "/channels/*" pattern.
  add(makeNotificationsModule);
  add(makeUpdatesModule);
  add(makeVoiceModule);
  add(makeAgentModule);
  add(makeGitHubReposModule);
  add(makeServersModule);
  add(makeVoiceStateModule);
  add(makeUserStatusModule);
  add(makeDirectMessagesModule);
  add(makeFriendsModule);
  add(makeSteamModule);
  add(makeGameRoomModule);
  add(makeMembersModule);
  add(makeMessagesModule);
  add(makeProfileModule);
  return modules;
}

}  // namespace ostrim::dev
