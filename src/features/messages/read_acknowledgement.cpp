#include "features/messages/read_acknowledgement.h"

#include <utility>

#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/messages/message_endpoints.h"
#include "features/messages/message_list_ops.h"
#include "features/notifications/notifications_notifier.h"

namespace ostrim {

ReadAcknowledgement::ReadAcknowledgement(state::Holder& holder, const ListCurrency& currency)
    : _holder(holder), _currency(currency)
{ }

bool ReadAcknowledgement::isShown()
{
    return _holder.read(notificationsProvider.ref()).value().activeChannelId == _holder.arg();
}

void ReadAcknowledgement::acknowledgeIfShown(const QString& messageId)
{
    if (isShown()) {
        acknowledge(messageId);
    }
}

void ReadAcknowledgement::acknowledge(const QString& messageId)
{
    if (messageId.startsWith(optimisticId({}))) {
        return;
    }
    // A burst of messages in the open channel asks for one acknowledgement each: only the
    // newest one waiting when the last answer comes is sent.
    if (_acking) {
        _next = messageId;
        return;
    }
    send(messageId);
}

void ReadAcknowledgement::restart()
{
    _acking = false;
    _next.reset();
}

QCoro::Task<> ReadAcknowledgement::send(QString messageId)
{
    const ListCurrency::Stamp asked = _currency.stamp();
    _acking = true;
    try {
        co_await _holder.read(apiClientProvider.ref())
            .value()
            ->send(message_endpoints::acknowledge(_holder.arg(), messageId));
    } catch (...) {
        // A lost acknowledgement only leaves the channel counted unread; the next one mends it.
    }
    if (!asked.current()) {
        co_return;
    }
    _acking = false;
    if (std::optional<QString> next = std::exchange(_next, std::nullopt)) {
        send(*next);
    }
}

} // namespace ostrim
