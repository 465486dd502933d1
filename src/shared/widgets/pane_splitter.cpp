/*
 * Turns pointer and keyboard input on a thin line into clamped widths for its owner, and keeps a
 * wider handle over the line as a sibling in the same parent. Each new width is reckoned from the
 * value the owner last set, so the pane moves only as the owner answers the callback. Changes of
 * parent, geometry or visibility put the handle back in place, and a filter on the parent restacks
 * it after a child is added.
 */
#include "shared/widgets/pane_splitter.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>

#include <algorithm>

#include "shared/widgets/splitter_handle.h"

namespace ostrim {

namespace {

// Looks into nested layouts too; a spacer item has neither widget nor layout, and the null check
// ends the search there.
bool managedBy(const QLayout* layout, const QWidget* w)
{
    if (!layout) {
        return false;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || managedBy(item->layout(), w)) {
            return true;
        }
    }
    return false;
}

} // namespace

PaneSplitter::PaneSplitter(double value, double min, double max, std::function<void(double)> onChanged,
                           std::function<void()> onChangeEnd, bool growsRight, std::function<void()> onReset,
                           QWidget* parent)
    : QWidget(parent), _value(value), _min(min), _max(max), _onChanged(std::move(onChanged)),
      _onChangeEnd(std::move(onChangeEnd)), _growsRight(growsRight), _onReset(std::move(onReset))
{
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    attachHandle();
}

// The handle is a child of the splitter's parent, so Qt does not delete it along with the
// splitter. If the parent deleted it first, the QPointer is null and the delete does nothing.
PaneSplitter::~PaneSplitter() { delete _handle.data(); }

QWidget* PaneSplitter::hitArea() const { return _handle.data(); }

QSize PaneSplitter::sizeHint() const { return QSize(1, 0); }

void PaneSplitter::setHovering(bool hovering)
{
    if (hovering == _hovering) {
        return;
    }
    _hovering = hovering;
    if (_handle) {
        _handle->highlight(_hovering || _dragging);
    }
}

void PaneSplitter::dragStarted()
{
    _dragging = true;
    if (_handle) {
        _handle->highlight(true);
    }
}

void PaneSplitter::dragUpdated(qreal dx)
{
    // A pane on the right of the line grows as the line moves left. With value 240, range 180 to
    // 400 and _growsRight false, a dx of 16 gives 224, and a dx of 100 gives 180.
    const double amount = _growsRight ? dx : -dx;
    // std::clamp needs its bounds in order; if the maximum is below the minimum, the minimum wins.
    const double width = std::clamp(_value + amount, _min, std::max(_min, _max));
    if (_onChanged) {
        _onChanged(width);
    }
}

namespace {
// How far one arrow press moves the line.
constexpr double kKeyStep = 16;
} // namespace

void PaneSplitter::stepBy(bool towardsRight)
{
    dragUpdated(towardsRight ? kKeyStep : -kKeyStep);
    if (_onChangeEnd) {
        _onChangeEnd();
    }
}

void PaneSplitter::requestWidth(double width)
{
    if (_onChanged) {
        _onChanged(std::clamp(width, _min, std::max(_min, _max)));
    }
    if (_onChangeEnd) {
        _onChangeEnd();
    }
}

void PaneSplitter::dragEnded()
{
    _dragging = false;
    if (_handle) {
        _handle->highlight(_hovering);
    }
    if (_onChangeEnd) {
        _onChangeEnd();
    }
}

// Unlike dragEnded, does not call _onChangeEnd, so the owner is not told that the last width is
// final.
void PaneSplitter::dragCancelled()
{
    _dragging = false;
    if (_handle) {
        _handle->highlight(_hovering);
    }
}

void PaneSplitter::doubleClicked()
{
    if (_onReset) {
        _onReset();
    }
}

void PaneSplitter::attachHandle()
{
    QWidget* row = parentWidget();
    if (_watchedParent && _watchedParent != row) {
        _watchedParent->removeEventFilter(this);
    }
    _watchedParent = row;
    if (!row) {
        delete _handle.data();
        return;
    }
    row->installEventFilter(this);
    if (!_handle) {
        _handle = new detail::SplitterHandle(this);
    }
    // A change of parent hides a widget, so placeHandle has to follow and show it again.
    _handle->setParent(row);
    placeHandle();
    raiseHandle();
}

void PaneSplitter::placeHandle()
{
    if (!_handle) {
        return;
    }
    const QRect g = geometry();
    _handle->setGeometry(g.x() - detail::SplitterHandle::kLineOffset, g.y(), detail::SplitterHandle::kWidth,
                         g.height());
    // isVisibleTo ignores whether the window is shown yet, so a handle placed before the first
    // show is not left hidden.
    _handle->setVisible(isVisibleTo(parentWidget()));
}

void PaneSplitter::raiseHandle()
{
    if (!_handle || !parentWidget()) {
        return;
    }
    // Above the panes of the row, below whatever floats over the row (dialog areas,
    // overlays): those are the children its layout does not place.
    _handle->raise();
    const QLayout* layout = parentWidget()->layout();
    for (QObject* o : parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w != _handle && !w->isWindow() && layout && !managedBy(layout, w)) {
            w->raise();
        }
    }
}

bool PaneSplitter::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        attachHandle();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        placeHandle();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool PaneSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && !_raiseQueued) {
        // A pane added later must not cover the hit area.
        _raiseQueued = true;
        // ChildAdded arrives while the child may still be under construction and outside the
        // layout, so the restacking waits for the event loop; the flag folds several additions
        // into one pass.
        QTimer::singleShot(0, this, [this] {
            _raiseQueued = false;
            raiseHandle();
        });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrim
