/*
 * Sends one search request and decodes the "messages" entries of its answer; the container is used
 * only before the coroutine first suspends, and both strings are taken by value so that the
 * coroutine owns them.
 */
#include "features/messages/message_search.h"

#include "core/network/answer_list.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "features/messages/message_endpoints.h"

namespace ostrim {

QCoro::Task<QList<Message>> searchChannelMessages(state::Container& container, QString channelId, QString query)
{
    const auto api = container.read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->send(message_endpoints::search(channelId, query));
    co_return answerList<Message>(answer, "messages", [](const QJsonValue& v) { return Message::fromJson(v.toObject()); });
}

} // namespace ostrim
