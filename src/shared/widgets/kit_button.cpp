/*
 * Draws the kit's two hand-painted buttons, one with a label and one with only a glyph, on top of
 * a shared pressable base. Each setter of the labelled button stores its value and asks for a
 * repaint, and for a new layout when the width may change. The paint pass then reads those fields,
 * picks colours from the palette of the moment and layers fill, overlay, focus mark and content in
 * that order. Being busy is kept apart from being pressable, and the two together decide whether
 * the widget is enabled.
 */
#include "shared/widgets/kit_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/text_escaping.h"

namespace ostrim::detail {

namespace {
constexpr int kHeight = 28;
constexpr qreal kSpinner = 14;
constexpr qreal kSpinnerStroke = 2;
constexpr int kSpinMs = 1000;
constexpr qreal kGlyph = 16;
constexpr qreal kGlyphGap = 6;

// Measuring and painting both take the font from here, so the width asked for in sizeHint matches
// the text drawn.
QFont labelFont() { return AppTypography::font(TextStyle::labelLarge); }

int inset(ButtonKind kind) { return kind == ButtonKind::text ? 8 : 12; }
qreal radius(ButtonKind kind) { return kind == ButtonKind::text ? 4 : 6; }

// A colour left invalid means that part is not drawn; paintEvent tests each with isValid().
struct ButtonColors {
    QColor fill;
    QColor foreground;
    QColor outline;
    QColor hover;
    QColor pressed;
};

// Overlays on a filled button are its label colour at 8% and 12% opacity, so they show on accent
// and danger alike. The other kinds return overlays even when disabled; paintEvent leaves them out
// then.
ButtonColors colorsFor(ButtonKind kind, bool enabled, const HalvoColors& c)
{
    switch (kind) {
    case ButtonKind::filled:
    case ButtonKind::danger: {
        if (!enabled) {
            return {c.surfaceHigh, c.textMuted, {}, {}, {}};
        }
        const bool danger = kind == ButtonKind::danger;
        const QColor fg = danger ? c.onDanger : c.onAccent;
        return {danger ? c.danger : c.accent, fg, {}, withAlphaScaled(fg, 0.08), withAlphaScaled(fg, 0.12)};
    }
    case ButtonKind::outlined:
        return {{}, enabled ? c.textPrimary : c.textMuted, c.border, c.hoverOverlay, c.pressedOverlay};
    case ButtonKind::text:
        return {{}, enabled ? c.accent : c.textMuted, {}, c.hoverOverlay, c.pressedOverlay};
    }
    return {};
}

} // namespace

KitButton::KitButton(const QString& label, ButtonKind kind, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _kind(kind), _spin(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(kSpinMs);
    // Loops until stopped; 360 degrees looks the same as 0, so the restart does not show.
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setLabel(label);
}

// Two forms are kept: the raw label is measured and painted, the escaped one goes to the base
// class as its text.
void KitButton::setLabel(const QString& label)
{
    _label = label;
    // Qt would read "&" as a mnemonic.
    setText(escapeMnemonic(label));
    updateGeometry();
    update();
}

// The kind sets the side inset (8 for text, 12 for the rest), so the width can change too.
void KitButton::setKind(ButtonKind kind)
{
    _kind = kind;
    updateGeometry();
    update();
}

// `_busy` must be set before refreshEnabled, which reads it.
void KitButton::setBusy(bool busy)
{
    _busy = busy;
    if (busy) {
        _spin->start();
    } else {
        _spin->stop();
    }
    refreshEnabled();
    update();
}

// Keeps `_pressable` as the standing wish: a button made unpressable while busy stays disabled
// when the work ends, and a pressable one comes back.
void KitButton::refreshEnabled()
{
    setEnabled(_pressable && !_busy);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void KitButton::setGlyph(const QString& glyph)
{
    _glyph = glyph;
    updateGeometry();
    update();
}

bool KitButton::isActive() const { return isEnabled() && !_busy; }

// A filled button with a 40 px label and a glyph asks for 40 + 16 + 6 + 2 * 12 = 86 px. The
// spinner's 14 px is the least content width, so a very short label still leaves room for it.
QSize KitButton::sizeHint() const
{
    const qreal text = QFontMetricsF(labelFont()).horizontalAdvance(_label) + (_glyph.isEmpty() ? 0 : kGlyph + kGlyphGap);
    return QSize(int(std::ceil(std::max(text, kSpinner))) + 2 * inset(_kind), kHeight);
}

QSize KitButton::minimumSizeHint() const { return sizeHint(); }

void KitButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& palette = HalvoColorsContext::colors(this);
    // A busy button keeps its colours: it is waiting, not unavailable.
    const ButtonColors c = colorsFor(_kind, isEnabled() || _busy, palette);
    const qreal r = radius(_kind);
    // Half a pixel in on each side, so the 1 px outline falls on whole pixels instead of blurring
    // over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(c.outline.isValid() ? QPen(c.outline, 1) : Qt::NoPen);
    p.setBrush(c.fill.isValid() ? QBrush(c.fill) : Qt::NoBrush);
    p.drawRoundedRect(box, r, r);
    // Pressed wins over hovered. A busy button is disabled by refreshEnabled, so it gets no
    // overlay although it keeps its colours.
    if (isEnabled()) {
        const QColor overlay = isDown() ? c.pressed : underMouse() ? c.hover : QColor();
        if (overlay.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(overlay);
            p.drawRoundedRect(box, r, r);
        }
    }
    if (c.fill.isValid()) {
        // The ring in the label's colour, a band of the fill between it and the edge: the
        // theme's ring colour would vanish on an accent fill.
        constexpr qreal kGap = 2;
        paintFocusMark(p, QRectF(rect()).adjusted(kGap, kGap, -kGap, -kGap), std::max(0.0, r - kGap), c.foreground);
    } else {
        paintFocusMark(p, QRectF(rect()), r);
    }
    if (_busy) {
        paintSpinner(p, _kind == ButtonKind::outlined || _kind == ButtonKind::text ? palette.accent : c.foreground);
        return;
    }
    p.setFont(labelFont());
    p.setPen(c.foreground);
    if (_glyph.isEmpty()) {
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, _label);
        return;
    }
    // Glyph, gap and label are centred as one group: in 100 px with a 40 px label, the glyph
    // starts at 19 and the text at 41.
    const qreal text = QFontMetricsF(labelFont()).horizontalAdvance(_label);
    const qreal left = (width() - (kGlyph + kGlyphGap + text)) / 2;
    Icons::paint(p, QRectF(left, (height() - kGlyph) / 2, kGlyph, kGlyph), _glyph, c.foreground);
    p.drawText(QRectF(left + kGlyph + kGlyphGap, 0, text + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               _label);
}

void KitButton::paintSpinner(QPainter& p, const QColor& color)
{
    // The pen straddles the arc's line, so a 12 px box with a 2 px stroke fills 14 px.
    QRectF arc(0, 0, kSpinner - kSpinnerStroke, kSpinner - kSpinnerStroke);
    arc.moveCenter(QRectF(rect()).center());
    QPen pen(color, kSpinnerStroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, anticlockwise; the minus sign turns the spinner
    // clockwise. At 90 degrees the start is -1440.
    const int start = -int(_spin->currentValue().toReal() * 16);
    p.drawArc(arc, start, 270 * 16);
}

IconButton::IconButton(const QString& glyph, int iconSize, ColorSlot color, QSize box, const QString& toolTip,
                       QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _glyph(glyph), _iconSize(iconSize), _color(color)
{
    setFixedSize(box);
    // Tab reaches the button, but a click does not take the focus from where the user was.
    setFocusPolicy(Qt::TabFocus);
    if (!toolTip.isEmpty()) {
        setToolTip(plainToolTip(toolTip));
        // The button has no text, so a screen reader gets its name from the unescaped tooltip.
        setAccessibleName(toolTip);
    }
}

void IconButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor overlay = isDown() ? c.pressedOverlay : underMouse() ? c.hoverOverlay : QColor();
    if (overlay.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    paintFocusMark(p, QRectF(rect()), 4);
    QRectF glyph(0, 0, _iconSize, _iconSize);
    glyph.moveCenter(QRectF(rect()).center());
    // There is no fallback colour here, so the slot given to the constructor must not be null.
    Icons::paint(p, glyph, _glyph, c.*_color);
}

} // namespace ostrim::detail
