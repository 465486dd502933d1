/*
 * Defines the logging categories that the rest of the client logs through, each a function bound
 * to the string that filter rules match. No minimum level is passed, so an area's debug messages
 * are on until a rule switches them off.
 */
#include "core/logging/log_categories.h"

namespace ostrim {

Q_LOGGING_CATEGORY(lcAuth, "ostrim.auth")
Q_LOGGING_CATEGORY(lcChannels, "ostrim.channels")
Q_LOGGING_CATEGORY(lcInstance, "ostrim.instance")
Q_LOGGING_CATEGORY(lcLayout, "ostrim.layout")
Q_LOGGING_CATEGORY(lcMessages, "ostrim.messages")
Q_LOGGING_CATEGORY(lcNetwork, "ostrim.network")
Q_LOGGING_CATEGORY(lcNotifications, "ostrim.notifications")
Q_LOGGING_CATEGORY(lcPreferences, "ostrim.preferences")
Q_LOGGING_CATEGORY(lcRealtime, "ostrim.realtime")
Q_LOGGING_CATEGORY(lcRouter, "ostrim.router")
Q_LOGGING_CATEGORY(lcServers, "ostrim.servers")
Q_LOGGING_CATEGORY(lcSettings, "ostrim.settings")
Q_LOGGING_CATEGORY(lcStorage, "ostrim.storage")
Q_LOGGING_CATEGORY(lcTheme, "ostrim.theme")
Q_LOGGING_CATEGORY(lcTray, "ostrim.tray")
Q_LOGGING_CATEGORY(lcUpdate, "ostrim.update")
Q_LOGGING_CATEGORY(lcVoice, "ostrim.voice")

} // namespace ostrim
