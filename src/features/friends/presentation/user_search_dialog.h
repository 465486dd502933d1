#pragma once

#include <chrono>

#include <QList>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/friends/search_result.h"

class QStackedWidget;
class QTimer;

namespace ostrim {

class LazyList;

namespace detail {
class KitButton;
class SearchField;
class TextLabel;
class SearchResultTile;
} // namespace detail

// "Find Users": searches the backend's users by name as the user types (after a pause) and
// sends a friend request to, or opens the conversation with, any hit. An answer is shown
// only while its search is the latest one; closing the dialog drops whatever is still on
// its way.
class UserSearchDialog : public QWidget {
    Q_OBJECT
public:
    explicit UserSearchDialog(state::Container& container,
                              std::chrono::milliseconds debounce = std::chrono::milliseconds(300),
                              QWidget* parent = nullptr);

    detail::SearchField* searchField() const { return _field; }
    const QList<SearchResult>& results() const { return _results; }
    bool isLoading() const { return _loading; }
    QString errorText() const { return _error; }
    bool isBusy(const QString& key) const { return _busy.contains(key); }
    // The line shown in place of hits ("Type a username to search", "No users found").
    QString placeholderText() const;
    QList<detail::SearchResultTile*> builtTiles() const;

    QSize sizeHint() const override { return QSize(480, 520); }

    void _onSearchChanged(const QString& text);
    QCoro::Task<> _search(QString query);
    QCoro::Task<> _addFriend(SearchResult result);
    QCoro::Task<> _openDm(SearchResult result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    state::Container& _container;
    detail::SearchField* _field;
    detail::TextLabel* _errorLine;
    QStackedWidget* _area;
    detail::TextLabel* _placeholder;
    LazyList* _list;
    QTimer* _debounce;
    QList<SearchResult> _results;
    bool _loading = false;
    QString _error;
    QSet<QString> _busy;
    // Every search and every clearing of the field takes the next number; an answer counts
    // only while its number is the last one taken.
    quint64 _searchSerial = 0;
};

// Opens the dialog over the window of `context`; a click outside closes it.
void showUserSearchDialog(QWidget* context, state::Container& container);

namespace detail {

// One hit: the person, how they relate to the signed-in user, and the two actions.
class SearchResultTile : public QWidget {
    Q_OBJECT
public:
    SearchResultTile(SearchResult result, bool busy, std::function<void()> onAdd, std::function<void()> onMessage,
                     QWidget* parent = nullptr);
    const SearchResult& result() const { return _result; }
    bool isBusy() const { return _busy; }
    void set(SearchResult result, bool busy);
    // The action buttons shown now (by tooltip), and what stands for the relation.
    QWidget* actionButton(const QString& toolTip) const;
    QString relationText() const;

private:
    void rebuild();

    SearchResult _result;
    bool _busy;
    std::function<void()> _onAdd;
    std::function<void()> _onMessage;
    QWidget* _avatarHolder = nullptr;
    QWidget* _trailing = nullptr;
    QWidget* _names = nullptr;
};

} // namespace detail

} // namespace ostrim
