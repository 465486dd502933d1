#pragma once

#include <QPointer>
#include <QWidget>

#include "features/direct_messages/dm_info.h"

namespace ostrim {

class RouterLink;

namespace detail {

class Tween;

// The Friends entry at the top of the direct-message pane; active on "/friends".
class FriendsNavRow : public QWidget {
    Q_OBJECT
public:
    FriendsNavRow(RouterLink* link, QWidget* parent = nullptr);
    bool isActive() const { return _active; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<RouterLink> _link;
    bool _active = false;
};

// One conversation of the direct-message pane; active on its own location.
class DmTile : public QWidget {
    Q_OBJECT
public:
    DmTile(RouterLink* link, DmInfo dm, QWidget* parent = nullptr);
    const DmInfo& dm() const { return _dm; }
    void setDm(const DmInfo& dm);
    bool isActive() const { return _active; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<RouterLink> _link;
    DmInfo _dm;
    bool _active = false;
    bool _hovered = false;
    Tween* _background;
};

} // namespace detail
} // namespace ostrim
