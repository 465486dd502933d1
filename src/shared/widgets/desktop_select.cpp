/*
 * Shows the current option in a button-like field and pops up a SelectMenu below it. setEntries()
 * is where the labels, the selection and the width come in, and painting, size hints and the
 * accessible value all read from that state. A pick travels from the menu's action to an index and
 * on to chosen(); the field does not change its own selection, so the new option appears once the
 * owner passes it back through setEntries(). Mouse presses and keys are handled here rather than
 * by the button base, because the list opens on the press.
 */
#include "shared/widgets/desktop_select.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/select_menu.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {
constexpr int kHeight = 28;
constexpr qreal kInset = 8;
constexpr qreal kGap = 6;
constexpr qreal kChevron = 16;
constexpr qreal kRadius = 6;
// Set at paint time: a style sheet above the control cannot change it.
QFont textFont() { return AppTypography::font(TextStyle::bodySmall); }
} // namespace

SelectField::SelectField(QWidget* parent) : Pressable(QAccessible::ComboBox, parent)
{
    // A combo box with the shown option as its value: the interface is made by the kit's factory.
    installKitAccessibility();
    setKitDescribesAccessibility(true);
    // Return and Enter reach it as the base's click; Space, Down and F4 as keys.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Left mouse presses do not come this way, since the mouse handlers below keep them from
        // the base. The check keeps a click from replacing a list that is already open.
        if (!optionMenu()) {
            openMenu();
        }
    });
}

// `selected` must be negative for no selection or a valid index into `labels`, because shownText()
// indexes the list unchecked. An empty list disables the field.
void SelectField::setEntries(const QStringList& labels, int selected, std::optional<double> width,
                             const QString& placeholder)
{
    _labels = labels;
    _selected = selected;
    _width = width;
    _placeholder = placeholder;
    const bool enabled = !_labels.isEmpty();
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (_width) {
        setFixedWidth(int(std::lround(*_width)));
    }
    setFixedHeight(kHeight);
    // The accessible value is what the field shows.
    const QString before = text();
    // The button's text is kept for its value only; paintEvent() draws shownText(). A plain & in a
    // button's text would mark a shortcut letter, hence the escaping.
    setText(escapeMnemonic(shownText()));
    // Sent after setText(), so that a listener asking back finds the new value, and only when the
    // text really changed.
    if (before != text() && QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, shownText());
        QAccessible::updateAccessibility(&changed);
    }
    // Without options nothing is left to choose, so a list still open is closed.
    if (_menu && !enabled) {
        _menu->close();
    }
    updateGeometry();
    update();
}

// A closed menu lives on until its deferred deletion runs, so a non-null pointer alone does not
// mean that the list is open.
QMenu* SelectField::optionMenu() const { return _menu && _menu->isVisible() ? _menu.data() : nullptr; }

QString SelectField::shownText() const { return _selected >= 0 ? _labels.at(_selected) : _placeholder; }

QSize SelectField::sizeHint() const
{
    if (_width) {
        return QSize(int(std::lround(*_width)), kHeight);
    }
    // Without a fixed width the hint follows the shown text: 8 + text + 6 + 16 + 8, so text of 60
    // px asks for 98. This is why setEntries() calls updateGeometry().
    const qreal text = QFontMetricsF(textFont()).horizontalAdvance(shownText());
    return QSize(int(std::ceil(kInset + text + kGap + kChevron + kInset)), kHeight);
}

QSize SelectField::minimumSizeHint() const
{
    // A given width is not negotiable; otherwise the field may shrink to 38 px, the insets, gap
    // and chevron, with the text elided away.
    return _width ? sizeHint() : QSize(int(kInset * 2 + kGap + kChevron), kHeight);
}

void SelectField::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const bool enabled = isEnabled();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.border, 1));
    p.setBrush(detail::mix(c.surfaceRaised, c.hoverOverlay, enabled ? hoverLevel() : 0));
    p.drawRoundedRect(frame, kRadius, kRadius);

    const QRectF chevron(width() - kInset - kChevron, (height() - kChevron) / 2, kChevron, kChevron);
    Icons::paint(p, chevron, QStringLiteral("expand_more"), enabled ? c.textSecondary : c.textMuted);
    // The text ends one gap before the chevron. In a field 160 wide the chevron starts at 136, so
    // the text gets 8 to 130.
    const QRectF text(kInset, 0, chevron.left() - kGap - kInset, height());
    p.setFont(textFont());
    p.setPen(enabled && _selected >= 0 ? c.textPrimary : c.textMuted);
    const QString shown = QFontMetricsF(textFont()).elidedText(shownText(), Qt::ElideRight, text.width());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    paintFocusMark(p, QRectF(rect()), kRadius);
}

void SelectField::openMenu()
{
    // A menu closed a moment ago may still await deletion. Each opening builds a new one, so the
    // list reflects the current labels and selection.
    if (_menu) {
        _menu->deleteLater();
    }
    auto* menu = new SelectMenu(_labels, _selected, this);
    _menu = menu;
    menu->setMinimumWidth(width());
    // Opened from the keyboard or not, the arrow keys start from the option shown.
    if (_selected >= 0 && _selected < menu->actions().size()) {
        menu->setActiveAction(menu->actions().at(_selected));
    }
    // The action is turned back into an option index, which the subclass maps to a value.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) { chosen(SelectMenu::indexOf(action)); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // A press that closes the list by landing on the field is replayed to the field
        // afterwards; it must close the list, not open it again.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            _closingPress = true;
            // The zero timer clears the flag on the next turn of the event loop, so a press that
            // closed the list from elsewhere does not swallow a later press on the field.
            QTimer::singleShot(0, this, [this] { _closingPress = false; });
        }
        // Deferred because the menu is still emitting this signal and may yet report the chosen
        // action.
        menu->deleteLater();
    });
    // popup() returns at once, so the connections above must be in place before it. The list
    // starts at the field's bottom left corner.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void SelectField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    event->accept();
    // This is the press that just closed the list. It is used up here, so the next one opens the
    // list again.
    if (_closingPress) {
        _closingPress = false;
        return;
    }
    if (optionMenu()) {
        _menu->close();
        return;
    }
    openMenu();
}

// The press has already done the work; the release is accepted without reaching the base or the
// parent.
void SelectField::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

bool SelectField::opensOn(const QKeyEvent* key) const
{
    // Keys on the number pad carry KeypadModifier. Without masking it, Enter there would fail the
    // NoModifier test.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return isEnabled()
           && ((mods == Qt::NoModifier && (isActivationKey(key->key()) || key->key() == Qt::Key_Down || key->key() == Qt::Key_F4))
               || (mods == Qt::AltModifier && key->key() == Qt::Key_Down));
}

bool SelectField::event(QEvent* event)
{
    // Its keys before any shortcut of the same key around it (a dialog's Return).
    if (event->type() == QEvent::ShortcutOverride && opensOn(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent() then handles.
        event->accept();
        return true;
    }
    return Pressable::event(event);
}

void SelectField::keyPressEvent(QKeyEvent* event)
{
    if (opensOn(event)) {
        event->accept();
        // A held key opens the list once. Its repeats are still accepted, so they do not travel on
        // to the parent.
        if (!event->isAutoRepeat() && !optionMenu()) {
            openMenu();
        }
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace ostrim::detail
