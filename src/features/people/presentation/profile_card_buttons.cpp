/*
 * Paints two pressable controls by hand: a square glyph button and a wide bar with a text and a
 * glyph. Both draw from the bottom up, with the outlined box first, the content over it and the
 * focus mark last, and both take their pressed and hover tints from the state their base class
 * keeps.
 */
#include "features/people/presentation/profile_card_buttons.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/text_escaping.h"

namespace ostrim::detail {

namespace {

constexpr qreal kCorner = 6;

// The outline just inside the button's rectangle.
QRectF outline(const QWidget* w) { return QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5); }

} // namespace

OutlinedGlyphButton::OutlinedGlyphButton(const QString& glyph, const QString& label, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _glyph(glyph)
{
    setFixedSize(26, 26);
    setToolTip(plainToolTip(label));
    setAccessibleName(label);
}

void OutlinedGlyphButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    // A press takes the full pressed overlay whatever the hover level; otherwise the tint follows
    // that level.
    p.setBrush(isDown() ? c.pressedOverlay : withAlphaScaled(c.hoverOverlay, hoverLevel()));
    p.drawRoundedRect(outline(this), kCorner, kCorner);
    // Centres the 14 px glyph: (26 - 14) / 2 leaves 6 px on each side.
    Icons::paint(p, QRectF((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14), _glyph, c.textSecondary);
    paintFocusMark(p, QRectF(rect()), kCorner);
}

MessageBar::MessageBar(const std::optional<QString>& username, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent)
{
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(username ? QStringLiteral("Message @") + *username : QStringLiteral("Message"));
    // Reads back the text that is also painted, so the spoken and the drawn label agree.
    setAccessibleName(text());
}

void MessageBar::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = outline(this);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.background);
    p.drawRoundedRect(box, kCorner, kCorner);
    // The overlay needs a pass of its own, because the first one filled the box with the
    // background.
    if (hoverLevel() > 0 || isDown()) {
        p.setBrush(isDown() ? c.pressedOverlay : withAlphaScaled(c.hoverOverlay, hoverLevel()));
        p.drawRoundedRect(box, kCorner, kCorner);
    }
    const QRectF send(width() - 12 - 16, (height() - 16) / 2.0, 16, 16);
    Icons::paint(p, send, QStringLiteral("send"), c.accent);
    const QFont f = AppTypography::font(TextStyle::bodyMedium);
    p.setFont(f);
    p.setPen(c.textSecondary);
    // The text ends 8 px before the glyph. On a bar 328 px wide the glyph starts at 300, so the
    // label runs from 12 to 292 and is 280 wide; longer text is elided.
    const QRectF label(12, 0, send.left() - 8 - 12, height());
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(f).elidedText(text(), Qt::ElideRight, label.width()));
    paintFocusMark(p, QRectF(rect()), kCorner);
}

} // namespace ostrim::detail
