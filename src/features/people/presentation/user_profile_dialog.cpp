/*
 * Shows a user's profile card in a dialog and keeps it current. ProfileCardLoader fetches the
 * profile and watches the session, the friends lists and, inside a server, its members and roles.
 * Each redraw gathers these into ProfileCardFacts, has deriveProfileCard() turn them into fields
 * and replaces the whole card. Provider changes are merged into one queued redraw, while the steps
 * of a load redraw at once. The card's buttons call back into the loader's coroutines, which hold
 * it through a QPointer because the dialog may close while they wait.
 */
#include "features/people/presentation/user_profile_dialog.h"

#include <QTimer>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "features/friends/friends_notifier.h"
#include "features/people/user_profile_lookup.h"
#include "features/people/presentation/user_actions.h"
#include "features/servers/members_notifier.h"
#include "features/servers/roles_notifier.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/focus_parking.h"
#include "shared/widgets/widget_swap.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

// Takes any record with a `userId`, so friends, requests and blocked users share it. Order and
// duplicates stay as they are; the results are only asked whether they contain an id.
template <class T>
QStringList idsOf(const QList<T>& list)
{
    QStringList ids;
    for (const T& entry : list) {
        ids << entry.userId;
    }
    return ids;
}

} // namespace

// Works from the facts alone and reads no provider, so the same facts give the same card. Missing
// members, roles or profile simply leave their fields at the defaults.
ProfileCardFields deriveProfileCard(const ProfileCardFacts& facts)
{
    ProfileCardFields f;
    const UserProfile* profile = facts.profile;
    f.userId = facts.userId;
    f.isSelf = facts.signedInUserId && *facts.signedInUserId == facts.userId;

    const ServerMemberInfo* member = nullptr;
    if (facts.members) {
        for (const ServerMemberInfo& m : *facts.members) {
            if (m.userId == facts.userId) {
                member = &m;
                break;
            }
        }
    }
    const ServerRole* role = nullptr;
    if (member && member->roleId && facts.roles) {
        for (const ServerRole& r : facts.roles->roles) {
            // The default role is passed over, so a member who holds it shows no role on the card.
            if (r.id == *member->roleId && !r.isDefault) {
                role = &r;
                break;
            }
        }
    }

    if (profile) {
        f.status = profile->status;
    }
    // The member's status wins over the profile's, but only as a known code, which also keeps the
    // cast within range. With a profile at 1, a member's 2 gives 2, while a member's 7 leaves 1.
    if (member && member->status >= 0 && member->status <= 3) {
        f.status = UserStatus(member->status);
    }
    // A profile without a handle shows none (not a lone "@").
    if (profile && !profile->username.isEmpty()) {
        f.username = profile->username;
    }
    const bool friendOf = facts.friendIds.contains(facts.userId);
    const bool pending = facts.pendingIds.contains(facts.userId);
    const bool blocked = facts.blockedIds.contains(facts.userId);
    // Requests are sent by handle, so one is required here; redraw() relies on that when it
    // dereferences `username`.
    f.canAddFriend = !f.isSelf && f.username && !friendOf && !pending && !blocked;
    f.canMessage = !f.isSelf;

    // The name and picture the card was opened with stand in until the profile is loaded, and
    // afterwards wherever it has none.
    f.displayName = profile && !profile->displayName.isEmpty() ? profile->displayName : facts.displayName;
    f.avatarUrl = profile && profile->avatarUrl ? profile->avatarUrl : facts.avatarUrl;
    if (profile) {
        f.bannerUrl = profile->bannerUrl;
        f.bio = profile->bio;
        f.statusText = profile->statusText;
        f.bot = profile->bot;
        f.mutualServers = profile->mutualServers;
        f.mutualServerList = profile->mutualServerList;
        f.createdAt = profile->createdAt;
    }
    if (role) {
        f.roleName = role->name;
        f.roleColor = roleColor(role->color);
    }
    f.loading = facts.loading;
    if (!facts.loading && facts.error) {
        f.error = friendlyApiError(facts.error);
    }
    return f;
}

QList<IconMenu::Entry> profileMoreEntries(bool isSelf, bool blocked) { return userIdAndBlockEntries(isSelf, blocked); }

QCoro::Task<> showUserProfileDialog(QWidget* context, state::Container& container, QString userId,
                                    QString displayName, std::optional<QString> avatarUrl,
                                    std::optional<QString> serverId)
{
    // Constructing the card already starts the fetch, before the dialog is shown.
    auto* card = new detail::ProfileCardLoader(container, std::move(userId), std::move(displayName), std::move(avatarUrl),
                                               std::move(serverId));
    co_await showDialog(context, card);
}

namespace detail {

ProfileCardLoader::ProfileCardLoader(state::Container& container, QString userId, QString displayName,
                                     std::optional<QString> avatarUrl, std::optional<QString> serverId, QWidget* parent)
    : QWidget(parent), _container(container), _userId(std::move(userId)), _displayName(std::move(displayName)),
      _avatarUrl(std::move(avatarUrl)), _serverId(std::move(serverId)), _layout(new QVBoxLayout(this)),
      _parking(std::make_unique<FocusParking>(this))
{
    // The card is a dialog named by whose it is: a reader says so before the first control.
    markAsDialog(this);
    setAccessibleName(_displayName);
    _layout->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(UserProfileCardContent::kWidth);
    // The watchers queue a redraw instead of drawing, so the card is not replaced in the middle of
    // a provider's notification.
    auto again = [this] { scheduleRedraw(); };
    _watches.push_back(_container.watch(authStateProvider.ref(), again));
    _watches.push_back(_container.watch(friendsProvider.ref(), again));
    _watches.push_back(_container.watch(pendingRequestsProvider.ref(), again));
    _watches.push_back(_container.watch(blockedUsersProvider.ref(), again));
    if (_serverId) {
        _watches.push_back(_container.watch(membersProvider(*_serverId), again));
    }
    // Draws the loading state first. _load() then finds `_loading` still set with no profile or
    // error, and skips a second identical redraw.
    redraw();
    _load();
}

// Defined here because the header only forward-declares FocusParking, and the unique_ptr needs the
// full type to delete it.
ProfileCardLoader::~ProfileCardLoader() = default;

QSize ProfileCardLoader::sizeHint() const
{
    // The width is fixed, so the height is asked for exactly that width and follows wrapped text.
    return QSize(UserProfileCardContent::kWidth, _layout->heightForWidth(UserProfileCardContent::kWidth));
}

ProfileCardFacts ProfileCardLoader::facts() const
{
    ProfileCardFacts facts;
    facts.userId = _userId;
    facts.displayName = _displayName;
    facts.avatarUrl = _avatarUrl;
    // Points into `_profile`, so the facts must be used before the next load resets it; redraw()
    // uses them up at once.
    facts.profile = _profile ? &*_profile : nullptr;
    facts.loading = _loading;
    facts.error = _error;
    facts.signedInUserId = signedInUserId(_container);
    if (_serverId) {
        facts.members = _container.read(membersProvider(*_serverId)).valueOrNull();
        // The roles are read only if their provider already exists; until then they stay null and
        // the card shows no role.
        facts.roles = _container.exists(rolesProvider(*_serverId)) ? _container.read(rolesProvider(*_serverId)).valueOrNull()
                                                                    : nullptr;
    }
    facts.friendIds = idsOf(_container.read(friendsProvider.ref()).lastValue());
    facts.pendingIds = idsOf(_container.read(pendingRequestsProvider.ref()).lastValue());
    facts.blockedIds = idsOf(_container.read(blockedUsersProvider.ref()).lastValue());
    return facts;
}

void ProfileCardLoader::scheduleRedraw()
{
    // Several changes in one turn of the event loop, say friends and pending requests together,
    // end in a single redraw.
    if (_redrawQueued) {
        return;
    }
    _redrawQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a change that arrives during redraw() can queue another one.
        _redrawQueued = false;
        redraw();
    });
}

void ProfileCardLoader::redraw()
{
    // The member's role is followed once the member is known to have one.
    if (_serverId && !_rolesWatch.isActive()) {
        const MemberList* members = _container.read(membersProvider(*_serverId)).valueOrNull();
        const bool hasRole = members && std::any_of(members->cbegin(), members->cend(), [this](const ServerMemberInfo& m) {
                                 return m.userId == _userId && m.roleId;
                             });
        if (hasRole) {
            _rolesWatch = _container.watch(rolesProvider(*_serverId), [this] { scheduleRedraw(); });
        }
    }
    const ProfileCardFields fields = deriveProfileCard(facts());
    ProfileCardActions actions;
    // The callbacks go into the card, so they hold the loader weakly and do nothing once it is
    // gone.
    QPointer<ProfileCardLoader> self(this);
    actions.onRetry = [self] {
        if (self) {
            self->_load();
        }
    };
    if (fields.canMessage) {
        actions.onMessage = [self] {
            if (self) {
                self->_openDm();
            }
        };
    }
    if (fields.canAddFriend) {
        actions.onAddFriend = [self, username = *fields.username] {
            if (self) {
                self->_addFriend(username);
            }
        };
    }
    const bool isSelf = fields.isSelf;
    // `isSelf` is fixed as of this draw, whereas _showOverflow() looks up the blocked state afresh
    // when the menu opens.
    actions.onMore = [self, isSelf](QWidget* button) {
        if (self) {
            self->_showOverflow(button, isSelf);
        }
    };
    // A focused button would otherwise take the focus out of the card, and a screen reader
    // after it: it goes to the same control of the new card.
    auto* next = new UserProfileCardContent(fields, actions, this);
    swapShown(*_parking, _layout, _content, next);
    _content = next;
    // The new card may need another height, so the layouts above have to ask sizeHint() again.
    updateGeometry();
}

QCoro::Task<> ProfileCardLoader::_load()
{
    QPointer<ProfileCardLoader> self(this);
    // Numbers the loads so that only the latest may write its result. If a retry raises `_loads`
    // to 2 while load 1 is still waiting, load 1 sees 2 instead of 1 and drops its answer.
    const quint64 load = ++_loads;
    // False on the first load, whose state is already drawn; a retry clears the old result or
    // error and shows the loading card again.
    if (!_loading || _profile || _error) {
        _loading = true;
        _profile.reset();
        _error = nullptr;
        redraw();
    }
    try {
        UserProfile profile = co_await fetchUserProfile(_container, _userId);
        // `self` is tested first, since the members are gone if the card closed during the wait.
        if (!self || self->_loads != load) {
            co_return;
        }
        self->_profile = std::move(profile);
        self->_loading = false;
        self->redraw();
    } catch (...) {
        // The same test as on success: a late failure of an older load must not replace the state
        // of a newer one.
        if (self && self->_loads == load) {
            self->_error = std::current_exception();
            self->_loading = false;
            self->redraw();
        }
    }
}

// Chooses as deriveProfileCard() does, so the menu's texts use the name that the card shows.
QString ProfileCardLoader::shownName() const
{
    return _profile && !_profile->displayName.isEmpty() ? _profile->displayName : _displayName;
}

QCoro::Task<> ProfileCardLoader::_showOverflow(QWidget* buttonWidget, bool isSelf)
{
    QPointer<ProfileCardLoader> self(this);
    QPointer<QWidget> button(buttonWidget);
    // The button belongs to a card that any redraw replaces, so it may be gone or hidden; the menu
    // is placed by it and needs an overlay to open in.
    if (!button || !button->isVisible() || !rootOverlay(button)) {
        co_return;
    }
    BlockedUsersNotifier& blockedList = _container.read(blockedUsersProvider.ref());
    const bool blocked = !isSelf && idsOf(blockedList.lastValue()).contains(_userId);
    QPointer<BlockedUsersNotifier> blockedNow(&blockedList);
    // Copied before the wait, so the texts keep the name the menu was opened under even if a
    // reload changes it.
    const QString name = shownName();
    const QString userId = _userId;
    // The menu's parent is the loader and not the button, because a redraw while it is open
    // replaces the card that holds the button.
    auto* menu = new IconMenu(profileMoreEntries(isSelf, blocked), {&HalvoColors::surfaceRaised, 48, 16, 10}, {}, this);
    const QVariant choice = co_await IconMenu::choose(menu, this, button->mapToGlobal(QPoint(0, button->height())));
    if (!choice.isValid() || !self) {
        co_return;
    }
    co_await runUserIdOrBlockAction(choice.toString(), self.data(), blockedNow, userId, name);
}

// Nothing is redrawn here: the button goes once the pending list, which the loader watches,
// contains the user. If the card closes during the wait, the outcome is not shown, as the toast
// needs a widget.
QCoro::Task<> ProfileCardLoader::_addFriend(QString username)
{
    QPointer<ProfileCardLoader> self(this);
    try {
        co_await _container.read(pendingRequestsProvider.ref()).sendRequest(username);
        if (self) {
            showToast(self, QStringLiteral("Friend request sent to @") + username);
        }
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Could not send a friend request"));
        }
    }
}

// The last argument closes this dialog before the app goes to the conversation.
QCoro::Task<> ProfileCardLoader::_openDm() { co_await openDmWith(this, _container, _userId, true); }

} // namespace detail

} // namespace ostrim
