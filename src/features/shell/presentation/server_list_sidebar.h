#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/state/container.h"

class QScrollArea;
class QVBoxLayout;

namespace ostrim {

class NotificationBell;
class RouterLink;
class UserAvatar;

namespace detail {
class ServerIcon;
}

// The rail at the left edge of the shell: the direct-message home, one tile per server in
// the list's order, the add-server button, the notification bell and the own avatar (which
// opens the settings page). It only reports a choice; the shell selects and routes.
class ServerListSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 56;

    ServerListSidebar(state::Container& container, std::optional<QString> selectedServerId,
                      std::function<void(std::optional<QString>)> onSelect, QWidget* parent = nullptr);

    std::optional<QString> selectedServerId() const { return _selected; }
    void setSelectedServerId(std::optional<QString> id);

    detail::ServerIcon* directMessagesButton() const { return _dmButton; }
    detail::ServerIcon* addButton() const { return _addButton; }
    // The server tiles, top to bottom.
    QList<detail::ServerIcon*> serverIcons() const;
    NotificationBell* bell() const { return _bell; }
    UserAvatar* avatar() const { return _avatar; }
    // The control around the avatar that takes the focus and opens the settings.
    QWidget* avatarButton() const { return _avatarButton; }

    // Opens the add-server dialog over the window.
    void _showCreateServerDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshServers();
    void refreshUnread();
    void refreshUser();
    void openOwnSettings();

    state::Container& _container;
    std::optional<QString> _selected;
    std::function<void(std::optional<QString>)> _onSelect;
    RouterLink* _link;
    detail::ServerIcon* _dmButton;
    detail::ServerIcon* _addButton;
    NotificationBell* _bell;
    UserAvatar* _avatar;
    QWidget* _avatarButton;
    QScrollArea* _scroll;
    QVBoxLayout* _list;
    QHash<QString, QPointer<detail::ServerIcon>> _tiles;
    QStringList _order;
    state::Watch _serversWatch;
    state::Watch _unreadWatch;
    state::Watch _mutedWatch;
    state::Watch _userWatch;
};

} // namespace ostrim
