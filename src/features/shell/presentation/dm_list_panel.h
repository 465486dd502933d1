#pragma once

#include <QWidget>

#include "core/state/container.h"

namespace ostrim {

class LazyList;
class LazyListPane;
class RouterLink;

namespace detail {
class DmTile;
class FriendsNavRow;
class KitButton;
} // namespace detail

// The channel pane of the direct-message home: a button for a new conversation, the
// Friends entry and the signed-in user's conversations (built only for the rows in or near
// view).
class DmListPanel : public QWidget {
    Q_OBJECT
public:
    explicit DmListPanel(state::Container& container, QWidget* parent = nullptr);

    detail::FriendsNavRow* friendsRow() const { return _friends; }
    LazyList* list() const { return _list; }
    QWidget* shownArea() const;
    // The empty list's "New Message"; the header's button is named "newDmButton".
    detail::KitButton* newMessageButton() const { return _newMessage; }
    QList<detail::DmTile*> builtTiles() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    RouterLink* _link;
    detail::FriendsNavRow* _friends;
    LazyListPane* _area;
    QWidget* _empty;
    detail::KitButton* _newMessage;
    LazyList* _list;
    state::Watch _watch;
};

} // namespace ostrim
