#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "shared/widgets/row_stack.h"

namespace ostrim {

// A vertically scrolling list that holds the widget of an item only while the item lies in
// or near the visible part (the channel pane's categories, the direct-message list): items
// far away have no widget, so nothing they would watch or load runs for them. Items are
// keyed; a new set of items keeps the widgets of keys it still has and hands them the new
// data instead of building them again.
class LazyList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Items {
        QStringList keys;
        std::function<QWidget*(int index)> build;
        // Gives a kept widget its item's new data.
        std::function<void(QWidget* widget, int index)> update;
        // The height an item is taken to have until its widget has been built once.
        std::function<int(int index)> estimate;
    };

    explicit LazyList(QWidget* parent = nullptr);

    void setItems(Items items);
    // The item at `from` moves to `to` (its index once moved), with the widget it has; the
    // caller's `build`, `update` and `estimate` read the moved order from now on. Costs the
    // built widgets and a shift of the places between, never a walk of every item's data.
    void moveItem(int from, int to);
    // Hands every built widget its item's data again (a title that counts the items changed).
    void updateBuilt();
    // Room above the first and below the last item.
    void setPadding(int top, int bottom);
    // Room below every item (the estimate does not count it).
    void setSpacing(int spacing);
    // How far beyond the visible part items are built, and how much further out a built
    // item is kept before it is destroyed.
    void setOverscan(int build, int keep);

    int count() const { return int(_items.keys.size()); }
    // The item's widget while it is built, else nullptr.
    QWidget* widgetAt(int index) const;
    int builtCount() const { return int(_built.size()); }
    // Where the item starts in the scrolled content.
    int itemTop(int index) const;
    // The index of a built item's widget, -1 for any other widget.
    int indexOf(const QWidget* widget) const;
    // Scrolls as little as shows the item whole (its top, when taller than the view) and
    // builds it: widgetAt(index) is its widget once this returns.
    void ensureVisible(int index);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Slot {
        QPointer<QWidget> widget;
        int index = -1; // where the item stands in the current set
    };

    int measured(const QWidget* w) const;
    void measureAll();
    void remeasure(int index, const QWidget* w);
    void relayout();
    void scheduleRelayout();

    Items _items;
    // Only the items near the visible part have a slot: what a scroll step walks.
    QHash<QString, Slot> _built;
    QHash<QString, int> _knownHeights;
    // Every item's height and top.
    RowStack _rows;
    int _measuredWidth = -1;
    bool _heightsStale = true;
    int _padTop = 0;
    int _padBottom = 0;
    int _spacing = 0;
    int _buildMargin = 200;
    int _keepMargin = 600;
    bool _laying = false;
    bool _relayoutQueued = false;
};

} // namespace ostrim
