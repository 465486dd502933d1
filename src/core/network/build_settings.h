#pragma once

#include <QList>
#include <QUrl>

namespace ostrim::BuildSettings {

// The REST base; its path ends in "/api". Request paths are appended to it.
QUrl apiBaseUrl();
// The realtime endpoint ("/socket/websocket").
QUrl websocketUrl();
// The update feed ("/downloads/appcast.xml").
QUrl updateFeedUrl();
// Where pictures are served from besides the REST base's origin (the build's media hosts).
QList<QUrl> mediaOrigins();

} // namespace ostrim::BuildSettings
