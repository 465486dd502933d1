#include "features/github/presentation/pr_list.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/kit_style.h"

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

// The first two lines of `text` wrapped at `width`, the second cut with an ellipsis when more follows.
QStringList twoLines(const QString& text, const QFont& font, qreal width)
{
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
        lines << QFontMetricsF(font).elidedText(text.mid(secondStart).trimmed(), Qt::ElideRight, width);
    }
    return lines;
}

} // namespace

PrList::PrList(QList<PullRequest> pulls, std::optional<qint64> highlighted, std::function<void(qint64)> onSelect,
               QWidget* parent)
    : QAbstractScrollArea(parent), _onSelect(std::move(onSelect))
{
    detail::repaintOnThemeChange(viewport());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    setPulls(std::move(pulls), highlighted);
}

void PrList::setPulls(QList<PullRequest> pulls, std::optional<qint64> highlighted)
{
    _pulls = std::move(pulls);
    _highlighted = highlighted;
    relayout();
    viewport()->update();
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
        t.title = twoLines(pr.title, titleFont(_highlighted == pr.number), width);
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
        // The callback may replace this list.
        const auto select = _onSelect;
        select(_pulls[i].number);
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
        const QString meta = pr.login + QStringLiteral(" · ") + pr.headRef + QStringLiteral(" → ") + pr.baseRef;
        p.drawText(QRectF(left, y, width, metaHeight), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(small).elidedText(meta, Qt::ElideRight, width));
    }
}

} // namespace ostrim
