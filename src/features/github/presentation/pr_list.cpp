#include "features/github/presentation/pr_list.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kFirstLine = 18;
constexpr int kGap = 4;

QFont titleFont(bool bold)
{
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    if (bold) {
        f.setWeight(QFont::DemiBold);
    }
    return f;
}

// The first two lines of `text` wrapped at `width`, the second cut with an ellipsis when more
// follows; `cut` says whether it was.
QStringList twoLines(const QString& text, const QFont& font, qreal width, bool& cut)
{
    cut = false;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int secondStart = -1;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines.isEmpty()) {
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        } else {
            secondStart = line.textStart();
            break;
        }
    }
    layout.endLayout();
    if (secondStart >= 0) {
        const QString rest = text.mid(secondStart).trimmed();
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        cut = lines.last() != rest;
    }
    return lines;
}

QString tileName(const PullRequest& pr)
{
    return QLatin1Char('#') + QString::number(pr.number) + QLatin1Char(' ') + pr.title;
}

// The tile's last line: who, from which branch into which.
QString tileMeta(const PullRequest& pr)
{
    return pr.login + QStringLiteral(" · ") + pr.headRef + QStringLiteral(" → ") + pr.baseRef;
}

QString tileDescription(const PullRequest& pr)
{
    return pr.draft ? QStringLiteral("Draft, ") + tileMeta(pr) : tileMeta(pr);
}

// One tile: an item of the list, selected while its pull request is the one shown.
class TileAccessible : public detail::PaintedItemAccessible {
public:
    TileAccessible(PrList* list, int index) : PaintedItemAccessible(list), _index(index) {}

    bool isValid() const override { return list() && _index < list()->pulls().size(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) {
            return {};
        }
        const PullRequest& pr = list()->pulls().at(_index);
        switch (t) {
        case QAccessible::Name: return tileName(pr);
        case QAccessible::Description: return tileDescription(pr);
        default: return {};
        }
    }
    QRect rect() const override { return isValid() ? onScreen(list()->viewport(), list()->tileRect(_index)) : QRect(); }
    QAccessible::State state() const override
    {
        if (!isValid()) {
            return itemState(nullptr, {}, false);
        }
        QAccessible::State s = itemState(list()->viewport(), list()->tileRect(_index), list()->currentIndex() == _index);
        s.selectable = true;
        s.selected = list()->highlighted() == list()->pulls().at(_index).number;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid()) {
            list()->select(_index);
        }
    }

private:
    PrList* list() const { return static_cast<PrList*>(owner()); }
    int _index;
};

using ListAccessible = detail::PaintedListOf<PrList, QAccessible::List, &PrList::tileCount, &PrList::tileItem,
                                             &PrList::currentTileItem>;

} // namespace

PrList::PrList(QList<PullRequest> pulls, std::optional<qint64> highlighted, std::function<void(qint64)> onSelect,
               QWidget* parent)
    : QAbstractScrollArea(parent), _onSelect(std::move(onSelect)), _items(std::make_unique<detail::PaintedItems>())
{
    detail::installAccessibleFactory(ListAccessible::factory);
    detail::repaintOnThemeChange(viewport());
    _focus = new detail::KeyboardFocus(this, viewport());
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Pull requests"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    setPulls(std::move(pulls), highlighted);
}

PrList::~PrList() = default;

void PrList::setPulls(QList<PullRequest> pulls, std::optional<qint64> highlighted)
{
    if (pulls.size() != _pulls.size()) {
        _items->clear();
    }
    _pulls = std::move(pulls);
    _highlighted = highlighted;
    // The keyboard stays on the tile shown (after a choice or a refresh).
    _current = 0;
    for (int i = 0; i < _pulls.size(); ++i) {
        if (_pulls.at(i).number == highlighted) {
            _current = i;
        }
    }
    relayout();
    viewport()->update();
}

bool PrList::showsFocusRing() const { return _focus->shown(); }

QAccessibleInterface* PrList::tileItem(int index) const
{
    auto* self = const_cast<PrList*>(this);
    return _items->item(quint64(index), [self, index] { return new TileAccessible(self, index); });
}

QAccessibleInterface* PrList::currentTileItem() const
{
    return _current >= 0 && _current < _pulls.size() ? tileItem(_current) : nullptr;
}

void PrList::select(int index)
{
    if (index < 0 || index >= _pulls.size() || !_onSelect) {
        return;
    }
    _current = index;
    // The callback may replace this list.
    const auto onSelect = _onSelect;
    onSelect(_pulls[index].number);
}

void PrList::moveCurrent(int index)
{
    if (_pulls.isEmpty()) {
        return;
    }
    _current = std::clamp(index, 0, int(_pulls.size()) - 1);
    scrollRowIntoView(this, tileRect(_current));
    viewport()->update();
    detail::announceFocus(tileItem(_current));
}

void PrList::keyPressEvent(QKeyEvent* event)
{
    // About a page of tiles.
    const int page = _pulls.isEmpty() ? 1 : std::max(1, viewport()->height() / std::max(1, tileRect(_current).height()));
    if (!paintedListKey(event, _current, int(_pulls.size()), page, [this](int to) { moveCurrent(to); },
                        [this](int row) { select(row); })) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void PrList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    detail::announceFocusAfterEntry(this, [this] { return _current < _pulls.size() ? tileItem(_current) : nullptr; });
}

void PrList::relayout()
{
    _tiles.clear();
    const qreal width = std::max(40, viewport()->width() - 2 * kPadX);
    const int lineHeight = AppTypography::lineHeight(TextStyle::bodyMedium);
    const int metaHeight = AppTypography::lineHeight(TextStyle::bodySmall);
    int y = 0;
    for (const PullRequest& pr : _pulls) {
        Tile t;
        bool titleCut = false;
        t.title = twoLines(pr.title, titleFont(_highlighted == pr.number), width, titleCut);
        t.cut = titleCut || QFontMetricsF(AppTypography::font(TextStyle::bodySmall)).horizontalAdvance(tileMeta(pr)) > width;
        t.top = y;
        t.height = 2 * kPadY + kFirstLine + kGap + int(t.title.size()) * lineHeight + kGap + metaHeight;
        y += t.height;
        _tiles.append(t);
    }
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, y - viewport()->height()));
}

void PrList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

QRect PrList::tileRect(int index) const
{
    const Tile& t = _tiles[index];
    return QRect(0, t.top - verticalScrollBar()->value(), viewport()->width(), t.height);
}

QStringList PrList::titleLines(int index) const { return _tiles[index].title; }

bool PrList::viewportEvent(QEvent* event)
{
    // A tile cut short (its title past two lines, its branches past the width) shows whole
    // where it is pointed at.
    if (event->type() == QEvent::ToolTip) {
        const int i = tileAt(static_cast<QHelpEvent*>(event)->pos());
        const bool cut = i >= 0 && _tiles[i].cut;
        return detail::answerElidedToolTip(viewport(), event,
                                           cut ? _pulls[i].title + QLatin1Char('\n') + tileMeta(_pulls[i]) : QString(), cut);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int PrList::tileAt(QPoint pos) const
{
    for (int i = 0; i < _tiles.size(); ++i) {
        if (tileRect(i).contains(pos)) {
            return i;
        }
    }
    return -1;
}

void PrList::mouseMoveEvent(QMouseEvent* event)
{
    const int now = tileAt(event->position().toPoint());
    if (now != _hovered) {
        _hovered = now;
        viewport()->setCursor(now >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
}

void PrList::leaveEvent(QEvent* event)
{
    _hovered = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void PrList::mouseReleaseEvent(QMouseEvent* event)
{
    const int i = tileAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i >= 0 && _onSelect) {
        select(i);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void PrList::paintEvent(QPaintEvent* event)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(viewport());
    p.fillRect(event->rect(), c.surface);
    const QFont small = AppTypography::font(TextStyle::bodySmall);
    const int lineHeight = AppTypography::lineHeight(TextStyle::bodyMedium);
    const int metaHeight = AppTypography::lineHeight(TextStyle::bodySmall);
    for (int i = 0; i < _tiles.size(); ++i) {
        const QRect tile = tileRect(i);
        if (!tile.intersects(event->rect())) {
            continue;
        }
        const PullRequest& pr = _pulls[i];
        const bool highlighted = _highlighted == pr.number;
        if (highlighted) {
            p.fillRect(tile, c.pressedOverlay);
        } else if (i == _hovered) {
            p.fillRect(tile, c.hoverOverlay);
        }
        const qreal left = tile.left() + kPadX;
        const qreal width = tile.width() - 2 * kPadX;
        qreal y = tile.top() + kPadY;
        Icons::paint(p, QRectF(left, y + 1, 16, 16), pr.draft ? QStringLiteral("edit_note") : QStringLiteral("merge"),
                     pr.draft ? c.textMuted : c.success);
        p.setFont(small);
        p.setPen(c.textMuted);
        const QString number = QLatin1Char('#') + QString::number(pr.number);
        const qreal numberWidth = QFontMetricsF(small).horizontalAdvance(number);
        p.drawText(QRectF(left + 22, y, numberWidth + 1, kFirstLine), Qt::AlignVCenter | Qt::AlignLeft, number);
        if (pr.draft) {
            p.drawText(QRectF(left + 22 + numberWidth + 8, y, 60, kFirstLine), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("Draft"));
        }
        y += kFirstLine + kGap;
        p.setFont(titleFont(highlighted));
        p.setPen(c.textPrimary);
        for (const QString& line : _tiles[i].title) {
            p.drawText(QRectF(left, y, width, lineHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, line);
            y += lineHeight;
        }
        y += kGap;
        p.setFont(small);
        p.setPen(c.textMuted);
        const QString meta = tileMeta(pr);
        p.drawText(QRectF(left, y, width, metaHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(small).elidedText(meta, Qt::ElideRight, width));
        if (i == _current && _focus->shown()) {
            p.setRenderHint(QPainter::Antialiasing);
            detail::paintInnerFocusRing(p, QRectF(tile), 4, detail::focusMarkColor(c));
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

} // namespace ostrim
