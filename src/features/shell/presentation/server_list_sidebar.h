#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/models/server.h"
#include "core/state/container.h"

namespace ostrim {

class LazyList;
class NotificationBell;
class RouterLink;
class UserAvatar;

namespace detail {
class ServerIcon;
}

// The rail at the left edge of the shell: the direct-message home, one tile per server in
// the list's order, the add-server button, the notification bell and the own avatar (which
// opens the settings page). It only reports a choice; the shell selects and routes. Only the
// tiles in and near view are built: a rail of thousands of servers costs what it shows.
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
    // The built server tiles, top to bottom.
    QList<detail::ServerIcon*> serverIcons() const;
    // Every listed server, one item each, built as it nears the view.
    LazyList* serverList() const { return _list; }
    NotificationBell* bell() const { return _bell; }
    UserAvatar* avatar() const { return _avatar; }
    // The control around the avatar that takes the focus and opens the settings.
    QWidget* avatarButton() const { return _avatarButton; }

    // Opens the add-server dialog over the window.
    void _showCreateServerDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshServers();
    void refreshUnread();
    // Which servers show the dot, and the home button's state.
    void readUnread();
    detail::ServerIcon* buildTile(const Server& server);
    void showServer(detail::ServerIcon* icon, const Server& server) const;
    // Scrolls the chosen server's tile into view once for each choice.
    void revealSelected();
    // The arrow keys, Home and End on a row of the rail, in the rail's order of every server,
    // built or not; false for another key.
    bool stepFrom(QWidget* row, int key);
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
    LazyList* _list;
    // The ids of the servers the list holds, each once, in the list's order.
    QStringList _order;
    QSet<QString> _unread;
    QSet<QString> _muted;
    std::optional<QString> _revealed;
    state::Watch _serversWatch;
    state::Watch _unreadWatch;
    state::Watch _mutedWatch;
    state::Watch _userWatch;
};

} // namespace ostrim
