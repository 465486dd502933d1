/*
 * Draws the two kinds of cards used when adding a server and sizes them to fit. Each card has a
 * Tween between 0 and 1, for the hover in ActionCard and for the selection in TemplateCard, and
 * paintEvent blends border and fill by its value. The geometry comes from the constants below;
 * sizeHint and paintEvent both use them, so the two have to be changed together. TemplateCard
 * wraps its description with the same helper for painting and for deciding whether a tool tip is
 * due.
 */
#include "features/servers/presentation/add_server_parts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {
constexpr int kChangeMs = 150;
constexpr int kCardInset = 14;
constexpr int kCardSquare = 44;
constexpr int kChipInset = 12;
constexpr int kChipGlyph = 28;

// A translucent colour as it comes out over an opaque one.
QColor over(const QColor& top, const QColor& bottom)
{
    // The alpha of `top` becomes the share of its opaque form in the mix, so a tint of alpha 0.10
    // enters with 0.10. The result is opaque, which lets paintEvent fade between two solid fills.
    return mix(bottom, QColor(top.red(), top.green(), top.blue()), top.alphaF());
}

// A pixelSize of 0 keeps the size of the style; a positive one replaces it.
QFont weighted(TextStyle style, int weight, int pixelSize = 0)
{
    QFont f = AppTypography::font(style);
    f.setWeight(QFont::Weight(weight));
    if (pixelSize > 0) {
        f.setPixelSize(pixelSize);
    }
    return f;
}

// Up to `maxLines` lines of `text` wrapped to `width`, the last cut with an ellipsis; `cut`
// says whether it was.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines, bool* cut = nullptr)
{
    if (cut) {
        *cut = false;
    }
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line is read: textLength() and the start of the next
        // line depend on it.
        line.setLineWidth(width);
        // The last permitted line takes all the text from its start on, not just the part that
        // fits, so that elidedText can shorten it. With maxLines 2 the first line is kept as laid
        // out and the second holds the whole remainder. Text that needs fewer lines ends the loop
        // with an invalid line, and `cut` stays false.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            // elidedText returns its input unchanged when it fits, so a difference means that text
            // was dropped.
            if (cut) {
                *cut = lines.last() != rest;
            }
            break;
        }
        // A line broken at a space keeps that space at its end; trimming it stops centred text
        // from sitting off centre.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

ActionCard::ActionCard(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _glyph(glyph), _title(title), _subtitle(subtitle), _hover(new Tween(this, 0, kChangeMs))
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// 44 + 2 * 14 = 72 px high. The vertical size policy is Fixed, so layouts keep this height and
// stretch the width only.
QSize ActionCard::sizeHint() const { return QSize(300, kCardSquare + 2 * kCardInset); }

void ActionCard::enterEvent(QEnterEvent* event)
{
    _hover->animateTo(1);
    QAbstractButton::enterEvent(event);
}

void ActionCard::leaveEvent(QEvent* event)
{
    _hover->animateTo(0);
    QAbstractButton::leaveEvent(event);
}

void ActionCard::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const qreal t = _hover->value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the 1 px pen, so that the stroke lies wholly inside the widget and is not
    // clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor tint = c.accent;
    tint.setAlphaF(0.10);
    p.setPen(QPen(mix(c.border, c.accent, t), 1));
    p.setBrush(mix(c.surfaceHigh, over(tint, c.surface), t));
    p.drawRoundedRect(box, 10, 10);

    const QRectF square(kCardInset, (height() - kCardSquare) / 2.0, kCardSquare, kCardSquare);
    QColor squareFill = c.accent;
    squareFill.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(squareFill);
    p.drawRoundedRect(square, 10, 10);
    QRectF glyph(0, 0, 22, 22);
    glyph.moveCenter(square.center());
    Icons::paint(p, glyph, _glyph, c.accent);

    const qreal textLeft = square.right() + 14;
    const qreal chevron = 20;
    // At a width of 300 the square ends at 58 and the text starts at 72, which leaves 300 - 72 -
    // 14 - 20 - 4 = 190 px, ending 4 px before the chevron at 266.
    const qreal textWidth = width() - textLeft - kCardInset - chevron - 4;
    const QFont titleFont = weighted(TextStyle::bodyMedium, 600);
    const QFont subtitleFont = AppTypography::font(TextStyle::bodySmall);
    const qreal titleH = AppTypography::lineHeight(TextStyle::bodyMedium);
    const qreal subH = AppTypography::lineHeight(TextStyle::bodySmall);
    const qreal top = (height() - titleH - subH) / 2;
    p.setFont(titleFont);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(textLeft, top, textWidth, titleH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, textWidth));
    p.setFont(subtitleFont);
    p.setPen(c.textSecondary);
    p.drawText(QRectF(textLeft, top + titleH, textWidth, subH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(subtitleFont).elidedText(_subtitle, Qt::ElideRight, textWidth));
    Icons::paint(p, QRectF(width() - kCardInset - chevron, (height() - chevron) / 2.0, chevron, chevron),
                 QStringLiteral("chevron_right"), c.textMuted);
}

TemplateCard::TemplateCard(const QString& key, const QString& label, const QString& glyph, const QString& description,
                           QWidget* parent)
    : Pressable(QAccessible::RadioButton, parent), _key(key), _label(label), _glyph(glyph), _description(description),
      _selection(new Tween(this, 0, kChangeMs))
{
    setAccessibleName(label);
    // QAbstractButton ignores setChecked() on a button that is not checkable, so setSelected()
    // depends on this.
    setCheckable(true);
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TemplateCard::setSelected(bool selected)
{
    // Glyph and label switch colour at once with _selected, while border and fill follow the
    // tween. The update() below covers the first part without waiting for an animation step.
    _selected = selected;
    setChecked(selected);
    _selection->animateTo(selected ? 1 : 0);
    update();
}

QFont TemplateCard::descriptionFont() { return weighted(TextStyle::bodySmall, 400, 10); }

bool TemplateCard::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        bool cut = false;
        // Same font, width and line limit as in paintEvent, so the tool tip agrees with what is
        // drawn. Just `cut` is of interest here; the lines are dropped.
        wrapped(_description, descriptionFont(), width() - 2 * kChipInset, 2, &cut);
        return answerElidedToolTip(this, event, _description, cut);
    }
    return Pressable::event(event);
}

QSize TemplateCard::sizeHint() const
{
    const int label = AppTypography::lineHeight(TextStyle::bodySmall);
    // Room for two lines is kept even when the description fills one, so the height does not
    // depend on the text. With a label line of 16 px and a spacing of 12 px the card is 12 + 28 +
    // 6 + 16 + 2 + 24 + 12 = 100 px high.
    const int description = 2 * QFontMetrics(descriptionFont()).lineSpacing();
    return QSize(kWidth, kChipInset + kChipGlyph + 6 + label + 2 + description + kChipInset);
}

void TemplateCard::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const qreal t = _selection->value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border grows from 1 to 2 px with the selection. The box is inset by half of that, 0.5 to
    // 1 px, so its outer edge stays on the widget's rim.
    const qreal borderWidth = 1 + t;
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QColor tint = c.accent;
    tint.setAlphaF(0.20);
    p.setPen(QPen(mix(c.border, c.accent, t), borderWidth));
    p.setBrush(mix(c.surfaceHigh, over(tint, c.surface), t));
    p.drawRoundedRect(box, 10, 10);

    const QColor accentOrMuted = _selected ? c.accent : c.textSecondary;
    qreal y = kChipInset;
    Icons::paint(p, QRectF((width() - kChipGlyph) / 2.0, y, kChipGlyph, kChipGlyph), _glyph, accentOrMuted);
    y += kChipGlyph + 6;
    const qreal labelH = AppTypography::lineHeight(TextStyle::bodySmall);
    p.setFont(weighted(TextStyle::bodySmall, 600));
    p.setPen(_selected ? c.accent : c.textPrimary);
    p.drawText(QRectF(kChipInset, y, width() - 2 * kChipInset, labelH), Qt::AlignCenter, _label);
    y += labelH + 2;
    const QFont small = descriptionFont();
    p.setFont(small);
    p.setPen(c.textSecondary);
    const qreal lineH = QFontMetricsF(small).lineSpacing();
    for (const QString& line : wrapped(_description, small, width() - 2 * kChipInset, 2)) {
        p.drawText(QRectF(kChipInset, y, width() - 2 * kChipInset, lineH), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineH;
    }
}

} // namespace ostrim::detail
