#pragma once

#include <QString>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

// What the channel screen shows for a voice channel: its call.
class VoiceChannelView : public QWidget {
    Q_OBJECT
public:
    VoiceChannelView(state::Container& container, QString channelId, QString channelName, QWidget* parent = nullptr);
};

} // namespace ostrim
