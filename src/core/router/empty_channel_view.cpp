#include "core/router/empty_channel_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"

namespace ostrim {

EmptyChannelView::EmptyChannelView(QWidget* parent) : QWidget(parent) {}

void EmptyChannelView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void EmptyChannelView::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), c.background);

    const QString title = QStringLiteral("Pick a channel");
    const QString hint = QStringLiteral("Or hit Ctrl+K to jump straight to one.");
    const QFont titleFont = AppTypography::font(TextStyle::titleSmall);
    const QFont hintFont = AppTypography::font(TextStyle::bodySmall);
    const int titleH = AppTypography::lineHeight(TextStyle::titleSmall);
    const int hintH = AppTypography::lineHeight(TextStyle::bodySmall);
    const int iconSize = 24;
    const int total = iconSize + 12 + titleH + 4 + hintH;
    int y = (height() - total) / 2;

    // The outline colour of the theme is the border slot.
    Icons::paint(p, QRectF((width() - iconSize) / 2.0, y, iconSize, iconSize), QStringLiteral("chat_bubble_outline"),
                 c.border);
    y += iconSize + 12;
    p.setFont(titleFont);
    p.setPen(AppTypography::color(TextStyle::titleSmall, c));
    p.drawText(QRect(0, y, width(), titleH), Qt::AlignHCenter | Qt::AlignVCenter, title);
    y += titleH + 4;
    p.setFont(hintFont);
    // A colour of text, quieter than the title: the outline colour barely reads on the light
    // theme, and the muted one not enough for a line to read.
    p.setPen(c.textSecondary);
    p.drawText(QRect(0, y, width(), hintH), Qt::AlignHCenter | Qt::AlignVCenter, hint);
}

} // namespace ostrim
