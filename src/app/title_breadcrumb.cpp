/*
 * Measures and paints a row of text crumbs with slashes between them. setCrumbs stores the list
 * and asks for a new layout and a repaint; sizeHint then reports the full text width up to the
 * cap, and paintEvent splits the width actually granted through crumbWidths. Measuring and
 * painting use the same crumbFont, so the computed widths fit the drawn text.
 */
#include "app/title_breadcrumb.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>

#include "app/title_bar_metrics.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

constexpr int kCrumbGap = 6;

QFont crumbFont() { return titleBarFont(12, QFont::Medium); }

} // namespace

Breadcrumb::Breadcrumb(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(kTitleBarHeight);
}

void Breadcrumb::setCrumbs(const QStringList& crumbs)
{
    // The title bar calls this on every refresh, often with the same crumbs; returning here spares
    // a layout pass and a repaint.
    if (crumbs == _crumbs) {
        return;
    }
    _crumbs = crumbs;
    setAccessibleName(crumbs.join(QStringLiteral(" / ")));
    updateGeometry();
    update();
}

QList<int> Breadcrumb::naturalWidths() const
{
    const QFontMetricsF fm(crumbFont());
    QList<int> widths;
    for (const QString& crumb : _crumbs) {
        // Rounded up, because a crumb measuring 41.2 px would be cut with an ellipsis in a 41 px
        // box.
        widths << int(std::ceil(fm.horizontalAdvance(crumb)));
    }
    return widths;
}

int Breadcrumb::separatorWidth() const
{
    return kCrumbGap + int(std::ceil(QFontMetricsF(crumbFont()).horizontalAdvance(QStringLiteral("/")))) + kCrumbGap;
}

QList<int> Breadcrumb::crumbWidths(int available) const
{
    QList<int> widths = naturalWidths();
    const int separators = int(std::max<qsizetype>(0, widths.size() - 1)) * separatorWidth();
    int room = std::max(0, available - separators);
    // The shorter crumbs keep their width; the longer ones share what is left equally.
    QList<int> order(widths.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&widths](int a, int b) { return widths[a] < widths[b]; });
    int left = int(widths.size());
    // Shortest first, so what a short crumb leaves unused goes to the longer ones. With widths 50,
    // 200 and 300 and 320 px of room, the shares are 106, 135 and 135, giving 50, 135 and 135.
    for (int i : order) {
        const int share = left > 0 ? room / left : 0;
        widths[i] = std::min(widths[i], share);
        room -= widths[i];
        --left;
    }
    return widths;
}

QSize Breadcrumb::sizeHint() const
{
    const QList<int> widths = naturalWidths();
    int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (widths.size() > 1) {
        total += int(widths.size() - 1) * separatorWidth();
    }
    return QSize(std::min(total, maxWidth), kTitleBarHeight);
}

// A minimum width of zero lets the layout squeeze the crumbs when the row runs short.
QSize Breadcrumb::minimumSizeHint() const { return QSize(0, kTitleBarHeight); }

void Breadcrumb::paintEvent(QPaintEvent*)
{
    if (_crumbs.isEmpty()) {
        return;
    }
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    const QFont font = crumbFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    const QList<int> widths = crumbWidths(std::min(width(), maxWidth));
    int x = 0;
    for (int i = 0; i < _crumbs.size(); ++i) {
        if (i > 0) {
            p.setPen(c.textMuted);
            p.drawText(QRect(x + kCrumbGap, 0, separatorWidth() - 2 * kCrumbGap, height()), Qt::AlignCenter,
                       QStringLiteral("/"));
            x += separatorWidth();
        }
        // The last crumb, the innermost place, stands out from the ones leading to it.
        p.setPen(i == _crumbs.size() - 1 ? c.textPrimary : c.textSecondary);
        p.drawText(QRect(x, 0, widths[i], height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(_crumbs[i], Qt::ElideRight, widths[i]));
        x += widths[i];
    }
}

} // namespace ostrim::detail
