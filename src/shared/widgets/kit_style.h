#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QEvent;
class QKeyEvent;
class QPainter;
class QVariantAnimation;

namespace ostrim {
struct HalvoColors;
}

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
// navigation (Tab, Backtab, the arrow keys of a group), kept from the owner's focus events.
// Focus that leaves for a popup or another window and comes back keeps the ring it had.
class KeyboardFocus : public QObject {
public:
    // `repaint` is what draws the ring, when not the owner (a scroll area's viewport).
    explicit KeyboardFocus(QWidget* owner, QWidget* repaint = nullptr);
    bool shown() const { return _shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _repaint;
    bool _shown = false;
};

// Keeps the keyboard focus within a view while the control that has it is disabled or hidden
// for a while (a button that waits for its answer, a list reloading): the focus waits on the
// view itself and goes back to the control once it is usable again, with its ring if it had
// one. A view that rebuilds its controls gets the focus back on the new control of the same
// kind and object name (or accessible name, without one); when there is none, on its first
// usable control, and while it has none (a spinner while it loads), the focus waits on the
// view for a later change. If the user moved the focus elsewhere meanwhile, nothing is taken
// back.
class FocusParking {
public:
    explicit FocusParking(QWidget* view) : _view(view) {}
    // Before disabling or hiding: parks the focus when it is inside the view.
    void park();
    // The view built its controls anew: the parked one is gone for good, and its successor is
    // the new control of the same kind and name.
    void replaced() { _parked = nullptr; }
    // After a change: gives the focus back once the control is usable (call it after every
    // change; until then the focus keeps waiting).
    void restore();
    // A focus inside `from`, a view about to give way to this one (hidden or dropped), waits
    // here and goes to `control` or, without one, to the first usable control of this view,
    // now or once it has one.
    void takeOver(QWidget* from, QWidget* control = nullptr);

private:
    QWidget* twin() const;
    void parkOn(QWidget* focused);

    QPointer<QWidget> _view;
    QPointer<QWidget> _parked;
    QString _identity;
    bool _ring = false;
};

// Shows `next` in `layout` (with `stretch`) in place of `shown`, which is hidden at once and
// deleted later: it may be the sender of the click that brought the change. A keyboard focus
// inside `shown` goes through `parking`, whose view holds the layout, to `next`.
void swapShown(FocusParking& parking, QBoxLayout* layout, QWidget* shown, QWidget* next, int stretch = 0);

// Repaints `widget` whenever the theme attached above it changes (style and palette
// changes), for widgets that read the palette at paint time.
void repaintOnThemeChange(QWidget* widget);

QColor mix(const QColor& from, const QColor& to, qreal t);
QColor withAlphaScaled(QColor c, qreal factor);

// The contrast ratio of two opaque colours by their relative luminance: 1 for equal colours,
// 21 for black on white; a mark that is not text needs 3 to be made out.
double contrastRatio(const QColor& a, const QColor& b);

// The colour of the focus mark on the page: the theme's focus-ring colour, opaque, so that it
// stands out against what lies around it in both themes. A control filled with a colour of
// its own (a filled button) draws its mark in its foreground colour instead.
QColor focusMarkColor(const HalvoColors& c);

// The keyboard-focus ring: a band `width` wide just outside `shape`.
void paintFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width = 2);

// The keyboard-focus ring just outside a filled `shape` (a switch's track, a checked box):
// the ring, then the shape drawn by the caller, then this over its edge, a line of `gap` (the
// colour around the control) that parts the shape from the ring when both are the accent.
void paintFocusGap(QPainter& p, const QRectF& shape, qreal radius, const QColor& gap);

// The same band just inside `shape`, for controls that fill their whole rectangle.
void paintInnerFocusRing(QPainter& p, const QRectF& shape, qreal radius, const QColor& color, qreal width = 2);

// Whether a focus change should show the focus ring (keyboard navigation only).
bool isKeyboardFocusReason(Qt::FocusReason reason);

// Return and Enter click the button as Space does (the toolkit's buttons take Space only),
// so that a focused control acts on either key, and the key does not reach a dialog that
// would take it as its own submit.
void clickOnReturn(QAbstractButton* button);

// Whether the key is one that activates a focused control: Space, Return or Enter.
bool isActivationKey(int key);
// The same key pressed without modifiers (the keypad's aside). A control that takes it also
// accepts its ShortcutOverride, so that a shortcut of the same key around it (a dialog's
// Return) does not take the press away.
bool isActivationPress(const QKeyEvent* event);

// Items that form one stop of the Tab chain (a list of sections, the segments of a choice):
// Tab lands on the current item, the arrow keys move the focus to the item before or after
// it, Home and End to the first and the last. The item that gets the focus, by key or
// click, becomes the current one. The others keep click focus, so a click still focuses
// them, but Tab passes them by.
class RovingFocus : public QObject {
public:
    explicit RovingFocus(QObject* parent = nullptr);

    // The items in order; `current` is where Tab lands (the first one when out of range).
    void setItems(const QList<QWidget*>& items, int current);
    int current() const { return _current; }
    // Focuses an item as keyboard navigation does, so it shows its ring.
    void focusItem(int index);
    // Called after the focus moved to another item by key (the caller may scroll to it).
    void setOnMoved(std::function<void(int)> onMoved) { _onMoved = std::move(onMoved); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeCurrent(int index);

    QList<QPointer<QWidget>> _items;
    int _current = 0;
    std::function<void(int)> _onMoved;
};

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

// A rounded box filling `area`: the fill (none when invalid) and, when valid, a 1 px outline
// set half a pixel in so the hairline lands on whole pixels.
void paintRoundedBox(QPainter& p, const QRectF& area, const QColor& fill, const QColor& outline, qreal radius);

// A rounded-rectangle path, for clipping the parts of a rounded box.
QPainterPath roundedPath(const QRectF& rect, qreal radius);

// Takes a widget out of view at once and deletes it on the next turn, as it may hold the
// control whose click led here; the pointer is cleared.
void retireWidget(QWidget*& widget);

} // namespace ostrim::detail
