#include "shared/widgets/lazy_list.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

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
    // Widgets of keys that are gone go now; the others stay and take their new data. Only
    // the few built keys are looked for: the keys of a long list are never hashed whole.
    // A change moves a built item by a few places at most (a member going online moves the
    // rows below by one): each built key is looked for there first, and only the keys not
    // found there are looked for in the whole list.
    QList<QString> lost;
    for (auto it = _built.begin(); it != _built.end(); ++it) {
        const int was = it->index;
        it->index = -1;
        for (int d : {0, 1, -1, 2, -2}) {
            if (const int i = was + d; i >= 0 && i < count() && _items.keys.at(i) == it.key()) {
                it->index = i;
                break;
            }
        }
        if (it->index < 0) {
            lost.append(it.key());
        }
    }
    if (!lost.isEmpty() && lost.size() <= 8) {
        for (int i = 0; i < count(); ++i) {
            for (const QString& key : std::as_const(lost)) {
                if (_items.keys.at(i) == key) {
                    if (Slot& slot = _built[key]; slot.index < 0) {
                        slot.index = i;
                    }
                }
            }
        }
    } else if (!lost.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            if (auto found = _built.find(_items.keys.at(i)); found != _built.end() && found->index < 0) {
                found->index = i;
            }
        }
    }
    for (auto it = _built.begin(); it != _built.end();) {
        if (it->index < 0 || !it->widget) {
            delete it->widget.data();
            it = _built.erase(it);
            continue;
        }
        if (_items.update) {
            _items.update(it->widget.data(), it->index);
        }
        ++it;
    }
    // Heights remembered for keys long gone would only grow.
    if (_knownHeights.size() > 2 * count() + 1024) {
        _knownHeights.clear();
    }
    _heightsStale = true;
    relayout();
}

void LazyList::moveItem(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count()) {
        return;
    }
    _items.keys.move(from, to);
    if (_rows.count() == count()) {
        _rows.move(from, to);
    }
    for (auto it = _built.begin(); it != _built.end(); ++it) {
        int& i = it->index;
        if (i == from) {
            i = to;
        } else if (from < to && i > from && i <= to) {
            --i;
        } else if (to < from && i >= to && i < from) {
            ++i;
        }
    }
    relayout();
}

void LazyList::updateBuilt()
{
    if (!_items.update) {
        return;
    }
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        if (it->widget) {
            _items.update(it->widget.data(), it->index);
        }
    }
}

void LazyList::setPadding(int top, int bottom)
{
    _padTop = top;
    _padBottom = bottom;
    _rows.setStart(top);
    relayout();
}

void LazyList::setSpacing(int spacing)
{
    _spacing = std::max(0, spacing);
    _heightsStale = true;
    relayout();
}

void LazyList::setOverscan(int build, int keep)
{
    _buildMargin = build;
    _keepMargin = std::max(build, keep);
    relayout();
}

QWidget* LazyList::widgetAt(int index) const
{
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    const auto it = _built.constFind(_items.keys.at(index));
    return it != _built.cend() && it->index == index ? it->widget.data() : nullptr;
}

int LazyList::itemTop(int index) const { return index >= 0 && index < _rows.count() ? _rows.top(index) : 0; }

int LazyList::indexOf(const QWidget* widget) const
{
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        if (widget && it->widget.data() == widget) {
            return it->index;
        }
    }
    return -1;
}

void LazyList::ensureVisible(int index)
{
    if (index < 0 || index >= count()) {
        return;
    }
    relayout();
    QScrollBar* bar = verticalScrollBar();
    const int top = _rows.top(index);
    const int bottom = top + _rows.height(index) - _spacing;
    const int view = viewport()->height();
    if (top < bar->value() || bottom - top > view) {
        bar->setValue(top);
    } else if (bottom > bar->value() + view) {
        bar->setValue(bottom - view);
    }
    // A value the bar already had scrolls nothing, and the item may still be unbuilt.
    relayout();
}

int LazyList::measured(const QWidget* w) const
{
    const int width = viewport()->width();
    const int hint = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    // A widget without a layout has no hint; its fixed height stands for it.
    return std::max(hint, w->minimumHeight()) + _spacing;
}

void LazyList::measureAll()
{
    // Once per new set of items or width: every height is an estimate, or what an earlier
    // widget of the same key measured; the built widgets are measured again below.
    _rows.reset(count(), _padTop);
    const bool remembered = !_knownHeights.isEmpty();
    for (int i = 0; i < count(); ++i) {
        const int h = remembered ? _knownHeights.value(_items.keys.at(i), -1) : -1;
        _rows.setHeight(i, h >= 0 ? h : (_items.estimate ? _items.estimate(i) : 0) + _spacing);
    }
    _heightsStale = false;
}

void LazyList::remeasure(int index, const QWidget* w) { _rows.setHeight(index, measured(w)); }

void LazyList::relayout()
{
    if (_laying) {
        return;
    }
    _laying = true;
    if (_heightsStale || _rows.count() != count() || _measuredWidth != viewport()->width()) {
        _measuredWidth = viewport()->width();
        measureAll();
    }
    const int width = viewport()->width();
    const int visible = viewport()->height();
    // A built item may have changed its size (a section collapsed, occupants arrived).
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        if (it->widget) {
            remeasure(it->index, it->widget.data());
        }
    }
    // Building an item can change the heights above the ones still to build; a few passes
    // settle the layout. A pass looks only at the items near the visible part and at the
    // widgets already built, so a scroll step costs what is on screen, not the list.
    for (int pass = 0; pass < 4; ++pass) {
        const int total = _rows.end() + _padBottom;
        verticalScrollBar()->setPageStep(visible);
        verticalScrollBar()->setRange(0, std::max(0, total - visible));
        const int top = verticalScrollBar()->value();
        // The item the keyboard is on stays built wherever the list scrolls: the keys go on
        // from it, and the focus is not dropped with its widget.
        const QWidget* focused = QApplication::focusWidget();
        for (auto it = _built.begin(); it != _built.end();) {
            const int i = it->index;
            const bool near =
                _rows.top(i) + _rows.height(i) >= top - _keepMargin && _rows.top(i) <= top + visible + _keepMargin;
            const bool holdsFocus = it->widget && focused && (focused == it->widget || it->widget->isAncestorOf(focused));
            const bool kept = it->widget && (near || holdsFocus);
            if (kept) {
                ++it;
                continue;
            }
            // Only a height the estimate does not give is remembered: a list whose estimate
            // is right remembers nothing, and a new set of its items looks up no key.
            if (it->widget && _items.estimate && _items.estimate(i) + _spacing == _rows.height(i)) {
                _knownHeights.remove(it.key());
            } else if (it->widget) {
                _knownHeights.insert(it.key(), _rows.height(i));
            }
            delete it->widget.data();
            it = _built.erase(it);
        }
        bool built = false;
        if (_items.build) {
            for (int i = _rows.rowAt(top - _buildMargin); i < count() && _rows.top(i) <= top + visible + _buildMargin; ++i) {
                if (_rows.top(i) + _rows.height(i) < top - _buildMargin) {
                    continue;
                }
                const QString& key = _items.keys.at(i);
                if (const auto known = _built.constFind(key); known != _built.cend()) {
                    continue; // built, or a later repeat of a built key
                }
                QWidget* made = _items.build(i);
                made->setParent(viewport());
                made->show();
                _built.insert(key, Slot{made, i});
                remeasure(i, made);
                built = true;
            }
        }
        if (!built) {
            break;
        }
    }
    verticalScrollBar()->setRange(0, std::max(0, _rows.end() + _padBottom - visible));
    const int top = verticalScrollBar()->value();
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        if (QWidget* w = it->widget.data()) {
            w->setGeometry(0, _rows.top(it->index) - top, width, _rows.height(it->index) - _spacing);
        }
    }
    _laying = false;
}

void LazyList::scheduleRelayout()
{
    if (_relayoutQueued) {
        return;
    }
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

void LazyList::scrollContentsBy(int, int) { relayout(); }

QSize LazyList::sizeHint() const { return QSize(240, 400); }

} // namespace ostrim
