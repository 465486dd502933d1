/*
 * Shows a value between two buttons and turns clicks and keys into proposals. A proposal goes
 * through report(), which bounds it and passes it to the callback but leaves the shown value
 * alone; the value changes when the owner calls setValue(). That runs refresh(), which settles
 * which buttons are enabled, where the focus goes and how wide the control is. The buttons paint
 * nothing themselves: the stepper's paintEvent() draws them, so they share its rounded box.
 */
#include "shared/widgets/number_stepper.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/focus_succession.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
constexpr int kHeight = 28;
constexpr int kButton = 28;
constexpr int kIcon = 14;
constexpr int kMinText = 48;
constexpr int kTextInset = 8;
constexpr qreal kRadius = 6;
// Set at paint time: a style sheet above the control cannot change it.
QFont textFont() { return AppTypography::font(TextStyle::bodySmall); }
} // namespace

namespace detail {

StepButton::StepButton(const QString& icon, const QString& label, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _icon(icon)
{
    // The stepper paints the ring in its own paintEvent(), from showsFocusRing().
    setDrawsOwnFocusRing(true);
    setAccessibleName(label);
    setFixedSize(kButton, kButton);
}

qreal StepButton::hoverProgress() const { return isEnabled() ? hoverLevel() : 0; }

void StepButton::setStepEnabled(bool enabled)
{
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// The stepper draws the buttons inside its rounded box.
void StepButton::paintEvent(QPaintEvent*) {}

} // namespace detail

NumberStepper::NumberStepper(int value, int min, int max, int step, std::function<void(int)> onChanged,
                             const QString& unit, QWidget* parent)
    : QWidget(parent), _value(value), _min(min), _max(max), _step(step), _onChanged(std::move(onChanged)),
      _unit(unit), _minus(new detail::StepButton(QStringLiteral("remove"), tr("Decrease"), this)),
      _plus(new detail::StepButton(QStringLiteral("add"), tr("Increase"), this))
{
    detail::installKitAccessibility();
    detail::repaintOnThemeChange(this);
    // The value is read at the click, so each step starts from what setValue() stored last.
    connect(_minus, &QAbstractButton::clicked, this, [this] { report(_value - _step); });
    connect(_plus, &QAbstractButton::clicked, this, [this] { report(_value + _step); });
    // The filter sees the keys before the buttons do, which is how arrows, Home and End reach
    // report().
    _minus->installEventFilter(this);
    _plus->installEventFilter(this);
    refresh();
}

// Stores the value as given, without clamping it, and does not call the callback, so an owner may
// call this from within its own callback.
void NumberStepper::setValue(int value)
{
    _value = value;
    refresh();
}

QString NumberStepper::valueText() const
{
    return _unit.isEmpty() ? QString::number(_value) : QStringLiteral("%1 %2").arg(_value).arg(_unit);
}

// The text rounded up plus an inset on both sides, but at least kMinText: text of 20.3 gives 21 +
// 16 = 37 and so 48, text of 60.2 gives 61 + 16 = 77.
int NumberStepper::textWidth() const
{
    const int text = int(std::ceil(QFontMetricsF(textFont()).horizontalAdvance(valueText()))) + 2 * kTextInset;
    return std::max(kMinText, text);
}

// The two extra pixels are the separators beside the buttons; the narrowest control is 28 + 1 + 48
// + 1 + 28 = 106 wide.
QSize NumberStepper::sizeHint() const { return QSize(kButton + 1 + textWidth() + 1 + kButton, kHeight); }

void NumberStepper::refresh()
{
    // A button needs room for a whole step: at 9 with a step of 2 and a maximum of 10, increasing
    // is disabled, though End still proposes 10.
    const bool down = _value - _step >= _min;
    const bool up = _value + _step <= _max;
    // A button that reaches its bound hands the focus to the other one (enabled first) rather
    // than to whatever follows the stepper.
    if (down) {
        _minus->setStepEnabled(true);
    }
    if (up) {
        _plus->setStepEnabled(true);
    }
    // The focus has to move before the button is disabled below, because Qt passes the focus of a
    // disabled widget on to the next one in the chain. The ring's visibility goes along with it.
    if (_minus->hasFocus() && !down && up) {
        detail::handFocus(_plus, _minus->showsFocusRing());
    } else if (_plus->hasFocus() && !up && down) {
        detail::handFocus(_minus, _plus->showsFocusRing());
    }
    _minus->setStepEnabled(down);
    _plus->setStepEnabled(up);
    // The width follows the value's text, so it is fixed anew with each value.
    setFixedSize(sizeHint());
    update();
}

// Proposes a value without storing it. The upper bound is raised to _min if it lies below, since
// std::clamp is undefined for crossed bounds.
void NumberStepper::report(int value)
{
    if (_onChanged) {
        _onChanged(std::clamp(value, _min, std::max(_min, _max)));
    }
}

bool NumberStepper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == _minus || watched == _plus)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad modifier, so it is ignored; with Ctrl, Shift or Alt held
        // the key passes on to the button.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Left: report(_value - _step); return true;
            case Qt::Key_Up:
            case Qt::Key_Right: report(_value + _step); return true;
            case Qt::Key_Home: report(_min); return true;
            case Qt::Key_End: report(_max); return true;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NumberStepper::resizeEvent(QResizeEvent*)
{
    _minus->move(0, 0);
    _plus->move(width() - kButton, 0);
}

void NumberStepper::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one pixel border on pixel centres, so it stays sharp with
    // antialiasing.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceRaised);
    p.drawRoundedRect(box, kRadius, kRadius);

    p.save();
    // The clip keeps the square hover fills and the separators inside the rounded corners.
    p.setClipPath(detail::roundedPath(box, kRadius));
    for (detail::StepButton* b : {_minus, _plus}) {
        const QRectF r = b->geometry();
        p.fillRect(r, detail::withAlphaScaled(c.hoverOverlay, b->hoverProgress()));
        QRectF icon(0, 0, kIcon, kIcon);
        icon.moveCenter(r.center());
        Icons::paint(p, icon, b->icon(), b->isEnabled() ? c.textSecondary : c.textMuted);
        if (b->showsFocusRing()) {
            detail::paintInnerFocusRing(p, r, kRadius, detail::focusMarkColor(c));
        }
    }
    // Each separator lies just inside its button: at x = 28 on the left and, in a control 106
    // wide, at x = 77 on the right.
    p.fillRect(QRectF(kButton, 0, 1, height()), c.border);
    p.fillRect(QRectF(width() - kButton - 1, 0, 1, height()), c.border);
    p.restore();

    p.setFont(textFont());
    p.setPen(c.textPrimary);
    const QRectF text(kButton + 1, 0, width() - 2 * (kButton + 1), height());
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, valueText());

    // The outline comes last, so the fills do not cover it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.border, 1));
    p.drawRoundedRect(box, kRadius, kRadius);
}

} // namespace ostrim
