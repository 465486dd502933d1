/*
 * Paints check marks, radio dots, chevrons, the tab bar's base line and focus rings itself, and
 * passes other primitives on to Fusion. Each paint call looks up the palette through the widget it
 * is given, so the style keeps no colours of its own and one instance can serve widgets in
 * different themes. The painting helpers save and restore the painter, because the caller goes on
 * using it. The metrics and hints answered here go with that drawing, and install() puts the style
 * in place for the whole application.
 */
#include "core/theme/halvo_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include "core/theme/halvo_colors.h"

namespace ostrim {

namespace {

// Scales the alpha the colour already has instead of setting a fixed one: opaque becomes 0.45, and
// a half-transparent colour 0.225. Hue and brightness stay, so a disabled indicator is still
// recognisable.
QColor faded(QColor c, bool enabled)
{
    if (!enabled) {
        c.setAlphaF(c.alphaF() * 0.45);
    }
    return c;
}

// Three looks: a filled box with a tick, a filled box with a dash for the partial state, and an
// empty outline. Partial is tested first when the mark is chosen, so it wins if both flags are
// set.
void drawCheckBox(const QStyleOption* option, QPainter* p, const HalvoColors& c)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool on = option->state & QStyle::State_On;
    const bool partial = option->state & QStyle::State_NoChange;
    // Inset by half of the 1.5 wide outline, so that the stroke, which is centred on its path,
    // stays inside the option's rectangle.
    const QRectF r = QRectF(option->rect).adjusted(0.75, 0.75, -0.75, -0.75);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (on || partial) {
        p->setPen(Qt::NoPen);
        p->setBrush(faded(c.accent, enabled));
        // A fill without a pen needs no room for a stroke, so the inset is undone and the filled
        // box is as large as the outlined one.
        p->drawRoundedRect(r.adjusted(-0.75, -0.75, 0.75, 0.75), 4, 4);
        QPen pen(faded(c.onAccent, enabled), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // Converted to QRectF so that right() is left + width; QRect's own right() is one less and
        // would put the mark off centre.
        const QRectF b = option->rect;
        if (partial) {
            p->drawLine(QPointF(b.left() + b.width() * 0.28, b.center().y()),
                        QPointF(b.right() - b.width() * 0.28, b.center().y()));
        } else {
            // The points are fractions of the box, so the tick scales with it. In a 16 x 16 box at
            // the origin it runs from (4.16, 8.32) down to (6.88, 10.88) and up to (12, 5.44).
            QPainterPath tick;
            tick.moveTo(b.left() + b.width() * 0.26, b.top() + b.height() * 0.52);
            tick.lineTo(b.left() + b.width() * 0.43, b.top() + b.height() * 0.68);
            tick.lineTo(b.left() + b.width() * 0.75, b.top() + b.height() * 0.34);
            p->drawPath(tick);
        }
    } else {
        p->setPen(QPen(faded(c.border, enabled), 1.5));
        p->setBrush(Qt::NoBrush);
        if (option->state & QStyle::State_MouseOver) {
            p->setBrush(c.hoverOverlay);
        }
        p->drawRoundedRect(r, 4, 4);
    }
    p->restore();
}

// The ring is drawn in both states and only changes colour; the dot is added on top when the
// button is on.
void drawRadio(const QStyleOption* option, QPainter* p, const HalvoColors& c)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool on = option->state & QStyle::State_On;
    const QRectF r = QRectF(option->rect).adjusted(0.75, 0.75, -0.75, -0.75);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(faded(on ? c.accent : c.border, enabled), 1.5));
    p->setBrush((option->state & QStyle::State_MouseOver) ? QBrush(c.hoverOverlay) : QBrush(Qt::NoBrush));
    p->drawEllipse(r);
    if (on) {
        p->setPen(Qt::NoPen);
        p->setBrush(faded(c.accent, enabled));
        // The inset is taken from the ring's width, which keeps the dot centred at 46 % of it: a
        // 16 pixel indicator has a 14.5 ring, an inset of about 3.9 and a dot about 6.7 wide.
        const qreal inset = r.width() * 0.27;
        p->drawEllipse(r.adjusted(inset, inset, -inset, -inset));
    }
    p->restore();
}

void drawChevron(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* p, const HalvoColors& c)
{
    const bool enabled = option->state & QStyle::State_Enabled;
    // Right is the fallback, which is enough because drawPrimitive sends only the four arrow
    // elements here.
    const Qt::ArrowType direction = element == QStyle::PE_IndicatorArrowUp     ? Qt::UpArrow
                                    : element == QStyle::PE_IndicatorArrowDown ? Qt::DownArrow
                                    : element == QStyle::PE_IndicatorArrowLeft ? Qt::LeftArrow
                                                                               : Qt::RightArrow;
    HalvoStyle::paintChevron(*p, option->rect, direction, enabled ? c.textSecondary : c.textMuted);
}

} // namespace

// Takes the colour from the caller instead of a widget's palette, so it can also paint into an
// image, as the stylesheet's arrow files need.
void HalvoStyle::paintChevron(QPainter& p, const QRectF& r, Qt::ArrowType direction, const QColor& color)
{
    // The chevron spans half of the smaller side. An empty or negative rectangle gives no positive
    // size and draws nothing.
    const qreal s = std::min(r.width(), r.height()) * 0.5;
    if (s <= 0) {
        return;
    }
    const QPointF m = r.center();
    // Arms reach h sideways and q to either side of the centre, and 2q equals h, so they slope at
    // 45 degrees. For Up in a 12 x 12 rectangle, s = 6, h = 3 and q = 1.5: (3, 7.5), (6, 4.5), (9,
    // 7.5).
    const qreal h = s / 2, q = s / 4;
    QPointF a, b, d;
    switch (direction) {
    case Qt::UpArrow: a = {m.x() - h, m.y() + q}; b = {m.x(), m.y() - q}; d = {m.x() + h, m.y() + q}; break;
    case Qt::DownArrow: a = {m.x() - h, m.y() - q}; b = {m.x(), m.y() + q}; d = {m.x() + h, m.y() - q}; break;
    case Qt::LeftArrow: a = {m.x() + q, m.y() - h}; b = {m.x() - q, m.y()}; d = {m.x() + q, m.y() + h}; break;
    default: a = {m.x() - q, m.y() - h}; b = {m.x() + q, m.y()}; d = {m.x() - q, m.y() + h}; break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the chevron but never gets thinner than 1.5: s = 6 would give 1.2 and
    // is raised, s = 12 gives 2.4.
    p.setPen(QPen(color, std::max<qreal>(1.5, s / 5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF pts[] = {a, b, d};
    p.drawPolyline(pts, 3);
    p.restore();
}

HalvoStyle::HalvoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void HalvoStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const HalvoColors& c = HalvoColorsContext::colors(widget);
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        drawCheckBox(option, painter, c);
        return;
    case PE_IndicatorRadioButton:
        drawRadio(option, painter, c);
        return;
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
        drawChevron(element, option, painter, c);
        return;
    case PE_FrameTabBarBase:
        // QRect's bottom() is the last row inside the rectangle, so this one pixel line does not
        // spill below it.
        painter->fillRect(QRect(option->rect.left(), option->rect.bottom(), option->rect.width(), 1), c.border);
        return;
    case PE_FrameFocusRect:
        // Buttons and fields show focus through their border; check boxes and radio
        // buttons through this ring around their label.
        if (qobject_cast<const QAbstractButton*>(widget)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(c.focusRing, 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
            painter->restore();
        }
        // Returning for other widgets as well keeps Fusion from drawing its own focus frame there.
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

int HalvoStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        // Width and height have to agree, since the radio ring is an ellipse in the given
        // rectangle and would not be round otherwise.
        return 16;
    case PM_SmallIconSize:
    case PM_ButtonIconSize:
    case PM_ToolBarIconSize:
        return 16;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int HalvoStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return 500;
    case SH_EtchDisabledText:
    case SH_DitherDisabledText:
        // Disabled text gets no etched or dithered effect from the style.
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void HalvoStyle::install()
{
    // Setting the style sends palette changes, and a view that follows them may attach a
    // theme, which lands here again before the new style is in place.
    static bool installing = false;
    if (!installing && !qobject_cast<HalvoStyle*>(QApplication::style())) {
        installing = true;
        // QApplication takes ownership of the style, so nothing here deletes it.
        QApplication::setStyle(new HalvoStyle);
        installing = false;
    }
}

} // namespace ostrim
