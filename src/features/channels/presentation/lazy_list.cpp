/*
 * Shows a keyed list as child widgets of the viewport, but builds only those near the visible part
 * and deletes those far from it. New items, padding, margins, scrolling and resizing all lead
 * straight to relayout, which computes the tops, builds or drops widgets and then places them.
 * Size changes inside an item arrive as layout requests and are gathered into one later pass.
 * Heights of dropped widgets are remembered, so the scroll range stays steady.
 */
#include "features/channels/presentation/lazy_list.h"

#include <QEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

namespace ostrim {

LazyList::LazyList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
}

void LazyList::setItems(Items items)
{
    _items = std::move(items);
    // Widgets of keys that are gone go now; the others stay and take their new data.
    const QSet<QString> keys(_items.keys.cbegin(), _items.keys.cend());
    // An entry whose widget was already deleted elsewhere holds a null pointer and is dropped too,
    // so relayout can build it anew.
    for (auto it = _built.begin(); it != _built.end();) {
        if (!keys.contains(it.key()) || !it.value()) {
            delete it.value().data();
            _knownHeights.remove(it.key());
            it = _built.erase(it);
        } else {
            ++it;
        }
    }
    // Survivors may have moved to another index, so each gets its current one. This comes before
    // relayout because new data can change their heights.
    for (int i = 0; i < count(); ++i) {
        if (QWidget* w = widgetAt(i); w && _items.update) {
            _items.update(w, i);
        }
    }
    relayout();
}

void LazyList::setPadding(int top, int bottom)
{
    _padTop = top;
    _padBottom = bottom;
    relayout();
}

void LazyList::setOverscan(int build, int keep)
{
    _buildMargin = build;
    // Keeping less than is built would delete widgets just made: with build 200 and keep 100, the
    // keep margin becomes 200.
    _keepMargin = std::max(build, keep);
    relayout();
}

QWidget* LazyList::widgetAt(int index) const
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return _built.value(_items.keys.at(index)).data();
}

int LazyList::itemTop(int index) const { return index >= 0 && index < _tops.size() ? _tops.at(index) : 0; }

// Prefers the live widget, then the height it had when it was dropped, then the caller's estimate.
// The index must be in range.
int LazyList::heightOf(int index) const
{
    const QString& key = _items.keys.at(index);
    if (QWidget* w = _built.value(key).data()) {
        const int width = viewport()->width();
        const int hint = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
        // A widget without a layout has no hint; its fixed height stands for it.
        return std::max(hint, w->minimumHeight());
    }
    if (auto it = _knownHeights.constFind(key); it != _knownHeights.cend()) {
        return *it;
    }
    return _items.estimate ? _items.estimate(index) : 0;
}

void LazyList::relayout()
{
    // Setting the scroll range can move the scroll value and call back in through
    // scrollContentsBy; the flag stops that nested call.
    if (_laying) {
        return;
    }
    _laying = true;
    const int width = viewport()->width();
    const int visible = viewport()->height();
    // Building an item can change the heights above the ones still to build; a few passes
    // settle the layout.
    for (int pass = 0; pass < 4; ++pass) {
        _tops.clear();
        int y = _padTop;
        for (int i = 0; i < count(); ++i) {
            _tops.append(y);
            y += heightOf(i);
        }
        const int total = y + _padBottom;
        verticalScrollBar()->setPageStep(visible);
        // Content of 1000 in a viewport of 400 scrolls from 0 to 600. The bar clamps its value to
        // the new range, so the value is read only afterwards.
        verticalScrollBar()->setRange(0, std::max(0, total - visible));
        const int top = verticalScrollBar()->value();
        bool built = false;
        for (int i = 0; i < count(); ++i) {
            const int itemTop = _tops.at(i);
            const int itemBottom = itemTop + heightOf(i);
            const QString& key = _items.keys.at(i);
            QPointer<QWidget> w = _built.value(key);
            // With the viewport showing 1000 to 1400 and a build margin of 200, an item is near if
            // it touches 800 to 1600.
            const bool near = itemBottom >= top - _buildMargin && itemTop <= top + visible + _buildMargin;
            const bool kept = itemBottom >= top - _keepMargin && itemTop <= top + visible + _keepMargin;
            if (!w && near && _items.build) {
                QWidget* made = _items.build(i);
                // The builder must return a widget; the viewport takes ownership. Setting a parent
                // hides a widget, hence the show() that follows.
                made->setParent(viewport());
                made->show();
                _built.insert(key, made);
                built = true;
            } else if (w && !kept) {
                // Stored while the widget is still in _built, since heightOf would otherwise fall
                // back to an older height or the estimate.
                _knownHeights.insert(key, heightOf(i));
                _built.remove(key);
                delete w.data();
            }
        }
        // Only a new widget can replace an estimated height with a real one, so a pass that built
        // nothing leaves the tops valid.
        if (!built) {
            break;
        }
    }
    const int top = verticalScrollBar()->value();
    for (int i = 0; i < count(); ++i) {
        if (QWidget* w = widgetAt(i)) {
            w->setGeometry(0, _tops.at(i) - top, width, heightOf(i));
        }
    }
    _laying = false;
}

void LazyList::scheduleRelayout()
{
    if (_relayoutQueued) {
        return;
    }
    // Several requests within one turn of the event loop share a single relayout.
    _relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        _relayoutQueued = false;
        relayout();
    });
}

bool LazyList::eventFilter(QObject* watched, QEvent* event)
{
    // An item's size changed (a section collapsed, occupants arrived).
    if (watched == viewport() && event->type() == QEvent::LayoutRequest) {
        scheduleRelayout();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool LazyList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        scheduleRelayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LazyList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The deltas are not needed, because relayout places each built widget from the scroll bar's
// value.
void LazyList::scrollContentsBy(int, int) { relayout(); }

QSize LazyList::sizeHint() const { return QSize(240, 400); }

} // namespace ostrim
