/*
 * Offers the actions on a message and carries out the chosen one. The menu's entries depend on
 * whose message it is and whether it is confirmed. A choice then copies the text, sets the
 * channel's reply or edit state, or starts a task whose failure runMessageAction() shows as a
 * toast. Menu and picker answer after the opening call has returned, so their callbacks hold the
 * widget and the container through QPointer and check them first.
 */
#include "features/messages/presentation/message_actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "core/network/friendly_error.h"
#include "features/auth/signed_in_user.h"
#include "shared/widgets/icon_menu.h"
#include "features/messages/message_format.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/emoji_picker.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

// Takes its arguments by value, since they must last across the suspension, when the caller has
// long returned.
QCoro::Task<> runGuarded(QPointer<QWidget> context, QCoro::Task<> action, QString fallback)
{
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    // The widget is checked after the wait, as it may have been destroyed meanwhile; the failure
    // is then dropped without a toast.
    if (failure && context) {
        showToast(context, friendlyApiError(failure, fallback), {.kind = ToastKind::error});
    }
}

// Travels through the menu as an int and is cast back in its callback.
enum class MenuChoice { copy, edit, remove, react, reply };

} // namespace

void runMessageAction(QWidget* context, QCoro::Task<> action, QString fallback)
{
    // The returned task is dropped: QCoro starts a coroutine at once and lets it finish without
    // its handle, so the caller does not wait.
    runGuarded(context, std::move(action), std::move(fallback));
}

void showMessageContextMenu(QWidget* context, state::Container& container, const Message& message,
                            const QString& channelId, std::optional<QPoint> position, bool withRowActions)
{
    const bool own = isOwnMessage(message, signedInUserId(container));
    QList<IconMenu::Entry> entries;
    // The hover bar's actions, for a message that is not on its way (those need its id).
    if (withRowActions && !message.isSending && isConfirmed(message)) {
        entries.append({QStringLiteral("add_reaction"), &HalvoColors::textSecondary, QStringLiteral("Add reaction"), nullptr,
                        int(MenuChoice::react)});
        entries.append({QStringLiteral("reply"), &HalvoColors::textSecondary, QStringLiteral("Reply"), nullptr,
                        int(MenuChoice::reply)});
    }
    entries.append({QStringLiteral("content_copy"), &HalvoColors::textSecondary, QStringLiteral("Copy text"), nullptr,
                    int(MenuChoice::copy)});
    // Editing needs a confirmed message, while deleting is offered for any own one, because the
    // callback can withdraw a message still being sent.
    if (own && isConfirmed(message)) {
        entries.append({QStringLiteral("edit"), &HalvoColors::textSecondary, QStringLiteral("Edit message"), nullptr,
                        int(MenuChoice::edit)});
    }
    if (own) {
        entries.append({QStringLiteral("delete"), &HalvoColors::danger, QStringLiteral("Delete message"),
                        &HalvoColors::danger, int(MenuChoice::remove)});
    }
    QPointer<QWidget> guard(context);
    QPointer<state::Container> c(&container);
    // The callback keeps a copy of the message, so a choice acts on it as it was when the menu
    // opened.
    auto* menu = new IconMenu(
        entries, IconMenu::Look{&HalvoColors::surfaceRaised, 48, 16, 8},
        [guard, c, message, channelId](const QVariant& value) {
            if (!c) {
                return;
            }
            switch (MenuChoice(value.toInt())) {
            case MenuChoice::react:
                // Only this choice needs the widget to open something over it; reply, copy and
                // edit work without it.
                if (guard) {
                    showAddReactionPicker(guard, *c, channelId, message.id);
                }
                break;
            case MenuChoice::reply:
                c->read(replyingToProvider(channelId)).set(message);
                break;
            case MenuChoice::copy:
                QGuiApplication::clipboard()->setText(message.content);
                break;
            case MenuChoice::edit:
                c->read(editingMessageProvider(channelId)).set(message);
                break;
            case MenuChoice::remove:
                if (!isConfirmed(message)) {
                    // Still on its way: the send goes on, and what it leaves at the backend is deleted.
                    if (message.nonce) {
                        c->read(messagesProvider(channelId)).withdrawMessage(*message.nonce);
                    }
                    break;
                }
                // If the widget has gone, the deletion still runs and just the toast is left out.
                runMessageAction(guard, c->read(messagesProvider(channelId)).deleteMessage(message.id),
                                 QStringLiteral("Could not delete the message."));
                break;
            }
        },
        context);
    // In global coordinates; without a position the menu opens at the widget's top left corner.
    QPoint at = position ? *position : (context ? context->mapToGlobal(QPoint(0, 0)) : QPoint());
    menu->popupInside(context, at);
}

// The picker answers after its dialog has closed, on a later turn of the event loop, so the screen
// or the container may be gone by then; the reaction is then dropped.
void showAddReactionPicker(QWidget* context, state::Container& container, const QString& channelId,
                           const QString& messageId)
{
    QPointer<QWidget> guard(context);
    QPointer<state::Container> c(&container);
    showEmojiPickerDialog(context, container, [guard, c, channelId, messageId](const QString& emoji) {
        if (!guard || !c) {
            return;
        }
        runMessageAction(guard, c->read(messagesProvider(channelId)).toggleReaction(emoji, messageId),
                         QStringLiteral("Could not add the reaction."));
    });
}

} // namespace ostrim
