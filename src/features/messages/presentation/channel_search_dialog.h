#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/message.h"
#include "shared/widgets/painted_list.h"

class QLineEdit;
class QStackedWidget;

namespace ostrim::detail {

class KitButton;
class TextLabel;

// The hits of a search as painted rows: the author above two lines of the message. Up, Down,
// Home, End and the page keys move the keyboard's row, Return or Space chooses it as a click
// does; a reader meets each row as a list item named by its author and text.
class SearchResultList : public PaintedList {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;

    explicit SearchResultList(QWidget* parent = nullptr);
    void setResults(QList<Message> results);
    const QList<Message>& results() const { return _results; }

    QString rowText(int index, QAccessible::Text t) const override;
    std::optional<bool> rowSelected(int index) const override { return currentRow() == index; }

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintRow(QPainter& p, int index, const QRect& r) override;
    void rowChosen(int index) override { Q_EMIT chosen(index); }

private:
    QList<Message> _results;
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
