#pragma once

#include <QAbstractButton>
#include <QList>
#include <QMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/friends/friend_records.h"
#include "features/friends/presentation/friends_table_model.h"
#include "shared/widgets/pressable.h"

class QStackedWidget;

namespace ostrim {

class LazyList;

namespace detail {
class EmptyState;
class KitButton;
class SearchField;
class SegmentButton;
class TableItemView;
} // namespace detail

// The friends, the requests and the blocked users under four segments with a filter, one
// row per person with its actions. Live presence wins over the status a list was loaded
// with. The segment and the filter last as long as the table.
class FriendsTable : public QWidget {
    Q_OBJECT
public:
    explicit FriendsTable(state::Container& container, QWidget* parent = nullptr);

    FriendsSegment segment() const { return _segment; }
    QString query() const { return _query; }
    void setSegment(FriendsSegment segment);
    void setQuery(const QString& query);

    QList<detail::SegmentButton*> segmentButtons() const { return _segments; }
    detail::SearchField* filterField() const { return _filter; }
    // What the body shows: the error view, the empty state or the list.
    QWidget* shownBody() const;
    detail::EmptyState* emptyState() const { return _empty; }
    LazyList* list() const { return _list; }
    QList<detail::TableItemView*> builtItems() const;

    QCoro::Task<> _message(FriendInfo person);
    QCoro::Task<> _removeFriend(FriendInfo person);
    QCoro::Task<> _accept(PendingRequest request);
    QCoro::Task<> _reject(PendingRequest request);
    QCoro::Task<> _unblock(FriendInfo person);

private:
    void redraw();
    FriendsTableInput input();
    QWidget* buildItem(const FriendsTableItem& item);

    state::Container& _container;
    FriendsSegment _segment = FriendsSegment::all;
    QString _query;
    QList<detail::SegmentButton*> _segments;
    detail::SearchField* _filter;
    QStackedWidget* _body;
    QWidget* _errorHolder;
    detail::EmptyState* _empty;
    LazyList* _list;
    std::vector<state::Watch> _watches;
};

// The page of "/friends": a header with "Add friend" over the table, at most 1100 wide.
class FriendsScreen : public QWidget {
    Q_OBJECT
public:
    explicit FriendsScreen(state::Container& container, QWidget* parent = nullptr);
    FriendsTable* table() const { return _table; }
    detail::KitButton* addFriendButton() const { return _add; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _header;
    FriendsTable* _table;
    detail::KitButton* _add;
};

namespace detail {

// One segment of the toolbar: its label and, when above 0, its count.
class SegmentButton : public Pressable {
    Q_OBJECT
public:
    SegmentButton(const QString& label, QWidget* parent = nullptr);
    void set(int count, bool selected);
    int count() const { return _count; }
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    int _count = 0;
    bool _selected = false;
};

// One line of the table's list; handed a new item, it builds its row again only when the
// item differs.
class TableItemView : public QWidget {
    Q_OBJECT
public:
    TableItemView(FriendsTableItem item, std::function<QWidget*(const FriendsTableItem&)> build, QWidget* parent = nullptr);
    const FriendsTableItem& item() const { return _item; }
    QWidget* content() const { return _content; }
    void setItem(const FriendsTableItem& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    FriendsTableItem _item;
    std::function<QWidget*(const FriendsTableItem&)> _build;
    QWidget* _content = nullptr;
};

} // namespace detail

} // namespace ostrim
