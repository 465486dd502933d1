// What a click on a part of a row does: retry, dismiss, reactions, reply and the menus.
#include "features/messages/presentation/message_list_view.h"

#include "features/messages/message_format.h"
#include "features/messages/message_holders.h"
#include "features/messages/message_list_ops.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/message_actions.h"
#include "features/people/presentation/user_context_menu.h"

namespace ostrim {

using detail::MessageRow;
using detail::RowPart;

void MessageListView::activate(int index, RowPart part, int item, QPoint globalPos)
{
    if (index < 0 || index >= int(_messages.size())) {
        return;
    }
    const Message message = _messages.at(index);
    MessagesNotifier& list = _container.read(messagesProvider(_channelId));
    // Reply, reactions and edits need the server's id; a message still on its way has none.
    const bool confirmed = isConfirmed(message);
    switch (part) {
    case RowPart::retry:
        if (message.nonce) {
            list.retryMessage(*message.nonce);
        }
        break;
    case RowPart::dismiss:
        if (message.nonce) {
            list.dismissFailedMessage(*message.nonce);
        }
        break;
    case RowPart::reaction:
        if (confirmed && item >= 0 && item < message.reactions.size()) {
            runMessageAction(this, list.toggleReaction(message.reactions.at(item).emoji, message.id),
                             QStringLiteral("Could not update the reaction."));
        }
        break;
    case RowPart::addReaction:
    case RowPart::actionEmoji:
        if (confirmed) {
            openReactionPicker(index);
        }
        break;
    case RowPart::actionReply:
        if (confirmed) {
            _container.read(replyingToProvider(_channelId)).set(message);
        }
        break;
    case RowPart::actionMore: {
        const MessageRow* row = rowLayout(index);
        const QPoint corner = row ? QPoint(row->actionsRect().left(), topOf(index) + row->actionsRect().top())
                                  : QPoint(0, topOf(index));
        showMessageContextMenu(this, _container, message, _channelId, viewport()->mapToGlobal(corner));
        break;
    }
    case RowPart::avatar:
    case RowPart::authorName:
        openUserMenu(index, globalPos);
        break;
    default:
        break;
    }
}

void MessageListView::openMessageMenu(int index, QPoint globalPos)
{
    showMessageContextMenu(this, _container, _messages.at(index), _channelId, globalPos);
}

void MessageListView::openUserMenu(int index, QPoint globalPos)
{
    const Message& m = _messages.at(index);
    if (m.authorId.isEmpty()) {
        return;
    }
    UserMenuTarget target;
    target.userId = m.authorId;
    target.displayName = shownAuthorName(m);
    target.username = m.authorUsername;
    target.avatarUrl = m.authorAvatarUrl;
    showUserContextMenu(this, _container, globalPos, target);
}

void MessageListView::openReactionPicker(int index)
{
    showAddReactionPicker(this, _container, _channelId, _messages.at(index).id);
}

} // namespace ostrim
