/*
 * Paints the composer's AI strip, drop target and surrounding box by hand. Each paint looks its
 * colours up afresh, so a theme change needs only the repaint that each constructor arranges. The
 * strip and the drop target start hidden at a fixed height and wait for their owner to show them.
 * The box keeps no drag state: it asks its callback while painting, so the owner has to repaint it
 * when the answer changes.
 */
#include "features/messages/presentation/composer_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPen>

#include <utility>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

AiStrip::AiStrip(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new ProgressSpinner(14, 2, &HalvoColors::accent, this));
    auto* text = new TextLabel(QStringLiteral("Ostrim AI is thinking..."), TextStyle::bodySmall, &HalvoColors::accent, this);
    row->addWidget(text);
    row->addStretch(1);
    hide();
}

void AiStrip::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A copy, so that setting the alpha leaves the theme's accent as it is.
    QColor fill = c.accent;
    fill.setAlphaF(0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

DropZone::DropZone(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(72);
    hide();
}

void DropZone::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = c.accent;
    fill.setAlphaF(0.08);
    p.setPen(QPen(c.accent, 1.5, Qt::DashLine));
    p.setBrush(fill);
    // The outline is 1.5 wide, 0.75 to each side of its path; the inset of 1 keeps it from being
    // cut at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    const QRectF icon(width() / 2.0 - 80, height() / 2.0 - 12, 24, 24);
    Icons::paint(p, icon, QStringLiteral("upload_file"), c.accent);
    QFont title = AppTypography::font(TextStyle::titleSmall);
    p.setFont(title);
    p.setPen(c.accent);
    p.drawText(QRectF(icon.right() + 10, icon.top() - 4, 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Drop to upload"));
    p.setFont(AppTypography::font(TextStyle::bodySmall));
    p.setPen(c.textSecondary);
    p.drawText(QRectF(icon.right() + 10, icon.top() + 14, 200, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Up to 25 MB"));
}

ComposerBox::ComposerBox(std::function<bool()> dragging, QWidget* parent) : QWidget(parent), _dragging(std::move(dragging))
{
    repaintOnThemeChange(this);
}

void ComposerBox::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The callback must not be empty, since calling an empty std::function throws.
    p.setPen(_dragging() ? QPen(c.accent, 1.5) : Qt::NoPen);
    p.setBrush(c.surfaceRaised);
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawRoundedRect(shape, 10, 10);
    // Null until ringFor() is called. The drag outline takes the place of the ring, so the two are
    // not drawn together.
    if (_focus && _focus->shown() && !_dragging()) {
        paintInnerFocusRing(p, shape, 10, focusMarkColor(c));
    }
}

void ComposerBox::ringFor(QWidget* field) { _focus = new KeyboardFocus(field, this); }

} // namespace ostrim::detail
