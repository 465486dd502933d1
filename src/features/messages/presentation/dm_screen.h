#pragma once

#include <QString>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

class ChannelScreen;

// The screen of "/dm/:dmChannelId": a direct conversation is a channel, shown by the
// channel screen under the conversation's id.
class DmScreen : public QWidget {
    Q_OBJECT
public:
    DmScreen(state::Container& container, QString dmChannelId, QWidget* parent = nullptr);
    const QString& dmChannelId() const { return _dmChannelId; }
    ChannelScreen* channelScreen() const { return _screen; }

private:
    QString _dmChannelId;
    ChannelScreen* _screen;
};

} // namespace ostrim
