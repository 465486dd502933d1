/*
 * Measures and paints small labels from one look description. chipSize() and paintChip() share the
 * same paddings and leading width, so a change to one needs the same change in the other or the
 * text no longer fits. Both widgets only hold a look and hand it to these two functions; painted
 * rows can call them without any widget. Colours are resolved against the theme at paint time, so
 * a stored look stays right when the theme changes.
 */
#include "shared/widgets/chip.h"

#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QPainter>

#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

// A glyph wins over a dot when both are set, as it does in paintChip(). With the defaults a glyph
// takes 12 + 3 = 15, a dot 6 + 5 = 11, and neither takes 0.
int leadingWidth(const ChipLook& look)
{
    if (!look.glyph.isEmpty()) {
        return look.glyphSize + look.glyphGap;
    }
    return look.dot ? look.dotSize + look.dotGap : 0;
}

} // namespace

ChipLook ChipLook::tinted(Tint color, qreal opacity, const QFont& font)
{
    ChipLook look;
    look.color = color;
    look.fillOpacity = opacity;
    look.font = font;
    return look;
}

ChipLook ChipLook::filled(Tint color, Tint fill, const QFont& font)
{
    ChipLook look = tinted(color, 0, font);
    look.fill = fill;
    return look;
}

QSize chipSize(const QString& text, const ChipLook& look)
{
    const QFontMetricsF fm(look.font);
    // Rounded up so that a fraction of a pixel never cuts the text. With default paddings, a dot
    // and a text 30.2 wide: 6 + 11 + 31 + 6 = 54.
    const int width = look.padX + leadingWidth(look) + int(std::ceil(fm.horizontalAdvance(text))) + look.padX;
    return QSize(width, look.height >= 0 ? look.height : int(std::ceil(fm.height())) + 2 * look.padY);
}

void paintChip(QPainter& p, const QRectF& rect, const QString& text, const ChipLook& look, const HalvoColors& colors)
{
    const QColor color = look.color.resolve(colors);
    const qreal radius = look.radius < 0 ? rect.height() / 2 : look.radius;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An explicit fill wins over the opacity; the invalid colour stands for no fill and is tested
    // below.
    const QColor fill = look.fill              ? look.fill->resolve(colors)
                        : look.fillOpacity > 0 ? withAlphaScaled(color, look.fillOpacity)
                                               : QColor();
    if (look.outline) {
        p.setPen(QPen(look.outline->resolve(colors), 1));
        p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        // The half-pixel inset puts the 1 px line wholly inside the rect; on the edge itself half
        // of it would fall outside.
        p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else if (fill.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect, radius, radius);
    }
    if (text.isEmpty() && !look.glyph.isEmpty()) {
        // A glyph alone (an add chip) stands in the middle.
        QRectF box(0, 0, look.glyphSize, look.glyphSize);
        box.moveCenter(rect.center());
        Icons::paint(p, box, look.glyph, color);
        p.restore();
        return;
    }
    p.setFont(look.font);
    // Nothing stands before the text, so it can be centred in the whole rect.
    if (leadingWidth(look) == 0) {
        p.setPen(color);
        p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
        p.restore();
        return;
    }
    qreal x = rect.left() + look.padX;
    if (!look.glyph.isEmpty()) {
        const qreal top = rect.top() + (rect.height() - look.glyphSize) / 2;
        Icons::paint(p, QRectF(x, top, look.glyphSize, look.glyphSize), look.glyph, color);
    } else {
        // Without a glyph, a leading width above zero can only come from a dot, so the optional
        // holds a value here.
        p.setPen(Qt::NoPen);
        p.setBrush(look.dot->resolve(colors));
        p.drawEllipse(QRectF(x, rect.top() + (rect.height() - look.dotSize) / 2, look.dotSize, look.dotSize));
    }
    x += leadingWidth(look);
    p.setPen(color);
    // The text gets what is left before the right padding: in a chip 54 wide with a dot, x is 17
    // and the width 54 - 6 - 17 = 31, just what chipSize() reserved.
    p.drawText(QRectF(x, rect.top(), rect.right() - look.padX - x, rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

// ---- Chip ----

Chip::Chip(const QString& text, ChipLook look, QWidget* parent) : QWidget(parent), _text(text), _look(std::move(look))
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Chip::setText(const QString& text)
{
    if (text == _text) {
        return;
    }
    _text = text;
    setAccessibleName(text);
    // The size policy is fixed, so the layout must be told to ask for the new size hint.
    updateGeometry();
    update();
}

void Chip::setLook(ChipLook look)
{
    _look = std::move(look);
    updateGeometry();
    update();
}

QColor Chip::shownColor() const { return _look.color.resolve(HalvoColorsContext::colors(this)); }

QSize Chip::sizeHint() const { return chipSize(_text, _look); }

void Chip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintChip(p, QRectF(rect()), _text, _look, HalvoColorsContext::colors(this));
}

// ---- PressableChip ----

PressableChip::PressableChip(const QString& text, ChipLook look, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _look(std::move(look))
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PressableChip::sizeHint() const { return chipSize(text(), _look); }

void PressableChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintChip(p, QRectF(rect()), text(), _look, HalvoColorsContext::colors(this));
    // The same radius rule as in paintChip(), so the focus mark follows the chip's corners; it is
    // painted last to lie on top.
    const qreal radius = _look.radius < 0 ? height() / 2.0 : _look.radius;
    paintFocusMark(p, QRectF(rect()), radius);
}

} // namespace ostrim::detail
