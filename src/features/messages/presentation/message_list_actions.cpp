/*
 * Carries out what a press on a part of a row asks for, whether a caller names the part through
 * activate or calls one of the menu and link methods itself. Rows come in as indexes into the
 * current list and are turned into a message or its id before anything else is called. Results go
 * out through the channel's notifier, the reply provider, a menu or the browser, so no state of a
 * press is kept here. A link whose text reads as another address takes a detour through a
 * question, which finishes after followLink has returned.
 */
#include "features/messages/presentation/message_list_actions.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "core/network/web_address.h"
#include "core/platform/url_launcher.h"
#include "features/messages/message_format.h"
#include "features/messages/message_holders.h"
#include "features/messages/message_list_ops.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/message_actions.h"
#include "features/messages/presentation/message_links.h"
#include "features/messages/presentation/message_list_rows.h"
#include "features/messages/presentation/message_list_scrolling.h"
#include "features/people/presentation/user_context_menu.h"
#include "shared/widgets/confirm_dialog.h"

namespace ostrim::detail {

namespace {

// The strings are taken by value and the view through a QPointer, because the coroutine is still
// running after its caller's arguments are gone.
QCoro::Task<> openAfterAsking(QPointer<QWidget> view, state::Container* container, QString href, QString readAs)
{
    // FullyEncoded gives the host in its ASCII form, so a name with look-alike letters shows as
    // what it is: "bücher.example" reads "xn--bcher-kva.example".
    const QString destination = QUrl(href).host(QUrl::FullyEncoded);
    const bool open = co_await showConfirmDialog(
        view, QStringLiteral("Open this link?"),
        QStringLiteral("The link reads \u201c%1\u201d but goes to %2:\n%3").arg(readAs, destination, linkDestination(href)),
        QStringLiteral("Open"));
    // The view may be destroyed while the question is open; the QPointer is null then and the
    // answer is dropped.
    if (open && view) {
        openWebLink(*container, href);
    }
}

} // namespace

MessageRowActions::MessageRowActions(state::Container& container, QString channelId, const MessageListRows& rows,
                                     const MessageListScroll& scroll, QWidget& view, QWidget& viewport)
    : _container(container), _channelId(std::move(channelId)), _rows(rows), _scroll(scroll), _view(view), _viewport(viewport)
{ }

void MessageRowActions::activate(int index, RowPart part, int item, QPoint globalPos)
{
    if (index < 0 || index >= int(_rows.messages().size())) {
        return;
    }
    // A copy, so the message stays whole while the calls below run, even if they change the list.
    const Message message = _rows.messages().at(index);
    MessagesNotifier& list = _container.read(messagesProvider(_channelId));
    // Reply, reactions and edits need the server's id; a message still on its way has none.
    const bool confirmed = isConfirmed(message);
    switch (part) {
    case RowPart::retry:
        // A failed send is addressed by its nonce, not its id; without one the press does nothing.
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
        // The item is the reaction's place in the row, checked here against the message as it is
        // now.
        if (confirmed && item >= 0 && item < message.reactions.size()) {
            runMessageAction(&_view, list.toggleReaction(message.reactions.at(item).emoji, message.id),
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
        const MessageRow* row = _rows.layout(index);
        const int top = _scroll.topOf(index);
        // The row's rectangles count from its own top. With the row at 300 and the actions at
        // (640, 4), the menu opens at (640, 304) of the viewport; without a layout it opens at the
        // row's top left.
        const QPoint corner = row ? QPoint(row->actionsRect().left(), top + row->actionsRect().top()) : QPoint(0, top);
        showMessageContextMenu(&_view, _container, message, _channelId, _viewport.mapToGlobal(corner));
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

void MessageRowActions::openMessageMenu(int index, QPoint globalPos, bool fromKeyboard)
{
    // The index is not checked here: the caller must pass a row that exists.
    showMessageContextMenu(&_view, _container, _rows.messages().at(index), _channelId, globalPos, fromKeyboard);
}

void MessageRowActions::openUserMenu(int index, QPoint globalPos)
{
    const Message& m = _rows.messages().at(index);
    if (m.authorId.isEmpty()) {
        return;
    }
    UserMenuTarget target;
    target.userId = m.authorId;
    target.displayName = shownAuthorName(m);
    target.username = m.authorUsername;
    target.avatarUrl = m.authorAvatarUrl;
    showUserContextMenu(&_view, _container, globalPos, target);
}

void MessageRowActions::followLink(int index, const QString& href)
{
    QString readAs;
    if (const MessageRow* row = _rows.layout(index)) {
        for (const RowItem& item : row->keyboardItems()) {
            // Several parts can carry the same link; the first whose text names another host
            // decides what the question quotes.
            if (item.part == RowPart::body && item.link == href && readAs.isEmpty()) {
                readAs = misleadingHost(item.name, href);
            }
        }
    }
    if (readAs.isEmpty() || !isWebAddress(QUrl(href))) {
        openWebLink(_container, href);
        return;
    }
    openAfterAsking(&_view, &_container, href, readAs);
}

void MessageRowActions::openReactionPicker(int index)
{
    // The picker works on the message's id, so activate lets through confirmed messages only.
    showAddReactionPicker(&_view, _container, _channelId, _rows.messages().at(index).id);
}

} // namespace ostrim::detail
