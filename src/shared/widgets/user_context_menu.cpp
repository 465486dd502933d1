/*
 * Builds the menu of actions on a user, waits for a choice and carries it out. The entries carry
 * string values, and the coroutine compares the chosen value with the same strings, so the two
 * lists must change together. The context widget and the blocked-users notifier are held through
 * QPointer and checked again after waits, because either may be destroyed while the coroutine is
 * suspended. A wrapper widget filters the events of its widget subtree and opens the menu on a
 * right-button release or a long left press.
 */
#include "shared/widgets/user_context_menu.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/network/api_path.h"
#include "core/router/dialog_host.h"
#include "core/router/router.h"
#include "core/router/router_lookup.h"
#include "features/auth/signed_in_user.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/friends/friends_notifier.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/user_profile_dialog.h"

namespace ostrim {

namespace {

const QString kBlockMessage = QStringLiteral(
    "They won't be able to message you, and any friendship between you ends. You can undo this from Friends → Blocked.");

IconMenu::Entry entry(const char* glyph, const char* label, const char* value, detail::ColorSlot color = nullptr)
{
    // Without a colour the glyph falls back to the secondary text colour, while the label's slot
    // stays null.
    return {QString::fromLatin1(glyph), color ? color : &HalvoColors::textSecondary, QString::fromUtf8(label), color,
            QString::fromLatin1(value)};
}

bool isBlocked(state::Container& container, const QString& userId)
{
    const QList<FriendInfo> blocked = container.read(blockedUsersProvider.ref()).lastList();
    return std::any_of(blocked.cbegin(), blocked.cend(), [&](const FriendInfo& f) { return f.userId == userId; });
}

QCoro::Task<> openDm(QPointer<QWidget> context, state::Container& container, QString userId)
{
    // The router is taken first: the view may be gone when the conversation is known.
    QPointer<Router> router = routerFor(context);
    try {
        const DmInfo dm = co_await container.read(dmsProvider.ref()).openDm(userId);
        // The widget that asked is gone: the answer is dropped and the router is left where it is.
        if (!context) {
            co_return;
        }
        if (router) {
            router->go(QStringLiteral("/dm/") + pathSegment(dm.id));
        }
    } catch (...) {
        if (context) {
            showToast(context, QStringLiteral("Could not open a DM with this user"));
        }
    }
}

} // namespace

// For the signed-in user the list is the header, the profile and the copy action. The role
// callback gates the moderation block: a target with `onKick` or `onBan` but no `onChangeRole`
// gets neither entry.
QList<IconMenu::Entry> userMenuEntries(const UserMenuTarget& target, bool self, bool blocked)
{
    // An empty username counts as none, so the header does not show a bare @.
    const bool hasHandle = target.username && !target.username->isEmpty();
    QList<IconMenu::Entry> entries{
        IconMenu::header(target.displayName, hasHandle ? QStringLiteral("@") + *target.username : QString()),
        IconMenu::divider(),
        entry("person", "View profile", "profile"),
    };
    if (!self) {
        entries << entry("chat_bubble_outline", "Send a message", "dm");
    }
    entries << IconMenu::divider() << entry("tag", "Copy user ID", "copy_id");
    if (!self) {
        entries << IconMenu::divider();
        entries << (blocked ? entry("person_add", "Unblock", "unblock")
                            : entry("block", "Block", "block", &HalvoColors::danger));
    }
    if (!self && target.onChangeRole) {
        entries << IconMenu::divider() << entry("shield", "Change role", "role");
        if (target.onKick) {
            entries << entry("logout", "Kick from server", "kick", &HalvoColors::warning);
        }
        if (target.onBan) {
            entries << entry("block", "Ban", "ban", &HalvoColors::danger);
        }
    }
    return entries;
}

QCoro::Task<> showUserContextMenu(QWidget* contextWidget, state::Container& ref, QPoint position, UserMenuTarget target)
{
    QPointer<QWidget> context(contextWidget);
    const std::optional<QString> me = signedInUserId(ref);
    // With nobody signed in this is false, and the target is treated as someone else.
    const bool self = me && *me == target.userId;
    if (!context || !rootOverlay(context)) {
        co_return;
    }
    const bool blocked = !self && isBlocked(ref, target.userId);
    QPointer<BlockedUsersNotifier> blockedList(&ref.read(blockedUsersProvider.ref()));

    auto* menu = new IconMenu(userMenuEntries(target, self, blocked), {&HalvoColors::surfaceRaised, 48, 16, 10}, {},
                              context);
    const QVariant choice = co_await IconMenu::choose(menu, context, position);
    // An invalid choice ends here with nothing done, as does the widget's destruction while the
    // menu was open.
    if (!choice.isValid() || !context) {
        co_return;
    }
    const QString value = choice.toString();
    if (value == QLatin1String("profile")) {
        co_await showUserProfileDialog(context, ref, target.userId, target.displayName, target.avatarUrl, target.serverId);
    } else if (value == QLatin1String("dm")) {
        co_await openDm(context, ref, target.userId);
    } else if (value == QLatin1String("copy_id")) {
        QGuiApplication::clipboard()->setText(target.userId);
        showToast(context, QStringLiteral("User ID copied"));
    } else if (value == QLatin1String("block")) {
        const bool confirmed = co_await showConfirmDialog(context, QStringLiteral("Block ") + target.displayName + QStringLiteral("?"),
                                                          kBlockMessage, QStringLiteral("Block"));
        // The confirmation is another wait, so the widget and the notifier are checked anew before
        // the block is requested.
        if (!confirmed || !context || !blockedList) {
            co_return;
        }
        try {
            // An exception from this wait skips the success toast and lands in the failure one.
            co_await blockedList->block(target.userId);
            if (context) {
                showToast(context, QStringLiteral("Blocked ") + target.displayName);
            }
        } catch (...) {
            if (context) {
                showToast(context, QStringLiteral("Could not block ") + target.displayName);
            }
        }
    } else if (value == QLatin1String("unblock")) {
        if (!blockedList) {
            co_return;
        }
        try {
            co_await blockedList->unblock(target.userId);
            if (context) {
                showToast(context, QStringLiteral("Unblocked ") + target.displayName);
            }
        } catch (...) {
            if (context) {
                showToast(context, QStringLiteral("Could not unblock ") + target.displayName);
            }
        }
    } else if (value == QLatin1String("role") && target.onChangeRole) {
        // Calling an empty std::function throws, hence the test beside the value here and for the
        // two actions below.
        target.onChangeRole();
    } else if (value == QLatin1String("kick") && target.onKick) {
        target.onKick();
    } else if (value == QLatin1String("ban") && target.onBan) {
        target.onBan();
    }
}

UserContextMenuTarget::UserContextMenuTarget(state::Container& container, QString userId, QString displayName,
                                             std::optional<QString> username, std::optional<QString> avatarUrl,
                                             QWidget* child, QWidget* parent, int longPressMs)
    : QWidget(parent), _container(container), _child(child), _longPress(new QTimer(this))
{
    _target.userId = std::move(userId);
    _target.displayName = std::move(displayName);
    _target.username = std::move(username);
    _target.avatarUrl = std::move(avatarUrl);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    _longPress->setSingleShot(true);
    _longPress->setInterval(longPressMs);
    connect(_longPress, &QTimer::timeout, this, [this] { open(_pressGlobal); });
    // Runs after the child is in the layout, so its existing subtree is covered too; later
    // additions arrive as ChildAdded.
    watch(this);
}

// Installs the filter on the object and, recursively, on its widget children, since mouse events
// go to the innermost widget under the pointer. Repeating it on a watched object does not double
// the events: Qt moves an installed filter instead of adding a second.
void UserContextMenuTarget::watch(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* c : object->children()) {
        if (c->isWidgetType()) {
            watch(c);
        }
    }
}

bool UserContextMenuTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* added = static_cast<QChildEvent*>(event)->child();
        if (added->isWidgetType()) {
            // Watching a new child makes its own later children report here as well.
            watch(added);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // Kept both as the origin for measuring drift and as the place where a long press
            // opens the menu.
            _pressGlobal = e->globalPosition().toPoint();
            _longPress->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Drift is the sum of both axes: with a drag distance of 10, moving 6 across and 5 down
        // gives 11 and cancels the long press.
        if (_longPress->isActive()
            && (e->globalPosition().toPoint() - _pressGlobal).manhattanLength() > QApplication::startDragDistance()) {
            _longPress->stop();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Stopped whichever button was released, so a short click does not open the menu through
        // the timer.
        _longPress->stop();
        if (e->button() == Qt::RightButton) {
            open(e->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        // The release opens the menu; the toolkit's own request would open it twice.
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void UserContextMenuTarget::open(QPoint globalPos)
{
    Q_EMIT menuRequested(globalPos);
    // The task is not awaited; the coroutine goes on by itself with its own copy of the target.
    showUserContextMenu(this, _container, globalPos, _target);
}

} // namespace ostrim
