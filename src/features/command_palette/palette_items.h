#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "core/state/state_holder.h"

namespace ostrim {

// In the order the palette groups them.
enum class PaletteItemKind { channel, person, server, command };

// One entry of the command palette.
struct PaletteItem {
    PaletteItemKind kind = PaletteItemKind::command;
    // Shown and searched.
    QString title;
    // A key cap at the right end of the row; none when empty.
    QString hint;
    // Glyph name shown before the title.
    QString icon;
    std::function<void()> run;
};

// True while a palette is open; only showCommandPalette sets it, so there is never a second.
inline const state::StateProvider<bool> paletteOpenProvider{[](auto&) { return false; }};

// The separators a match may follow without penalty.
bool _isBoundary(QChar c);

// How well `query` matches `title` as a subsequence, lower is better; none when it does
// not. Positions and lengths are those of the lower-cased texts in UTF-16 code units:
// two points per title character skipped between matches, four when the first match does
// not start a word and one for each later one that does not, plus an eighth of the
// characters the title has beyond the query (integer division).
std::optional<int> fuzzyScore(const QString& query, const QString& title);

// Per-kind caps of the shown entries.
inline constexpr int kPaletteChannelCap = 12;
inline constexpr int kPalettePersonCap = 8;
inline constexpr int kPaletteServerCap = 12;
inline constexpr int kPaletteCommandCap = 12;

// Channels, people, servers, commands, each kind keeping its incoming order and cut to its cap.
QList<PaletteItem> groupAndCap(const QList<PaletteItem>& items);

// The entries to show for a query: all of them grouped when it is empty (not trimmed: blanks
// are scored like any text), else the matching ones by ascending score, then grouped.
QList<PaletteItem> paletteResults(const QList<PaletteItem>& items, const QString& query);

} // namespace ostrim
