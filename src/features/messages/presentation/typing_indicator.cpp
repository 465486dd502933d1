/*
 * Draws three pulsing dots beside a line of text naming who is typing. One looping animation
 * supplies a value from 0 to 1; each change requests a repaint, and painting turns that value into
 * a separate opacity for each dot. The animation follows the widget's show and hide events, so
 * hidden dots request no repaints.
 */
#include "features/messages/presentation/typing_indicator.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"
#include "features/messages/message_format.h"

namespace ostrim::detail {

TypingDots::TypingDots(QWidget* parent) : QWidget(parent), _controller(new QVariantAnimation(this))
{
    repaintOnThemeChange(this);
    setFixedSize(24, 12);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(1000);
    // Loops until stopped. The jump from 1 back to 0 does not show, because the opacity is the
    // same at both ends.
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

qreal TypingDots::dotOpacity(qreal v, int i)
{
    // Each dot trails the one before by 0.3 of a cycle. With v = 0.1 and i = 1, t is -0.2, wraps
    // to 0.8 and gives an opacity of 0.4.
    qreal t = std::fmod(v - 0.3 * i, 1.0);
    if (t < 0) {
        t += 1.0;
    }
    const qreal b = t < 0.5 ? 2 * t : 2 * (1 - t);
    // The floor of 0.3 keeps a dot visible at its dimmest.
    return std::clamp(b, 0.3, 1.0);
}

bool TypingDots::isAnimating() const { return _controller->state() == QAbstractAnimation::Running; }

void TypingDots::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _controller->start();
}

void TypingDots::hideEvent(QHideEvent* event)
{
    _controller->stop();
    QWidget::hideEvent(event);
}

void TypingDots::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal v = _controller->currentValue().toReal();
    for (int i = 0; i < 3; ++i) {
        QColor dot = c.textMuted;
        dot.setAlphaF(dotOpacity(v, i));
        p.setBrush(dot);
        // The dots start at x = 2, 10 and 18, so the last ends at 23, inside the fixed width of
        // 24.
        p.drawEllipse(QRectF(2 + i * 8, height() / 2.0 - 2.5, 5, 5));
    }
}

TypingIndicator::TypingIndicator(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    _dots = new TypingDots(this);
    row->addWidget(_dots);
    _text = new TextLabel(QString(), TextStyle::bodySmall, &HalvoColors::textSecondary, this);
    QFont f = _text->font();
    f.setItalic(true);
    _text->setFont(f);
    row->addWidget(_text, 1);
    setFixedHeight(20);
}

void TypingIndicator::setNames(const QStringList& names) { _text->setText(typingText(names)); }

QString TypingIndicator::text() const { return _text->text(); }

} // namespace ostrim::detail
