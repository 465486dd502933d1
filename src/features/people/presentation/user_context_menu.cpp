/*
 * Builds the menu of actions on a user, carries out the choice, and lets a wrapped widget open it
 * by right click or long press. UserContextMenuTarget filters the events of its widget subtree,
 * and both gestures end in open(), which starts showUserContextMenu() with the stored target. That
 * coroutine works out whose menu it is, waits for a choice, offers it to runUserIdOrBlockAction()
 * first and handles the remaining values itself. Widgets and the blocked list can go while it
 * waits, so both are held through QPointers.
 */
#include "features/people/presentation/user_context_menu.h"

#include <algorithm>

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/router/dialog_host.h"
#include "features/auth/signed_in_user.h"
#include "features/friends/friends_notifier.h"
#include "features/people/presentation/user_actions.h"
#include "features/people/presentation/user_profile_dialog.h"

namespace ostrim {

namespace {

// Answers at once from the value the provider last held, without waiting for a load.
bool isBlocked(state::Container& container, const QString& userId)
{
    const QList<FriendInfo> blocked = container.read(blockedUsersProvider.ref()).lastValue();
    return std::any_of(blocked.cbegin(), blocked.cend(), [&](const FriendInfo& f) { return f.userId == userId; });
}

} // namespace

QList<IconMenu::Entry> userMenuEntries(const UserMenuTarget& target, bool self, bool blocked)
{
    // An absent handle and an empty one count alike, so the header never shows a lone "@".
    const bool hasHandle = target.username && !target.username->isEmpty();
    QList<IconMenu::Entry> entries{
        IconMenu::header(target.displayName, hasHandle ? QStringLiteral("@") + *target.username : QString()),
        IconMenu::divider(),
        userMenuEntry("person", "View profile", "profile"),
    };
    if (!self) {
        entries << userMenuEntry("chat_bubble_outline", "Send a message", "dm");
    }
    entries << IconMenu::divider() << userIdAndBlockEntries(self, blocked);
    // onChangeRole opens the whole moderation section: a target that has only onKick or onBan
    // shows neither of them.
    if (!self && target.onChangeRole) {
        entries << IconMenu::divider() << userMenuEntry("shield", "Change role", "role");
        if (target.onKick) {
            entries << userMenuEntry("logout", "Kick from server", "kick", &HalvoColors::warning);
        }
        if (target.onBan) {
            entries << userMenuEntry("block", "Ban", "ban", &HalvoColors::danger);
        }
    }
    return entries;
}

// The target is taken by value, so the coroutine's frame owns its texts and callbacks across the
// waits; the container is only referenced and has to outlive them.
QCoro::Task<> showUserContextMenu(QWidget* contextWidget, state::Container& ref, QPoint position, UserMenuTarget target)
{
    QPointer<QWidget> context(contextWidget);
    // With nobody signed in `me` is empty and `self` false, so the menu is built as for another
    // user.
    const std::optional<QString> me = signedInUserId(ref);
    const bool self = me && *me == target.userId;
    if (!context || !rootOverlay(context)) {
        co_return;
    }
    const bool blocked = !self && isBlocked(ref, target.userId);
    // Taken before the wait, so that a block acts on the list this menu was built from and not on
    // one that replaced it while the menu was open.
    QPointer<BlockedUsersNotifier> blockedList(&ref.read(blockedUsersProvider.ref()));

    auto* menu = new IconMenu(userMenuEntries(target, self, blocked), {&HalvoColors::surfaceRaised, 48, 16, 10}, {},
                              context);
    const QVariant choice = co_await IconMenu::choose(menu, context, position);
    // An invalid choice means that no entry was picked; the context is tested again because it may
    // have been destroyed while the menu was open.
    if (!choice.isValid() || !context) {
        co_return;
    }
    const QString value = choice.toString();
    // True means the value was "copy_id", "block" or "unblock" and is dealt with; the other values
    // fall through to the chain below.
    if (co_await runUserIdOrBlockAction(value, context, blockedList, target.userId, target.displayName)) {
        co_return;
    }
    if (value == QLatin1String("profile")) {
        co_await showUserProfileDialog(context, ref, target.userId, target.displayName, target.avatarUrl, target.serverId);
    } else if (value == QLatin1String("dm")) {
        co_await openDmWith(context, ref, target.userId);
    } else if (value == QLatin1String("role") && target.onChangeRole) {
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
    // Without this the timer would repeat, and a button held down would ask for another menu at
    // each interval.
    _longPress->setSingleShot(true);
    _longPress->setInterval(longPressMs);
    connect(_longPress, &QTimer::timeout, this, [this] { open(_pressGlobal); });
    // Comes after the child is in the layout, so this walk covers its subtree; widgets added later
    // arrive through ChildAdded.
    watch(this);
}

// Mouse events go to the innermost widget under the pointer, so the filter has to sit on each
// descendant. Qt keeps a filter once per object, so watching a widget again does not double its
// events.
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
        // The new child may bring a subtree of its own, which watch() walks as well.
        QObject* added = static_cast<QChildEvent*>(event)->child();
        if (added->isWidgetType()) {
            watch(added);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            _pressGlobal = e->globalPosition().toPoint();
            _longPress->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A move beyond the drag distance is a drag, not a hold. With a distance of 10, a move by
        // (6, 5) measures 11 and cancels; (5, 5) measures 10 and does not.
        if (_longPress->isActive()
            && (e->globalPosition().toPoint() - _pressGlobal).manhattanLength() > QApplication::startDragDistance()) {
            _longPress->stop();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A left release before the interval ends is a plain click: the timer stops and the event
        // goes on to the child.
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
    // The task is not awaited: the coroutine runs on after open() returns, with its own copy of
    // the target and a guarded pointer to this widget.
    showUserContextMenu(this, _container, globalPos, _target);
}

} // namespace ostrim
