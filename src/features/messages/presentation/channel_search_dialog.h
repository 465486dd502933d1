#pragma once

#include <memory>
#include <optional>

#include <QAbstractScrollArea>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/message.h"

class QAccessibleInterface;
class QLineEdit;
class QStackedWidget;

namespace ostrim::detail {

class KitButton;
class TextLabel;

class KeyboardFocus;
class PaintedItems;

// The hits of a search as painted rows: the author above two lines of the message. One stop
// of the Tab chain: Up, Down, Home, End and the page keys move the keyboard's row, Return or
// Space chooses it as a click does; a reader meets each row as a list item named by its
// author and text.
class SearchResultList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;

    explicit SearchResultList(QWidget* parent = nullptr);
    ~SearchResultList() override;
    void setResults(QList<Message> results);
    const QList<Message>& results() const { return _results; }
    QRect rowRect(int index) const;
    int currentRow() const { return _current; }
    bool showsFocusRing() const;

    int rowCount() const { return int(_results.size()); }
    QAccessibleInterface* rowItem(int index) const;
    QAccessibleInterface* currentRowItem() const;
    void choose(int index);

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int indexAt(QPoint pos) const;
    void moveCurrent(int index);
    QList<Message> _results;
    int _hovered = -1;
    int _current = 0;
    KeyboardFocus* _focus;
    std::unique_ptr<PaintedItems> _items;
};

// The body of the search dialog: the query row and the result area.
class ChannelSearch : public QWidget {
    Q_OBJECT
public:
    ChannelSearch(state::Container& container, QString channelId, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    KitButton* searchButton() const { return _button; }
    SearchResultList* resultList() const { return _list; }
    bool isSearching() const { return _searching; }
    // None before the first search that succeeded.
    const std::optional<QList<Message>>& results() const { return _results; }
    // What the result area shows: "searching", "prompt", "none" or "results".
    QString areaState() const;

    QCoro::Task<> search();

Q_SIGNALS:
    void resultChosen();

private:
    void refresh();

    state::Container& _container;
    QString _channelId;
    QLineEdit* _field;
    KitButton* _button;
    QStackedWidget* _area;
    QWidget* _spinnerPage;
    TextLabel* _message;
    SearchResultList* _list;
    std::optional<QList<Message>> _results;
    bool _searching = false;
};

} // namespace ostrim::detail
