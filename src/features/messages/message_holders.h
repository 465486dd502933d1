#pragma once

#include <chrono>
#include <optional>

#include <QStringList>

#include "core/state/state_holder.h"
#include "features/auth/signed_in_user.h"
#include "shared/models/message.h"

namespace ostrim {

// The intervals of typing: a name leaves the typing line this long after its last event,
// and the composer tells the others at most once per throttle. Tests shorten them.
struct MessagingTimings {
    std::chrono::milliseconds typingExpiry{3000};
    std::chrono::milliseconds typingThrottle{2000};
    bool operator==(const MessagingTimings&) const = default;
};

inline const state::StateProvider<MessagingTimings> messagingTimingsProvider{[](auto&) { return MessagingTimings{}; }};

// Per channel id: the user names typing now, in the order they started. Written only by the
// channel's message list.
inline const state::StateFamily<QStringList> typingUsersProvider{emptyForSignedInUser<QStringList>};
// Per channel id: the message the composer replies to, and the one it edits.
inline const state::StateFamily<std::optional<Message>> replyingToProvider{
    emptyForSignedInUser<std::optional<Message>>};
inline const state::StateFamily<std::optional<Message>> editingMessageProvider{
    emptyForSignedInUser<std::optional<Message>>};

} // namespace ostrim
