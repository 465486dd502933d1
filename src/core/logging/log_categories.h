#pragma once

#include <QLoggingCategory>

// One logging category per area of the client, so that QT_LOGGING_RULES switches each area
// on its own ("ostrim.realtime.debug=false", "ostrim.voice.warning=false", "ostrim.*=false").
// A line still starts with the bracketed tag of its area ("[WS] ", "[Voice] "): the tag is
// what a reader and the tests look for, the category only what filters it.

namespace ostrim {

Q_DECLARE_LOGGING_CATEGORY(lcAuth)          // "ostrim.auth": signing out
Q_DECLARE_LOGGING_CATEGORY(lcChannels)      // "ostrim.channels": a server's channel list
Q_DECLARE_LOGGING_CATEGORY(lcInstance)      // "ostrim.instance": the single-instance guard
Q_DECLARE_LOGGING_CATEGORY(lcLayout)        // "ostrim.layout": the pane layout
Q_DECLARE_LOGGING_CATEGORY(lcMessages)      // "ostrim.messages": a channel's messages
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)       // "ostrim.network": the backend's addresses
Q_DECLARE_LOGGING_CATEGORY(lcNotifications) // "ostrim.notifications": unread counts, desktop notifications
Q_DECLARE_LOGGING_CATEGORY(lcPreferences)   // "ostrim.preferences": the preference file
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)      // "ostrim.realtime": the realtime connection
Q_DECLARE_LOGGING_CATEGORY(lcRouter)        // "ostrim.router": navigation
Q_DECLARE_LOGGING_CATEGORY(lcServers)       // "ostrim.servers": servers
Q_DECLARE_LOGGING_CATEGORY(lcSettings)      // "ostrim.settings": the settings screen, account and profile
Q_DECLARE_LOGGING_CATEGORY(lcStorage)       // "ostrim.storage": the credential store
Q_DECLARE_LOGGING_CATEGORY(lcTheme)         // "ostrim.theme": icons, the desktop's settings
Q_DECLARE_LOGGING_CATEGORY(lcTray)          // "ostrim.tray": the tray icon
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)        // "ostrim.update": the update check, download and installer
Q_DECLARE_LOGGING_CATEGORY(lcVoice)         // "ostrim.voice": calls, devices, the voice engine

} // namespace ostrim
