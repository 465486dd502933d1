#pragma once

#include <QString>
#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

// The members pane of one server, beside a channel's messages.
class MembersPanel : public QWidget {
    Q_OBJECT
public:
    MembersPanel(state::Container& container, QString serverId, QWidget* parent = nullptr);
    const QString& serverId() const { return _serverId; }

private:
    QString _serverId;
};

} // namespace ostrim
