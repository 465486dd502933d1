/*
 * Small independent helpers for the game widgets: fonts derived from the app's body style, box
 * containers, equal column widths across separate rows, and a mapping from status text to
 * presence.
 */
#include "features/game_room/presentation/game_layout.h"

#include <algorithm>

#include "shared/widgets/box_layouts.h"

namespace ostrim {

namespace game {

// Only size and weight are replaced; the family and the rest come from the body style. The size
// must be above zero.
QFont font(int pixelSize, int weight)
{
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont captionFont(int pixelSize)
{
    QFont f = font(pixelSize, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

detail::TextLabel* paragraph(const QString& text, TextStyle style, detail::ColorSlot color)
{
    auto* label = new detail::TextLabel(text, style, color);
    label->setWordWrap(true);
    return label;
}

QWidget* column(const QList<QWidget*>& items, int spacing) { return vbox(items, spacing); }
QWidget* row(const QList<QWidget*>& items, int spacing) { return hbox(items, spacing); }
QWidget* leftAligned(QWidget* item) { return hbox({item}, 0); }

// Rows may differ in length. Since the current minimum counts in the measurement, a repeated call
// can widen a column but never narrow it.
void alignColumns(const QList<QList<QWidget*>>& rows)
{
    qsizetype columns = 0;
    for (const QList<QWidget*>& row : rows) {
        columns = std::max(columns, row.size());
    }
    for (qsizetype n = 0; n < columns; ++n) {
        int widest = 0;
        for (const QList<QWidget*>& row : rows) {
            if (n < row.size()) {
                // As wide as its layout would make it (a fixed width holds over the hint).
                const QWidget* item = row.at(n);
                // A hint of 80 with a maximum of 60 counts as 60, and a hint of 30 with a minimum
                // of 50 as 50, so the column becomes 60.
                widest = std::max(widest,
                                  std::max(std::min(item->sizeHint().width(), item->maximumWidth()), item->minimumWidth()));
            }
        }
        for (const QList<QWidget*>& row : rows) {
            if (n < row.size()) {
                row.at(n)->setMinimumWidth(widest);
                // Hiding an entirely empty column also removes the spacing around it. Nothing here
                // shows it again.
                if (widest == 0) {
                    row.at(n)->hide();
                }
            }
        }
    }
}

std::optional<UserStatus> presenceOf(const QString& status)
{
    if (status == u"in_cs2" || status == u"in_game" || status == u"online") {
        return UserStatus::online;
    }
    if (status == u"offline") {
        return UserStatus::offline;
    }
    // An unknown status gives none, leaving the choice to the caller.
    return std::nullopt;
}

} // namespace game

} // namespace ostrim
