#include "shared/widgets/kit_style.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

#include "core/theme/tokens.h"

namespace ostrim::detail {

Tween::Tween(QWidget* owner, qreal initial, int fixedMs)
    : QObject(owner), _owner(owner), _anim(new QVariantAnimation(this)), _value(initial), _target(initial),
      _fixedMs(fixedMs)
{
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _value = v.toReal();
        _owner->update();
    });
}

void Tween::animateTo(qreal target)
{
    if (target == _target) {
        return;
    }
    _target = target;
    _anim->stop();
    const int ms = _fixedMs >= 0 ? _fixedMs : Motion::of(_owner);
    if (ms <= 0 || !_owner->isVisible()) {
        jumpTo(target);
        return;
    }
    _anim->setDuration(ms);
    _anim->setStartValue(_value);
    _anim->setEndValue(target);
    _anim->start();
}

void Tween::jumpTo(qreal value)
{
    _anim->stop();
    _value = value;
    _target = value;
    _owner->update();
}

Hover::Hover(QWidget* owner) : Tween(owner) { owner->installEventFilter(this); }

bool Hover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        _hovered = event->type() == QEvent::Enter;
        animateTo(_hovered ? 1 : 0);
    }
    return Tween::eventFilter(watched, event);
}

KeyboardFocus::KeyboardFocus(QWidget* owner) : QObject(owner), _owner(owner) { owner->installEventFilter(this); }

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        _shown = event->type() == QEvent::FocusIn
                 && isKeyboardFocusReason(static_cast<QFocusEvent*>(event)->reason());
        _owner->update();
    }
    return QObject::eventFilter(watched, event);
}

namespace {

class ThemeRepaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isThemeChange(event)) {
            static_cast<QWidget*>(watched)->update();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void repaintOnThemeChange(QWidget* widget) { widget->installEventFilter(new ThemeRepaint(widget)); }

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto ch = [t](float a, float b) { return a + (b - a) * t; };
    QColor out;
    out.setRgbF(ch(from.redF(), to.redF()), ch(from.greenF(), to.greenF()), ch(from.blueF(), to.blueF()),
                ch(from.alphaF(), to.alphaF()));
    return out;
}

QColor withAlphaScaled(QColor c, qreal factor)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * factor, 0.0, 1.0)));
    return c;
}

void paintFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width)
{
    QPainterPath ring = roundedPath(shape.adjusted(-width, -width, width, width), radius + width);
    ring = ring.subtracted(roundedPath(shape, radius));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ring, color);
    p.restore();
}

void paintInnerFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width)
{
    paintFocusRing(p, shape.adjusted(width, width, -width, -width), std::max(0.0, radius - width), color, width);
}

bool isKeyboardFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

bool isThemeChange(const QEvent* event)
{
    return event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange;
}

namespace {

qreal digitCell(const QFontMetricsF& fm)
{
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) {
        widest = std::max(widest, fm.horizontalAdvance(QChar::fromLatin1(c)));
    }
    return widest;
}

} // namespace

qreal tabularTextWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    const qreal cell = digitCell(fm);
    qreal width = 0;
    for (const QChar c : text) {
        width += c.isDigit() ? cell : fm.horizontalAdvance(c);
    }
    return width;
}

void drawTabularText(QPainter& p, const QRectF& rect, Qt::Alignment align, const QString& text)
{
    const QFontMetricsF fm(p.font());
    const qreal cell = digitCell(fm);
    const qreal width = tabularTextWidth(p.font(), text);
    qreal x = rect.left();
    if (align & Qt::AlignRight) {
        x = rect.right() - width;
    } else if (align & Qt::AlignHCenter) {
        x = rect.center().x() - width / 2;
    }
    const qreal baseline = rect.center().y() + (fm.ascent() - fm.descent()) / 2;
    for (const QChar c : text) {
        const qreal advance = fm.horizontalAdvance(c);
        if (c.isDigit()) {
            p.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
            x += cell;
        } else {
            p.drawText(QPointF(x, baseline), QString(c));
            x += advance;
        }
    }
}

QString escapeMnemonic(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    // Escaped inside a tag it is read as rich text whose entities stand for what was written,
    // spaces and line breaks included.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(text.toHtmlEscaped());
}

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace ostrim::detail
