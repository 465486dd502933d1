#include "features/messages/message_pages.h"

#include <exception>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

#include "core/network/answer_list.h"
#include "core/network/api_client.h"
#include "core/network/api_client_provider.h"
#include "core/network/api_failure.h"
#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "features/messages/channel_events.h"
#include "features/messages/loaded_messages.h"
#include "features/messages/message_endpoints.h"
#include "features/messages/message_list_ops.h"
#include "features/messages/message_outbox.h"
#include "features/messages/read_acknowledgement.h"

namespace ostrim {

MessagePages::MessagePages(state::Holder& holder, LoadedMessages& list, ListCurrency& currency, MessageOutbox& outbox,
                           ReadAcknowledgement& acks, ChannelEvents& events)
    : _holder(holder), _list(list), _currency(currency), _outbox(outbox), _acks(acks), _events(events)
{ }

void MessagePages::restart()
{
    _hasMore = true;
    _loadingMore = false;
}

QCoro::Task<MessagePages::Page> MessagePages::fetch(std::optional<QString> before)
{
    const ApiResponse answer = co_await _holder.read(apiClientProvider.ref())
                                   .value()
                                   ->send(message_endpoints::page(_holder.arg(), kPageSize, before));
    MessageList page = answerList<Message>(answer, "messages", [](const QJsonValue& v) {
        if (!v.isObject()) {
            throw std::runtime_error("a message of the page is not an object");
        }
        return Message::fromJson(v.toObject(), Message::Dates::lenient);
    });
    co_return Page{std::move(page), answer.object().value(QStringLiteral("has_more")).toBool(false)};
}

QCoro::Task<> MessagePages::loadFirstPage(FirstPage why)
{
    const std::shared_ptr<RealtimeManager> realtime = _holder.read(realtimeManagerProvider.ref()).value();
    for (int attempt = 0;; ++attempt) {
        const ListCurrency::Stamp asked = _currency.askFirstPage();
        const std::shared_ptr<FlightJournal> flight = _list.startFlight();
        std::optional<Page> page;
        std::exception_ptr failure;
        try {
            page = co_await fetch(std::nullopt);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!asked.current()) {
            co_return;
        }
        _list.endFlight(flight);
        if (page) {
            if (!_currency.claimFirstPage(asked)) {
                co_return;
            }
            _hasMore = page->second;
            const std::optional<QString> newestBefore = newestConfirmedId(_list.current());
            // A message sent while the page was on its way stays on top of it.
            _list.publish(mergeFreshPage(_list.current(), _outbox.withoutWithdrawn(page->first), *flight));
            if (why == FirstPage::opening) {
                _events.follow();
                // Only the channel on screen is read: a rebuild after a sign-in must not mark
                // every channel that was open before as read.
                if (const auto newest = newestConfirmedId(page->first)) {
                    _acks.acknowledgeIfShown(*newest);
                }
            } else if (const auto newest = newestConfirmedId(_list.current()); newest && newest != newestBefore) {
                // What arrived while the connection was away is read too when the channel is on screen.
                _acks.acknowledgeIfShown(*newest);
            }
            co_return;
        }
        if (why == FirstPage::opening) {
            _list.fail(failure);
            co_return;
        }
        if (failedStatus(failure) == 404) {
            // The channel is gone: its topic is left and no later return of the connection
            // asks for it again, until the list is built anew.
            _events.unfollow();
            co_return;
        }
        // What was posted during the outage is only in this page: a failed fetch is tried
        // again at the connection's pace.
        if (!_currency.newestAsked(asked) || !mayPassWhenRepeated(failure)) {
            co_return;
        }
        co_await QCoro::sleepFor(realtime->backoff(attempt));
        // The holder is looked at only once the stamp knows it is there.
        if (!asked.current() || !_currency.newestAsked(asked)) {
            co_return;
        }
    }
}

QCoro::Task<> MessagePages::loadMore()
{
    if (!_hasMore || _loadingMore) {
        co_return;
    }
    _loadingMore = true;
    const std::optional<QString> oldest = oldestConfirmedId(_list.current());
    if (!oldest) {
        _loadingMore = false;
        co_return;
    }
    const ListCurrency::Stamp asked = _currency.stamp();
    Page page;
    try {
        page = co_await fetch(oldest);
    } catch (...) {
        if (asked.current()) {
            _loadingMore = false;
        }
        throw;
    }
    if (!asked.current()) {
        co_return;
    }
    _loadingMore = false;
    // A fresh first page came meanwhile: this older page would leave a gap under it.
    if (!_currency.sameFirstPage(asked)) {
        co_return;
    }
    _hasMore = page.second;
    _list.publish(withOlderPage(_list.current(), _outbox.withoutWithdrawn(page.first)));
}

} // namespace ostrim
