#pragma once

#include <memory>

#include <QPoint>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/servers/member_records.h"

namespace ostrim {

class UserAvatar;

namespace detail {

class Tween;

// One member of the members pane: avatar with presence, shown name, and the game the member
// plays (it follows only that member's entry of the game map). A right click opens the
// user menu with this server's moderation commands.
class MemberTile : public QWidget {
    Q_OBJECT
public:
    MemberTile(state::Container& container, ServerMemberInfo member, QString serverId, QWidget* parent = nullptr);

    const ServerMemberInfo& member() const { return _member; }
    void setMember(ServerMemberInfo member);
    // The game line's game, empty while the member plays nothing.
    QString game() const { return _game; }
    bool isHovered() const { return _hovered; }
    UserAvatar* avatar() const { return _avatar; }

    void _showContextMenu(QPoint globalPos);
    QCoro::Task<> _showRolePicker();
    QCoro::Task<> _showKickConfirm();
    QCoro::Task<> _showBanConfirm();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void followGame();

    state::Container& _container;
    ServerMemberInfo _member;
    QString _serverId;
    QString _game;
    bool _hovered = false;
    Tween* _hover;
    UserAvatar* _avatar;
    state::Watch _gameWatch;
};

} // namespace detail

} // namespace ostrim
