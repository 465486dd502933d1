/*
 * Paints a rounded box in a theme colour and lays a glyph, a frameless QLineEdit and a hidden
 * spinner in it. The box and the focus ring belong to the outer widget, text and focus to the
 * inner field, which the owner reaches through field(). The owner also switches the spinner with
 * setBusy(); nothing here starts a search.
 */
#include "features/friends/presentation/search_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

SearchField::SearchField(const QString& placeholder, ColorSlot fill, qreal radius, int height, QWidget* parent)
    : QWidget(parent), _fill(fill), _radius(radius)
{
    repaintOnThemeChange(this);
    setFixedHeight(height);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    // A height of 40 gives an 18 px glyph, one of 32 a 14 px glyph.
    const int glyph = height >= 36 ? 18 : 14;
    row->addWidget(new GlyphView(QStringLiteral("search"), glyph, &HalvoColors::textMuted, QSize(glyph, glyph), this));
    _field = new QLineEdit(this);
    _field->setPlaceholderText(placeholder);
    _field->setAccessibleName(placeholder);
    _field->setFrame(false);
    // The fill is this widget's: the field itself draws no box of its own.
    _field->setStyleSheet(QStringLiteral("QLineEdit, QLineEdit:focus { background: transparent; border: none; padding: 0; }"));
    row->addWidget(_field, 1);
    _spinner = new ProgressSpinner(16, 2, nullptr, this);
    _spinner->hide();
    row->addWidget(_spinner);
    // Focus given to the whole widget lands in the field.
    setFocusProxy(_field);
    _focus = new KeyboardFocus(_field, this);
}

void SearchField::setBusy(bool busy) { _spinner->setVisible(busy); }

// isHidden() reads the spinner's own flag; isVisible() would also be false while a parent is not
// shown.
bool SearchField::isBusy() const { return !_spinner->isHidden(); }

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const HalvoColors& c = HalvoColorsContext::colors(this);
    p.setBrush(c.*_fill);
    p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    if (_focus->shown()) {
        paintInnerFocusRing(p, QRectF(rect()), _radius, focusMarkColor(c));
    }
}

} // namespace ostrim::detail
