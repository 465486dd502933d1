#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QObject>
#include <QPainterPath>
#include <QRectF>

class QEvent;
class QPainter;
class QVariantAnimation;
class QWidget;

namespace ostrim::detail {

// A number that eases towards a target and repaints its owner on every step: hover and
// toggle fills, the knob's position, the splitter's line. By default it takes the owner's
// standard motion duration (none under reduced motion); a fixed duration overrides that.
class Tween : public QObject {
public:
    explicit Tween(QWidget* owner, qreal initial = 0, int fixedMs = -1);

    qreal value() const { return _value; }
    qreal target() const { return _target; }
    void animateTo(qreal target);
    void jumpTo(qreal value);

private:
    QWidget* _owner;
    QVariantAnimation* _anim;
    qreal _value;
    qreal _target;
    int _fixedMs;
};

// The hover flag of a control and its eased fill (0 to 1), kept from the owner's Enter and
// Leave events.
class Hover : public Tween {
public:
    explicit Hover(QWidget* owner);
    bool hovered() const { return _hovered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _hovered = false;
};

// Whether the focus ring shows on a control: while it has focus that came from keyboard
// navigation (Tab, Backtab), kept from the owner's focus events.
class KeyboardFocus : public QObject {
public:
    explicit KeyboardFocus(QWidget* owner);
    bool shown() const { return _shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _owner;
    bool _shown = false;
};

// Repaints `widget` whenever the theme attached above it changes (style and palette
// changes), for widgets that read the palette at paint time.
void repaintOnThemeChange(QWidget* widget);

QColor mix(const QColor& from, const QColor& to, qreal t);
QColor withAlphaScaled(QColor c, qreal factor);

// The keyboard-focus ring: a band `width` wide just outside `shape`.
void paintFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width = 2);

// The same band just inside `shape`, for controls that fill their whole rectangle.
void paintInnerFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width = 2);

// Whether a focus change should show the focus ring (keyboard navigation only).
bool isKeyboardFocusReason(Qt::FocusReason reason);

// A style change or a palette change: custom-painted widgets repaint with the new colours.
bool isThemeChange(const QEvent* event);

// Text with equal-width digits (each digit in a cell as wide as the widest digit), for
// value labels whose width must not jitter while the value changes.
void drawTabularText(QPainter& p, const QRectF& rect, Qt::Alignment align, const QString& text);
qreal tabularTextWidth(const QFont& font, const QString& text);

// "&" doubled, for texts that Qt would read as a mnemonic (menu entries, button labels).
QString escapeMnemonic(QString text);

// A tooltip that shows `text` as it is, whatever it holds ("&", quotes, "<b>"): Qt reads a
// tooltip as rich text when it looks like markup and as plain text otherwise, so text is
// escaped only when it would be read as markup (escaped plain text would show the entities).
QString plainToolTip(const QString& text);

// A rounded-rectangle path, for clipping the parts of a rounded box.
QPainterPath roundedPath(const QRectF& rect, qreal radius);

} // namespace ostrim::detail
