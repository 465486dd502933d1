#pragma once

#include <QString>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

// What the channel screen shows for a game channel: the server's game room.
class GameRoomView : public QWidget {
    Q_OBJECT
public:
    GameRoomView(state::Container& container, QString serverId, QString channelId, QWidget* parent = nullptr);
};

} // namespace ostrim
