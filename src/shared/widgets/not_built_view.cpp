/*
 * Lays out a glyph, a title made from the screen's name and the location as one centred column,
 * and fills the background behind them. The colours come from the theme at paint time, so a theme
 * change needs only a repaint.
 */
#include "shared/widgets/not_built_view.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

NotBuiltView::NotBuiltView(const QString& screen, const QString& location, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notBuiltView"));
    detail::repaintOnThemeChange(this);
    auto* column = new QVBoxLayout(this);
    // The gaps are the explicit 12 and 4 below; the style's own spacing would add to them.
    column->setSpacing(0);
    // Equal stretches here and at the end share the spare height, which keeps the column in the
    // middle.
    column->addStretch(1);
    column->addWidget(new detail::GlyphView(QStringLiteral("construction"), 24, &HalvoColors::textMuted, QSize(24, 24), this),
                      0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* title = new detail::TextLabel(screen + QStringLiteral(" is not built yet"), TextStyle::titleSmall, nullptr, this);
    title->setObjectName(QStringLiteral("notBuiltTitle"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(4);
    auto* where = new detail::TextLabel(location, TextStyle::bodySmall, &HalvoColors::textMuted, this);
    where->setAlignment(Qt::AlignHCenter);
    column->addWidget(where);
    column->addStretch(1);
}

void NotBuiltView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

} // namespace ostrim
