/*
 * Paints a one-line caption in the muted text colour, cut with an ellipsis where it does not fit.
 */
#include "features/friends/presentation/friends_section_label.h"

#include <QPainter>

#include "core/theme/halvo_colors.h"
#include "features/friends/presentation/friends_table.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/two_lines.h"

namespace ostrim::detail {

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QWidget(parent), _text(text)
{
    repaintOnThemeChange(this);
    setFixedHeight(28);
    setAccessibleName(text);
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(tableCaptionFont());
    p.setPen(HalvoColorsContext::colors(this).textMuted);
    // Starting at 8 leaves 20 of the 28 for the text and sets it apart from what is above.
    drawElided(p, QRectF(kTableEdge, 8, width() - 2 * kTableEdge, height() - 8), _text);
}

} // namespace ostrim::detail
