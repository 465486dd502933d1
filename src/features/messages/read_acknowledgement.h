#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/messages/list_currency.h"

namespace ostrim {

// The backend is told how far the user has read a channel: one acknowledgement travels at a
// time, and of those asked for meanwhile only the newest follows it.
class ReadAcknowledgement {
public:
    ReadAcknowledgement(state::Holder& holder, const ListCurrency& currency);

    // Acknowledges a confirmed message (one still this client's own has no id to send).
    void acknowledge(const QString& messageId);
    // The same, only while the channel is the one on screen.
    void acknowledgeIfShown(const QString& messageId);
    bool isShown();
    // An acknowledgement of the last build still travelling neither holds back nor is
    // followed by one of this build.
    void restart();

private:
    QCoro::Task<> send(QString messageId);

    state::Holder& _holder;
    const ListCurrency& _currency;
    bool _acking = false;
    std::optional<QString> _next;
};

} // namespace ostrim
