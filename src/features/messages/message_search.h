#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/message.h"

namespace ostrim {

// The messages of a channel that match `query`, in the backend's order. Asks without
// loading the channel's list. Failures reach the caller.
QCoro::Task<QList<Message>> searchChannelMessages(state::Container& container, QString channelId, QString query);

} // namespace ostrim
