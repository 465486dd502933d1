#pragma once

#include <QWidget>

#include "core/state/container.h"

class QStackedWidget;

namespace ostrim {

class LazyList;
class RouterLink;

namespace detail {
class DmTile;
class FriendsNavRow;
} // namespace detail

// The channel pane of the direct-message home: the Friends entry and the signed-in user's
// conversations (built only for the rows in or near view).
class DmListPanel : public QWidget {
    Q_OBJECT
public:
    explicit DmListPanel(state::Container& container, QWidget* parent = nullptr);

    detail::FriendsNavRow* friendsRow() const { return _friends; }
    LazyList* list() const { return _list; }
    QWidget* shownArea() const;
    QList<detail::DmTile*> builtTiles() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    RouterLink* _link;
    detail::FriendsNavRow* _friends;
    QStackedWidget* _area;
    QWidget* _loading;
    QWidget* _errorHolder;
    QWidget* _empty;
    LazyList* _list;
    state::Watch _watch;
};

} // namespace ostrim
