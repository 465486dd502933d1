/*
 * Gives a button its focus ring, hover level, check behaviour and screen reader interface. A paint
 * passes through event(), which lets the subclass paint first and then adds the ring, unless
 * paintFocusMark was called meanwhile or the control draws its own. The accessible interface asks
 * the button for its role, label and check state at each query, and its actions go through an
 * ordinary click.
 */
#include "shared/widgets/pressable.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {

// A label as read aloud: "&&" is a shown "&", a single "&" only marks a mnemonic.
QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // A pair yields one sign and skips both characters, so "Save && &Quit" becomes "Save &
            // Quit". A single sign at the very end is dropped.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(Pressable* w) : QAccessibleWidget(w, w->accessibleRole()) {}

    // As the button says now: it may be given its role after a reader first asked.
    QAccessible::Role role() const override { return button()->accessibleRole(); }

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        // A name set on the widget wins; the label only fills in for an empty one.
        if (t == QAccessible::Name && s.isEmpty()) {
            s = withoutMnemonic(button()->text());
        }
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A checkable button reports its check state in the flags that suit its role; any other
        // reports being pressed only while it is held down.
        if (button()->isCheckable()) {
            switch (role()) {
            case QAccessible::ListItem:
            case QAccessible::PageTab:
                s.selectable = true;
                s.selected = button()->isChecked();
                break;
            case QAccessible::PushButton:
                // A toggle button: a reader says "pressed" while it is on.
                s.checkable = true;
                s.checked = button()->isChecked();
                s.pressed = button()->isChecked();
                break;
            default:
                s.checkable = true;
                s.checked = button()->isChecked();
                break;
            }
        } else if (button()->isDown()) {
            s.pressed = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        // doAction checks the enabled state again, since a reader may hold action names from
        // before the button was disabled.
        if (!button()->isEnabled()) {
            return {};
        }
        return button()->isCheckable() && role() != QAccessible::ListItem && role() != QAccessible::PageTab
                   ? QStringList{pressAction(), toggleAction()}
                   : QStringList{pressAction()};
    }
    void doAction(const QString& action) override
    {
        if ((action == pressAction() || action == toggleAction()) && button()->isEnabled()) {
            // Takes the route of a real click, so nextCheckState still decides whether the state
            // flips.
            button()->click();
        }
    }

private:
    Pressable* button() const { return static_cast<Pressable*>(widget()); }
};

// Returning null lets another installed factory describe the object.
QAccessibleInterface* pressableFactory(const QString&, QObject* object)
{
    if (auto* p = qobject_cast<Pressable*>(object); p && !p->kitDescribesAccessibility()) {
        return new PressableAccessible(p);
    }
    return nullptr;
}

} // namespace

Pressable::Pressable(QAccessible::Role role, QWidget* parent)
    : QAbstractButton(parent), _role(role), _focus(new KeyboardFocus(this)), _hover(new Hover(this))
{
    installAccessibleFactory(pressableFactory);
    repaintOnThemeChange(this);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    clickOnReturn(this);
}

bool Pressable::showsFocusRing() const { return _focus->shown(); }

qreal Pressable::hoverLevel() const { return _hover->value(); }

bool Pressable::isHovered() const { return _hover->hovered(); }

void Pressable::paintFocusMark(QPainter& p, const QRectF& shape, qreal radius) const
{
    paintFocusMark(p, shape, radius, focusMarkColor(HalvoColorsContext::colors(this)));
}

void Pressable::paintFocusMark(QPainter& p, const QRectF& shape, qreal radius, const QColor& color) const
{
    // Set even while no ring shows: the call itself tells event() that the subclass has dealt with
    // the ring in this paint.
    _ringPainted = true;
    if (_focus->shown()) {
        paintInnerFocusRing(p, shape, radius, color);
    }
}

void Pressable::nextCheckState()
{
    // Qt calls this on a click of a checkable button. Doing nothing keeps the owner's state, and
    // clicked is still emitted.
    if (_togglesOnPress) {
        QAbstractButton::nextCheckState();
    }
}

bool Pressable::event(QEvent* event)
{
    if (event->type() != QEvent::Paint) {
        return QAbstractButton::event(event);
    }
    // Cleared before each paint, or a call made in an earlier one would suppress the ring now.
    _ringPainted = false;
    const bool handled = QAbstractButton::event(event);
    if (!_ringPainted && !_ownRing && _focus->shown()) {
        // paintEvent has returned and its painter has ended by now, which matters because a widget
        // takes one active painter at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintFocusMark(p, QRectF(rect()), _ringRadius);
    }
    return handled;
}

void Pressable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusMark(p, QRectF(rect()), _ringRadius);
}

} // namespace ostrim::detail
