/*
 * Provides a labelled text field with an error line, a button that paints itself and a helper that
 * closes the enclosing dialog. The field exposes its error state to the style through a dynamic
 * property. The button keeps a raw label for measuring and painting apart from the escaped text
 * given to its base class, and its spinner is a child widget that painting puts in the glyph's
 * place.
 */
#include "shared/widgets/view_parts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/router/dialog_host.h"
#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim::detail {

LabelledField::LabelledField(const QString& label, const QString& placeholder, QWidget* parent)
    : QWidget(parent), _field(new QLineEdit(this)), _error(new TextLabel(TextStyle::bodySmall, &HalvoColors::danger, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new TextLabel(label, TextStyle::labelMedium, &HalvoColors::textSecondary, this));
    _field->setPlaceholderText(placeholder);
    _field->setAccessibleName(label);
    column->addWidget(_field);
    _error->hide();
    column->addWidget(_error);
    setFocusProxy(_field);
}

void LabelledField::setLeadingGlyph(const QString& glyph, int size)
{
    // Clears the field's actions first, so a second call replaces the glyph rather than adding
    // another. The loop may remove as it goes because actions() returns a list by value.
    for (QAction* a : _field->actions()) {
        _field->removeAction(a);
    }
    markDecorative(_field->addAction(Icons::icon(glyph, HalvoColorsContext::colors(this).textMuted, size), QLineEdit::LeadingPosition));
}

void LabelledField::setError(const QString& error)
{
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    _field->setProperty("error", !error.isEmpty());
    // Style sheet rules that select on a property are not evaluated again when it changes;
    // unpolish and polish make the new value count.
    _field->style()->unpolish(_field);
    _field->style()->polish(_field);
}

QString LabelledField::error() const { return _error->isVisible() ? _error->text() : QString(); }

namespace {
constexpr int kButtonHeight = 32;
constexpr int kGlyph = 18;
} // namespace

GlyphButton::GlyphButton(const QString& glyph, const QString& label, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _glyph(glyph), _spinner(new ProgressSpinner(16, 2, &HalvoColors::onAccent, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _spinner->hide();
    setLabel(label);
}

void GlyphButton::setLabel(const QString& label)
{
    _label = label;
    // An ampersand in button text marks a shortcut key, so the base class gets an escaped copy;
    // `_label` stays raw because drawText is called here without mnemonic handling.
    setText(escapeMnemonic(label));
    setAccessibleName(label);
    updateGeometry();
    update();
}

void GlyphButton::setBusy(bool busy)
{
    _busy = busy;
    _spinner->setVisible(busy);
    // Disabling is what keeps presses out while the spinner runs.
    setEnabled(!busy);
    update();
}

QSize GlyphButton::sizeHint() const
{
    const qreal text = QFontMetricsF(AppTypography::font(TextStyle::labelLarge)).horizontalAdvance(_label);
    // A text 60.3 wide gives 61 + 18 + 8 + 28 = 115: text, glyph, gap and 14 of padding at either
    // side.
    return QSize(int(std::ceil(text)) + kGlyph + 8 + 2 * 14, kButtonHeight);
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A busy button keeps its colours: it is waiting, not unavailable.
    const bool live = isEnabled() || _busy;
    p.setPen(Qt::NoPen);
    p.setBrush(live ? c.accent : c.surfaceHigh);
    p.drawRoundedRect(box, 6, 6);
    // Tests isEnabled() rather than `live`, so a busy button shows no hover or press tint.
    if (isEnabled() && (underMouse() || isDown())) {
        p.setBrush(withAlphaScaled(c.onAccent, isDown() ? 0.12 : 0.08));
        p.drawRoundedRect(box, 6, 6);
    }
    const QColor fg = live ? c.onAccent : c.textMuted;
    // On the accent fill the ring takes the label's colour.
    paintFocusMark(p, QRectF(rect()).adjusted(2, 2, -2, -2), 4, fg);
    const QFont font = AppTypography::font(TextStyle::labelLarge);
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(_label);
    const qreal total = kGlyph + 8 + textWidth;
    const qreal left = (width() - total) / 2;
    const QRectF glyph(left, (height() - kGlyph) / 2.0, kGlyph, kGlyph);
    if (_busy) {
        // The spinner is 16 across, so 8 off the centre puts its middle where the glyph's would
        // be.
        _spinner->move(int(glyph.center().x() - 8), int(glyph.center().y() - 8));
    } else {
        Icons::paint(p, glyph, _glyph, fg);
    }
    p.setFont(font);
    p.setPen(fg);
    p.drawText(QRectF(glyph.right() + 8, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

void closeDialogOf(const QWidget* inside)
{
    // A null `inside`, or one with no dialog route, leaves nothing to close.
    if (DialogRoute* route = inside ? dialogRouteOf(inside) : nullptr) {
        route->close();
    }
}


} // namespace ostrim::detail
