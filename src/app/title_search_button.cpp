/*
 * Paints a fixed-size search box with an icon, a hint text and two key caps. The caps are placed
 * first, from the right edge inwards, and the text gets what remains between them and the icon.
 */
#include "app/title_search_button.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QString>

#include "app/title_bar_metrics.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/key_cap.h"

namespace ostrim::detail {

SearchAffordance::SearchAffordance(QWidget* parent) : Pressable(QAccessible::PushButton, parent)
{
    setFixedSize(260, 24);
    // Ctrl+K opens the same palette from anywhere; the bar stays out of the Tab chain.
    setFocusPolicy(Qt::NoFocus);
    setProperty("ostrimPointerOnly", true);
    setAccessibleName(QStringLiteral("Search or jump to"));
}

void SearchAffordance::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(isHovered() ? c.surfaceHigh : c.surfaceRaised);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels
    // inside the widget instead of blurring it across two.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    const KeyCap::Look look = KeyCap::shortcutLook(9);
    const QSize k = KeyCap::sizeFor(QStringLiteral("K"), look);
    const QSize ctrl = KeyCap::sizeFor(QStringLiteral("Ctrl"), look);
    const int right = width() - 8;
    const QRect kRect(right - k.width(), (height() - k.height()) / 2, k.width(), k.height());
    // Placed from the left edge of the K cap, so the pair reads "Ctrl K" however wide either cap
    // turns out.
    const QRect ctrlRect(kRect.left() - KeyCap::kRowGap - ctrl.width(), (height() - ctrl.height()) / 2, ctrl.width(), ctrl.height());
    KeyCap::paint(p, kRect, QStringLiteral("K"), look, c);
    KeyCap::paint(p, ctrlRect, QStringLiteral("Ctrl"), look, c);

    Icons::paint(p, QRectF(8, (height() - 12) / 2.0, 12, 12), QStringLiteral("search"), c.textMuted);
    const QFont f = titleBarFont(11, QFont::Normal);
    p.setFont(f);
    p.setPen(c.textMuted);
    // The text starts at 26 px (8 margin, 12 icon, 6 gap) and ends 6 px before the Ctrl cap; wide
    // caps can shrink its width to zero but not below.
    const QRect text(8 + 12 + 6, 0, std::max(0, ctrlRect.left() - 6 - (8 + 12 + 6)), height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(QStringLiteral("Search or jump to"), Qt::ElideRight, text.width()));
}

} // namespace ostrim::detail
