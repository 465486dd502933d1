/*
 * Lays out settings pages from rows, the cards that group them and section titles, with small text
 * buttons for undoing changes. A row keeps its state in its options; hover, focus changes and
 * setModified() all lead to refreshReset(), which alone decides whether "Reset" shows. Clicks,
 * keys and assistive tools all end in the row's tap(). Before a row or a group hides a button that
 * has the focus, it tries to hand the focus to a related control, so keyboard users keep their
 * place.
 */
#include "shared/widgets/settings_views.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/focus_succession.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_box.h"

namespace ostrim {

namespace {

// A row that is an action is announced as a button, by its label and its second line.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(SettingRow* row) : QAccessibleWidget(row, QAccessible::PushButton) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return row()->labelView()->text();
        }
        if (t == QAccessible::Description && !row()->description().isEmpty()) {
            return row()->description();
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Sends the row a Return press instead of calling the action, so assistive tools take the
        // same path as the keyboard: eventFilter(), then tap(). sendEvent() delivers before it
        // returns, so the event can live on the stack.
        if (action == pressAction()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(row(), &press);
        }
    }

private:
    // The cast holds because the constructor takes nothing but a SettingRow.
    SettingRow* row() const { return static_cast<SettingRow*>(widget()); }
};

QAccessibleInterface* rowFactory(const QString&, QObject* object)
{
    // Null for other objects and for rows without an action, which leaves them to the toolkit's
    // other factories and its default.
    auto* row = qobject_cast<SettingRow*>(object);
    return row && row->isPressable() ? new RowAccessible(row) : nullptr;
}

// Room around the label for the focus ring.
constexpr int kQuietPadX = 4;
constexpr int kQuietPadY = 2;

} // namespace

QuietAction::QuietAction(const QString& label, std::function<void()> onTap, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _onTap(std::move(onTap))
{
    setText(label);
    setFont(AppTypography::font(TextStyle::labelSmall));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_onTap) {
            _onTap();
        }
    });
}

QSize QuietAction::sizeHint() const
{
    const QFontMetrics fm(font());
    // Text size plus 2 px and the padding on both sides: a text 30 px wide and 14 px high gives 40
    // by 20.
    return {fm.horizontalAdvance(text()) + 2 + 2 * kQuietPadX, fm.height() + 2 + 2 * kQuietPadY};
}

void QuietAction::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    const bool lit = _hovering || showsFocusRing();
    // The underline goes on a copy; setting it on the widget's own font would change the font that
    // sizeHint() measures.
    QFont f = font();
    f.setUnderline(lit);
    p.setFont(f);
    p.setPen(lit ? c.textPrimary : c.textSecondary);
    p.drawText(rect().adjusted(kQuietPadX, 0, -kQuietPadX, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusMark(p, QRectF(rect()), 4);
}

void QuietAction::enterEvent(QEnterEvent* event)
{
    _hovering = true;
    update();
    Pressable::enterEvent(event);
}

void QuietAction::leaveEvent(QEvent* event)
{
    _hovering = false;
    update();
    Pressable::leaveEvent(event);
}

SettingRow::SettingRow(const QString& icon, const QString& label, SettingRowOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options))
{
    // Makes Qt repaint the row when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 14, 8);
    row->setSpacing(12);
    detail::ColorSlot accentOfRow = _options.danger ? &HalvoColors::danger : &HalvoColors::textSecondary;
    _icon = new detail::GlyphView(icon, 20, accentOfRow, QSize(24, 24));
    row->addWidget(_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    _label = new detail::TextLabel(label, TextStyle::bodyMedium, _options.danger ? &HalvoColors::danger : &HalvoColors::textPrimary);
    _description = new detail::TextLabel(TextStyle::bodySmall, &HalvoColors::textSecondary);
    _description->setWordWrap(true);
    texts->addWidget(_label);
    texts->addWidget(_description);
    row->addLayout(texts, 1);

    // The control becomes the row's child before "Reset" does: the Tab chain follows the
    // order of the children, and "Reset" comes after the control it resets.
    if (_options.trailing) {
        setControlLabel(_options.trailing, label);
        _options.trailing->setParent(this);
    }
    _reset = new QuietAction(QStringLiteral("Reset"), [this] {
        // Runs a copy, since the callback may call setModified(), which replaces the stored
        // function while it is still running.
        if (auto reset = _options.onReset) {
            reset();
        }
    }, this);
    _reset->setAccessibleName(QStringLiteral("Reset ") + label);
    row->addWidget(_reset, 0, Qt::AlignVCenter);
    // A control takes the place of the chevron. A row with both a control and an action has no
    // chevron but still acts as a button.
    if (_options.trailing) {
        row->addWidget(_options.trailing, 0, Qt::AlignVCenter);
    } else if (_options.onTap) {
        _chevron = new detail::GlyphView(QStringLiteral("chevron_right_rounded"), 20, &HalvoColors::textMuted, QSize(24, 24));
        row->addWidget(_chevron, 0, Qt::AlignVCenter);
    }
    if (_options.onTap) {
        detail::installAccessibleFactory(rowFactory);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        _focus = new detail::KeyboardFocus(this);
        // The row filters its own events, so eventFilter() sees clicks and keys before the normal
        // handlers do. Without an action no filter is installed, and tap() is not reached.
        installEventFilter(this);
    }
    // "Reset" shows while the keyboard is anywhere in the row, as it does under the pointer.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(old) || inside(now)) {
            refreshReset();
        }
    });
    // The description label was created without text; this fills it, or hides it when there is
    // none.
    setDescription(_options.description);
    refreshReset();
}

// Rows without an action have no focus tracker, so the pointer is tested first.
bool SettingRow::showsFocusRing() const { return _focus && _focus->shown(); }

bool SettingRow::holdsKeyboardFocus() const
{
    // A control clicked keeps its focus, but "Reset" then follows the pointer alone.
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == this || isAncestorOf(focused)) && detail::hasKeyboardFocus(focused);
}

void SettingRow::tap()
{
    // A copy: the action may rebuild the page that holds this row.
    if (auto onTap = _options.onTap) {
        onTap();
    }
}

bool SettingRow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (watched == this) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A release outside the row does nothing, so a press can be abandoned by dragging off
            // before letting go.
            if (mouse->button() == Qt::LeftButton && rect().contains(mouse->position().toPoint())) {
                tap();
                // Returns at once and touches no member, because the action may have destroyed the
                // row.
                return true;
            }
        }
        break;
    case QEvent::ShortcutOverride:
        if (watched == this && detail::isActivationPress(static_cast<QKeyEvent*>(event))) {
            // Accepting the override makes Qt deliver the key as a normal press instead of
            // triggering a shortcut bound to it.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched == this && detail::isActivationPress(static_cast<QKeyEvent*>(event))) {
            // Repeats of a held key are swallowed without acting, so holding Return runs the
            // action once.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                tap();
            }
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The new state must be stored before refreshReset(), which reads it; update() then repaints the
// marker at the left edge. With `modified` set but no callback, the marker shows and "Reset" stays
// hidden.
void SettingRow::setModified(bool modified, std::function<void()> onReset)
{
    _options.modified = modified;
    _options.onReset = std::move(onReset);
    refreshReset();
    update();
}

void SettingRow::setDescription(const std::optional<QString>& description)
{
    // No value hides the second line; an empty string that is present keeps it visible but blank.
    _options.description = description;
    _description->setText(description.value_or(QString()));
    _description->setVisible(description.has_value());
}

void SettingRow::refreshReset()
{
    // Needs all three: a changed value, something to call, and the pointer or the keyboard in the
    // row.
    const bool shown = _options.modified && _options.onReset && (_hovering || holdsKeyboardFocus());
    // The focus has to move before the hide below, since Qt passes the focus of a hidden widget
    // along the Tab chain by its own choice. Moving it can emit focusChanged and call this method
    // again; "Reset" has lost the focus by then, so the inner call only sets the visibility.
    if (!shown && _reset->hasFocus()) {
        // Pressed: the marker is gone, so is "Reset"; the focus goes back to what it reset.
        const bool ring = detail::hasKeyboardFocus(_reset);
        QWidget* back = _options.trailing ? _options.trailing : (_options.onTap ? this : nullptr);
        if (back && back->focusPolicy() != Qt::NoFocus) {
            detail::handFocus(back, ring);
        } else if (QWidget* next = _options.trailing ? _options.trailing->nextInFocusChain() : nullptr) {
            detail::handFocus(next, ring);
        }
    }
    _reset->setVisible(shown);
}

QColor SettingRow::backgroundColor() const
{
    // Only rows with an action light up under the pointer, so that plain rows do not look
    // clickable.
    return _hovering && _options.onTap ? HalvoColorsContext::colors(this).surfaceHigh : QColor(Qt::transparent);
}

void SettingRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    if (_options.modified) {
        p.fillRect(QRect(0, 0, 2, height()), c.accent);
    }
    if (showsFocusRing()) {
        detail::paintInnerFocusRing(p, QRectF(rect()), 6, detail::focusMarkColor(c));
    }
}

void SettingRow::enterEvent(QEnterEvent* event)
{
    // Set before refreshReset(), which reads the flag to show "Reset".
    _hovering = true;
    refreshReset();
    update();
    QWidget::enterEvent(event);
}

void SettingRow::leaveEvent(QEvent* event)
{
    _hovering = false;
    refreshReset();
    update();
    QWidget::leaveEvent(event);
}

SettingsGroup::SettingsGroup(const QString& title, QList<QWidget*> children, std::function<void()> onRestore, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(4, 0, 4, 0);
    _heading = new detail::TextLabel(title.toUpper(), TextStyle::labelSmall, &HalvoColors::textSecondary);
    _heading->setWeight(600);
    heading->addWidget(_heading);
    heading->addStretch(1);
    _restore = new QuietAction(QStringLiteral("Restore defaults"), [this] {
        // A copy: restoring redraws the group, which may replace the action.
        if (auto restore = _onRestore) {
            restore();
        }
    });
    // Every group has one: the name says which.
    _restore->setAccessibleName(QStringLiteral("Restore defaults in ") + title);
    // The heading is as high with the action as without it: the group does not move when
    // something in it is changed.
    QSizePolicy keep = _restore->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _restore->setSizePolicy(keep);
    heading->addWidget(_restore);
    column->addLayout(heading);

    // The group's card: surface, border, rounded corners.
    _card = new detail::RoundedBox(&HalvoColors::surface, &HalvoColors::border, 8);
    auto* stack = new QVBoxLayout(_card);
    // The 1 px margin keeps rows and dividers off the card's border, which they would otherwise
    // paint over.
    stack->setContentsMargins(1, 1, 1, 1);
    stack->setSpacing(0);
    for (int i = 0; i < children.size(); ++i) {
        // A divider goes before every child but the first, so three children get two and a single
        // one gets none.
        if (i > 0) {
            stack->addWidget(new detail::Divider);
            ++_dividers;
        }
        stack->addWidget(children.at(i));
    }
    column->addWidget(_card);
    // Comes last because it uses both the button and the card, and sets whether the button shows
    // at first.
    setOnRestore(std::move(onRestore));
}

void SettingsGroup::setOnRestore(std::function<void()> onRestore)
{
    _onRestore = std::move(onRestore);
    if (!_onRestore && _restore->hasFocus()) {
        // Pressed and nothing left to restore: the focus goes on to the group's first control.
        for (QWidget* w = _restore->nextInFocusChain(); w && w != _restore; w = w->nextInFocusChain()) {
            if (_card->isAncestorOf(w) && w->isVisibleTo(_card) && (w->focusPolicy() & Qt::TabFocus)) {
                detail::handFocus(w, detail::hasKeyboardFocus(_restore));
                break;
            }
        }
    }
    _restore->setVisible(static_cast<bool>(_onRestore));
}

bool SettingsGroup::offersRestore() const
{
    // Asks for the button's own hidden flag; isVisible() would also be false while the group or
    // its window is not on screen yet.
    return !_restore->isHidden();
}

QString SettingsGroup::headingText() const
{
    // Returns the text as shown, in capitals: a group titled "Sound" gives "SOUND".
    return _heading->text();
}

SectionHeader::SectionHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(4);
    column->addWidget(new detail::TextLabel(title, TextStyle::headlineSmall));
    auto* sub = new detail::TextLabel(subtitle, TextStyle::bodyMedium, &HalvoColors::textSecondary);
    sub->setWordWrap(true);
    column->addWidget(sub);
}

} // namespace ostrim
