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

namespace ostrim {

// The REST base of the backend the client talks to: the build's until a REST client is made
// for another (the local backend of a run or a test), then that one's. Pictures load on their
// own from its origin.
QUrl currentBackend();
void setCurrentBackend(const QUrl& apiBase);

} // namespace ostrim
