#pragma once

#include <QList>
#include <QString>

#include "core/network/api_failure.h"
#include "core/network/api_response.h"
#include "features/direct_messages/dm_info.h"

// What direct messages ask of the backend: the user's conversations and opening one with a
// user; and the readers of both answers. Read by the conversations' holder only; views call
// its commands.
namespace ostrim::dm_endpoints {

ApiRequest list();
ApiRequest open(const QString& userId);

// Fails on an answer without a list of conversations.
QList<DmInfo> readList(const ApiResponse& answer);
// Fails on an answer without the opened conversation.
DmInfo readOpened(const ApiResponse& answer);

} // namespace ostrim::dm_endpoints
