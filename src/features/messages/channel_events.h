#pragma once

#include <functional>

#include <QJsonObject>

#include "core/network/realtime_frame.h"
#include "core/state/container.h"
#include "features/messages/list_currency.h"
#include "features/messages/typing_names.h"

namespace ostrim {

class LoadedMessages;
class MessageOutbox;
class ReadAcknowledgement;

// The channel followed on the realtime connection: its topic joined, its frames applied to the
// list (new, edited and deleted messages, reactions, who is typing), and after each confirmed
// join a fresh first page asked (`catchUp`), which alone brings what was posted before the
// join took effect.
class ChannelEvents {
public:
    ChannelEvents(state::Holder& holder, LoadedMessages& list, const ListCurrency& currency, MessageOutbox& outbox,
                  ReadAcknowledgement& acks, std::function<void()> catchUp);

    // A new build: the names typing go to its list, and are cleared at its disposal.
    void restart(state::StateHolder<QStringList>* typing);
    // Joins the topic and applies its frames until the next disposal of the holder.
    void follow();
    // Leaves the topic (the channel is gone); nothing when it is not followed.
    void unfollow();

private:
    void onChannelEvent(const RealtimeMessage& message);
    void newMessage(const QJsonObject& payload);
    void messageUpdated(const QJsonObject& payload);
    void messageDeleted(const QJsonObject& payload);
    void reactionUpdated(const QJsonObject& payload);
    void typing(const QJsonObject& payload);

    state::Holder& _holder;
    LoadedMessages& _list;
    const ListCurrency& _currency;
    MessageOutbox& _outbox;
    ReadAcknowledgement& _acks;
    std::function<void()> _catchUp;
    // Stops following the channel's topic and the connection's returns.
    std::function<void()> _unfollow;
    TypingNames _typing;
};

} // namespace ostrim
