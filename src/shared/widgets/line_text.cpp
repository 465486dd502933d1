/*
 * Measures and paints one line of text, keeping its width and its cut form between paints. Changes
 * to the text, the font, the digit cells or the elide mode go through remeasure(), which drops
 * both cached results and tells the layout; tint and alignment only repaint. The size hints, the
 * tooltip and paintEvent() share textWidth(), so they agree on when the text is cut.
 */
#include "shared/widgets/line_text.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "shared/utils/shown_text.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/tabular_text.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

LineText::LineText(const QString& text, const QFont& font, Tint tint, QWidget* parent)
    : QWidget(parent), _text(text), _shown(shownLine(text)), _font(font), _tint(tint)
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(_shown);
}

void LineText::setText(const QString& text)
{
    _text = text;
    _shown = shownLine(text);
    setAccessibleName(_shown);
    remeasure();
}

// No widget is -1 wide, so the next paint that has to cut the text cuts it anew. The layout is
// told as well, since the size hints depend on what was dropped.
void LineText::remeasure()
{
    _width.reset();
    _elidedFor = -1;
    updateGeometry();
    update();
}

void LineText::setTint(Tint tint)
{
    _tint = tint;
    update();
}

void LineText::setElideMode(Qt::TextElideMode mode)
{
    _elide = mode;
    remeasure();
}

void LineText::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

void LineText::setTabular(bool tabular)
{
    _tabular = tabular;
    remeasure();
}

void LineText::setItalic(bool italic)
{
    _font.setItalic(italic);
    remeasure();
}

QColor LineText::shownColor() const { return _tint.resolve(HalvoColorsContext::colors(this)); }

qreal LineText::textWidth() const
{
    if (!_width) {
        _width = _tabular ? tabularTextWidth(_font, _shown) : QFontMetricsF(_font).horizontalAdvance(_shown);
    }
    return *_width;
}

QSize LineText::sizeHint() const
{
    // A slanted face leans past its advance, so it asks for a pixel more.
    const int lean = _font.italic() ? 1 : 0;
    return QSize(int(std::ceil(textWidth())) + lean, int(std::ceil(QFontMetricsF(_font).height())));
}

// A width of 0 lets a layout squeeze the line until it is cut; without eliding the full width is
// the minimum.
QSize LineText::minimumSizeHint() const
{
    return _elide == Qt::ElideNone ? sizeHint() : QSize(0, sizeHint().height());
}

bool LineText::event(QEvent* event)
{
    // A tooltip of its own, set by the view, is kept.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // Uses the same half pixel of tolerance as paintEvent(), so the tooltip answers for text
        // that is drawn cut.
        return answerElidedToolTip(this, event, _shown, textWidth() > width() + 0.5);
    }
    return QWidget::event(event);
}

void LineText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(_font);
    p.setPen(shownColor());
    // Widths are fractional: text of 100.4 in a widget of 100 still counts as fitting, while 100.6
    // is cut.
    const bool fits = textWidth() <= width() + 0.5;
    if (fits && _tabular) {
        drawTabularText(p, rect(), _alignment | Qt::AlignVCenter, _shown);
        return;
    }
    if (!fits && _elidedFor != width()) {
        // A widget can still be given less than its minimum, so even ElideNone cuts on the right
        // here.
        const Qt::TextElideMode cut = _elide == Qt::ElideNone ? Qt::ElideRight : _elide;
        _elided = QFontMetricsF(_font).elidedText(_shown, cut, width());
        _elidedFor = width();
    }
    p.drawText(rect(), int((fits ? _alignment : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine),
               fits ? _shown : _elided);
}

} // namespace ostrim::detail
