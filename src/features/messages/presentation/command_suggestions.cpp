/*
 * Paints the command rows over a raised, rounded box: a tinted chip with the name, then the
 * description, elided to the room left. The constructor ties in hover tracking, accessibility and
 * theme repaints. Painting takes its rows from rowRect(), as hover and clicks do, so what is drawn
 * and what is hit stay together.
 */
#include "features/messages/presentation/command_suggestions.h"

#include <algorithm>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

using SuggestionsAccessible = PaintedListOf<CommandSuggestions, QAccessible::List, &CommandSuggestions::rowCount,
                                            &CommandSuggestions::row, &CommandSuggestions::currentRow>;

} // namespace

CommandSuggestions::CommandSuggestions(std::function<void(const QString&)> onChoose, QWidget* parent)
    : QWidget(parent), _onChoose(std::move(onChoose)),
      _hover(new HoverIndex(this, [this](QPoint pos) { return indexAt(pos); }, [this](int i) { return rowRect(i); }))
{
    installAccessibleFactory(SuggestionsAccessible::factory);
    repaintOnThemeChange(this);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Command suggestions"));
    // A child widget would otherwise appear along with its parent; the list waits until it is
    // shown explicitly.
    hide();
}

void CommandSuggestions::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surfaceRaised);
    // A 1 px pen is centred on its path, so half a pixel inwards puts the border on whole pixels
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QFont chip = AppTypography::font(TextStyle::labelMedium);
    chip.setWeight(QFont::DemiBold);
    const QFont text = AppTypography::font(TextStyle::bodyMedium);
    // The descriptions in one column, after the widest command.
    qreal widest = 0;
    for (const SlashCommand& cmd : _commands) {
        // The 16 px are the chip's padding, 8 on each side, and must match cw below, or the
        // descriptions would no longer clear the widest chip.
        widest = std::max(widest, QFontMetricsF(chip).horizontalAdvance(cmd.name) + 16);
    }
    for (int i = 0; i < int(_commands.size()); ++i) {
        const QRect r = rowRect(i);
        // A row both hovered and chosen gets the chosen row's fill.
        if (i == _hover->index() || i == _current) {
            p.setPen(Qt::NoPen);
            p.setBrush(i == _current ? c.pressedOverlay : c.hoverOverlay);
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        const SlashCommand& cmd = _commands.at(i);
        const qreal cw = QFontMetricsF(chip).horizontalAdvance(cmd.name) + 16;
        const QRectF chipBox(r.left() + 8, r.center().y() - 11, cw, 22);
        QColor fill = c.accent;
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(chipBox, 6, 6);
        p.setFont(chip);
        p.setPen(c.accent);
        p.drawText(chipBox, Qt::AlignCenter, cmd.name);
        p.setFont(text);
        p.setPen(c.textSecondary);
        // With a widest chip of 80 px, and rows starting at 4, every description starts at 4 + 8 +
        // 80 + 12 = 104.
        const qreal column = r.left() + 8 + widest + 12;
        const QRectF desc(column, r.top(), r.right() - column - 8, r.height());
        p.drawText(desc, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(text).elidedText(cmd.description, Qt::ElideRight, desc.width()));
        // Drawn last so that the chip and the text don't cover the mark.
        if (i == _current) {
            paintFocusMark(p, QRectF(r), 6, focusMarkColor(c, c.surfaceRaised, c.surfaceRaised));
        }
    }
}

} // namespace ostrim::detail
