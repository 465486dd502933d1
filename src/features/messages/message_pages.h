#pragma once

#include <optional>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/messages/list_currency.h"
#include "shared/models/message_list.h"

namespace ostrim {

class ChannelEvents;
class LoadedMessages;
class MessageOutbox;
class ReadAcknowledgement;

// The channel's history as pages: the first page, which opens the list (and starts following
// the channel) or catches up after a join, and the older pages appended below it, one request
// at a time. A first page lays itself over what the list holds, keeping what reached the list
// while it was on its way.
class MessagePages {
public:
    static constexpr int kPageSize = 50;

    MessagePages(state::Holder& holder, LoadedMessages& list, ListCurrency& currency, MessageOutbox& outbox,
                 ReadAcknowledgement& acks, ChannelEvents& events);

    // Whether the backend reported older messages than the oldest loaded one.
    bool hasMore() const { return _hasMore; }
    bool isLoadingMore() const { return _loadingMore; }
    // Why a first page is asked: to open the list (a failure is the list's error, a success
    // starts following the channel), or to catch up after a join (a failure is asked again
    // at the connection's pace, until one answers or a later catch-up takes over).
    enum class FirstPage { opening, catchUp };
    QCoro::Task<> loadFirstPage(FirstPage why);
    // Appends the next older page. Failures reach the caller.
    QCoro::Task<> loadMore();
    // A new build starts from its first page.
    void restart();

private:
    using Page = std::pair<MessageList, bool>; // newest first, and whether more exist
    QCoro::Task<Page> fetch(std::optional<QString> before);

    state::Holder& _holder;
    LoadedMessages& _list;
    ListCurrency& _currency;
    MessageOutbox& _outbox;
    ReadAcknowledgement& _acks;
    ChannelEvents& _events;
    bool _hasMore = true;
    bool _loadingMore = false;
};

} // namespace ostrim
