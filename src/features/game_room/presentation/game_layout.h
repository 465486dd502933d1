#pragma once

#include <optional>

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include "core/theme/app_typography.h"
#include "shared/models/user.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace game {

// A face of the type scale's family at any size and weight.
QFont font(int pixelSize, int weight);
// Small upper-case captions under values.
QFont captionFont(int pixelSize = 10);

detail::TextLabel* paragraph(const QString& text, TextStyle style, detail::ColorSlot color = nullptr);
QWidget* column(const QList<QWidget*>& items, int spacing);
// Items at their own widths from the left.
QWidget* row(const QList<QWidget*>& items, int spacing);
QWidget* leftAligned(QWidget* item);
// Lines the items of rows up in columns, whatever each one holds: the n-th item of every
// row is made as wide as the widest n-th item, so that what follows it starts at one place
// in every row (and rows that wrap, wrap alike). A column with nothing in it takes no room.
void alignColumns(const QList<QList<QWidget*>>& rows);

// The presence dot of a player's status: online while playing or online, offline when
// offline, none when unknown.
std::optional<UserStatus> presenceOf(const QString& status);

} // namespace game

} // namespace ostrim
