#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/servers/member_records.h"
#include "shared/models/user_profile.h"
#include "shared/widgets/icon_menu.h"
#include "features/people/presentation/profile_card_content.h"

class QVBoxLayout;

namespace ostrim {

// Shows one user's profile card in a modal dialog over `context` and completes when it
// closes. Inside a server (`serverId`) the card adds the member's role and live status.
QCoro::Task<> showUserProfileDialog(QWidget* context, state::Container& container, QString userId,
                                    QString displayName, std::optional<QString> avatarUrl = std::nullopt,
                                    std::optional<QString> serverId = std::nullopt);

// What the card is derived from at each change.
struct ProfileCardFacts {
    QString userId;
    QString displayName;
    std::optional<QString> avatarUrl;
    // The profile once loaded; `loading` and `error` tell the other states.
    const UserProfile* profile = nullptr;
    bool loading = true;
    std::exception_ptr error;
    std::optional<QString> signedInUserId;
    // The server's member list and roles, when the card is shown inside a server.
    const QList<ServerMemberInfo>* members = nullptr;
    const RolesPayload* roles = nullptr;
    QStringList friendIds;
    QStringList pendingIds; // requests either way
    QStringList blockedIds;
};

ProfileCardFields deriveProfileCard(const ProfileCardFacts& facts);

// The entries of the card's "More" menu: "copy_id", then "block" or "unblock" on another's card.
QList<IconMenu::Entry> profileMoreEntries(bool isSelf, bool blocked);

namespace detail {

class FocusParking;

// Loads the profile, follows the session, the friends lists and (inside a server) the
// member and its role, and redraws the card from them; owns the card's actions.
class ProfileCardLoader : public QWidget {
    Q_OBJECT
public:
    ProfileCardLoader(state::Container& container, QString userId, QString displayName,
                      std::optional<QString> avatarUrl, std::optional<QString> serverId, QWidget* parent = nullptr);
    ~ProfileCardLoader() override;

    UserProfileCardContent* content() const { return _content; }
    bool isLoading() const { return _loading; }

    QCoro::Task<> _load();
    QCoro::Task<> _showOverflow(QWidget* button, bool isSelf);
    QCoro::Task<> _addFriend(QString username);
    QCoro::Task<> _openDm();

    QSize sizeHint() const override;

private:
    ProfileCardFacts facts() const;
    void scheduleRedraw();
    void redraw();
    // The name the menu's texts use.
    QString shownName() const;

    state::Container& _container;
    QString _userId;
    QString _displayName;
    std::optional<QString> _avatarUrl;
    std::optional<QString> _serverId;

    bool _loading = true;
    std::optional<UserProfile> _profile;
    std::exception_ptr _error;
    quint64 _loads = 0;

    std::vector<state::Watch> _watches;
    state::Watch _rolesWatch;
    QVBoxLayout* _layout;
    QPointer<UserProfileCardContent> _content;
    std::unique_ptr<FocusParking> _parking;
    bool _redrawQueued = false;
};

} // namespace detail

} // namespace ostrim
