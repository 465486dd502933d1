/*
 * Paints one glyph as a fixed-size button, lighter under the pointer. setGlyph() changes the
 * glyph, tool tip and accessible name together, so a button that switches its meaning is also
 * announced by the new one.
 */
#include "features/voice/presentation/overlay_glyph_button.h"

#include <QPainter>

#include "core/theme/icons.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/text_escaping.h"

namespace ostrim::detail {

OverlayGlyphButton::OverlayGlyphButton(const QString& glyph, int glyphSize, QColor color, bool boxed, const QString& tip,
                                       QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _size(glyphSize), _color(color), _boxed(boxed)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Leaves 6 pixels around a boxed glyph and 4 around a bare one: a bare glyph of 20 makes a
    // button of 28, and painting gets its inset back as (28 - 20) / 2 = 4.
    setFixedSize(glyphSize + (boxed ? 12 : 8), glyphSize + (boxed ? 12 : 8));
    setGlyph(glyph, tip);
}

void OverlayGlyphButton::setGlyph(const QString& glyph, const QString& tip)
{
    _glyph = glyph;
    setToolTip(detail::plainToolTip(tip));
    setAccessibleName(tip);
    update();
}

void OverlayGlyphButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_boxed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 138));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const qreal inset = (width() - _size) / 2.0;
    Icons::paint(p, QRectF(inset, inset, _size, _size), _glyph, underMouse() ? _color.lighter(120) : _color);
    {
        // Over a picture of any colour: white on the dark box.
        paintFocusMark(p, QRectF(rect()), 6, Qt::white);
    }
}

} // namespace ostrim::detail
