#pragma once

#include <QPointer>
#include <QWidget>

#include "core/state/container.h"
#include "features/direct_messages/dm_info.h"

namespace ostrim {

class RouterLink;
class UserAvatar;

namespace detail {

class Tween;

// The Friends entry at the top of the direct-message pane; active on "/friends".
class FriendsNavRow : public QWidget {
    Q_OBJECT
public:
    FriendsNavRow(RouterLink* link, QWidget* parent = nullptr);
    bool isActive() const { return _active; }
    void refresh();
    // What a click does: the friends page.
    void open();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<RouterLink> _link;
    bool _active = false;
};

// One conversation of the direct-message pane: the other person's avatar with their live
// presence, the conversation's name and its unread count; active on its own location.
class DmTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;

    DmTile(state::Container& container, RouterLink* link, DmInfo dm, QWidget* parent = nullptr);
    const DmInfo& dm() const { return _dm; }
    void setDm(const DmInfo& dm);
    bool isActive() const { return _active; }
    // The count the badge shows: none while the conversation is open.
    int unreadCount() const { return _active ? 0 : _unread; }
    UserAvatar* avatar() const { return _avatar; }
    void refresh();
    // What a click does: clears the shown unread count and opens the conversation.
    void open();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshCounterpart();
    void placeAvatar();

    state::Container& _container;
    QPointer<RouterLink> _link;
    DmInfo _dm;
    std::optional<QString> _ownId;
    QString _avatarSeed;
    UserAvatar* _avatar = nullptr;
    int _unread = 0;
    bool _active = false;
    bool _hovered = false;
    Tween* _background;
    state::Watch _ownIdWatch;
    state::Watch _presenceWatch;
    state::Watch _unreadWatch;
};

} // namespace detail
} // namespace ostrim
