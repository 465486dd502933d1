/*
 * Supplies menu entries for acting on a user and carries out the chosen action. The entries and
 * the runner are tied together by the value strings "copy_id", "block" and "unblock", which must
 * stay the same in both. The two coroutines hold widgets through QPointer and test them again
 * after waiting, since a view can be destroyed meanwhile.
 */
#include "features/people/presentation/user_actions.h"

#include <QClipboard>
#include <QGuiApplication>

#include <optional>

#include "core/router/dialog_host.h"
#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/router/router_lookup.h"
#include "features/direct_messages/dms_notifier.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/toast.h"
#include "shared/utils/shown_text.h"

namespace ostrim {

namespace {

const QString kBlockMessage = QStringLiteral(
    "They won't be able to message you, and any friendship between you ends. You can undo this from Friends → Blocked.");

} // namespace

// Without a colour the glyph falls back to the secondary text colour, while the label's slot stays
// null.
IconMenu::Entry userMenuEntry(const char* glyph, const char* label, const char* value, detail::ColorSlot color)
{
    return {QString::fromLatin1(glyph), color ? color : &HalvoColors::textSecondary, QString::fromUtf8(label), color,
            QString::fromLatin1(value)};
}

// One's own menu gets the copy entry alone; for others, blocked decides which of the two opposite
// actions is offered.
QList<IconMenu::Entry> userIdAndBlockEntries(bool self, bool blocked)
{
    QList<IconMenu::Entry> entries{userMenuEntry("tag", "Copy user ID", "copy_id")};
    if (!self) {
        entries << IconMenu::divider();
        entries << (blocked ? userMenuEntry("person_add", "Unblock", "unblock")
                            : userMenuEntry("block", "Block", "block", &HalvoColors::danger));
    }
    return entries;
}

// The result tells whether the value was one of those handled here, not whether the action
// succeeded: a declined question or a failed call also gives true. False leaves the value to the
// caller.
QCoro::Task<bool> runUserIdOrBlockAction(QString value, QPointer<QWidget> context, QPointer<BlockedUsersNotifier> blocked,
                                         QString userId, QString name)
{
    if (value == QLatin1String("copy_id")) {
        QGuiApplication::clipboard()->setText(userId);
        if (context) {
            showToast(context, QStringLiteral("User ID copied"));
        }
        co_return true;
    }
    const bool block = value == QLatin1String("block");
    if (!block && value != QLatin1String("unblock")) {
        co_return false;
    }
    // Set into the question and the toasts below.
    name = isolated(name);
    if (block) {
        // Without a view no question can be asked, and that counts as a refusal. Unblocking skips
        // the question.
        const bool confirmed = context && co_await showConfirmDialog(context, QStringLiteral("Block ") + name + QStringLiteral("?"),
                                                                     kBlockMessage, QStringLiteral("Block"));
        if (!confirmed) {
            co_return true;
        }
    }
    // The view or the notifier may have gone while the question was open.
    if (!context || !blocked) {
        co_return true;
    }
    try {
        co_await (block ? blocked->block(userId) : blocked->unblock(userId));
        if (context) {
            showToast(context, (block ? QStringLiteral("Blocked ") : QStringLiteral("Unblocked ")) + name);
        }
    } catch (...) {
        if (context) {
            showToast(context, (block ? QStringLiteral("Could not block ") : QStringLiteral("Could not unblock ")) + name);
        }
    }
    co_return true;
}

QCoro::Task<> openDmWith(QPointer<QWidget> context, state::Container& container, QString userId, bool closeDialog)
{
    // The router is taken first: the view may be gone when the conversation is known.
    QPointer<Router> router = routerFor(context);
    std::optional<QString> location;
    // A failure leaves location empty, and that is reported below once the view is known to exist.
    try {
        const DmInfo dm = co_await container.read(dmsProvider.ref()).openDm(userId);
        location = dmLocation(dm.id);
    } catch (...) {
    }
    if (!context) {
        co_return;
    }
    if (!location) {
        showToast(context, QStringLiteral("Could not open a DM with this user"));
        co_return;
    }
    // Reached only on success, so after a failure the dialog stays open under the toast.
    if (DialogRoute* route = closeDialog ? dialogRouteOf(context) : nullptr) {
        route->close();
    }
    if (router) {
        router->go(*location);
    }
}

} // namespace ostrim
