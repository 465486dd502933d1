/*
 * Decides which palette entries to show for a query and in what order. paletteResults() scores
 * each title with fuzzyScore(), sorts the matches and passes them to groupAndCap(), which splits
 * them by kind. Sorting comes before the cut, so each cap keeps the best matches of its kind.
 */
#include "features/command_palette/palette_items.h"

#include <algorithm>
#include <array>

namespace ostrim {

bool _isBoundary(QChar c)
{
    return c == u' ' || c == u'-' || c == u'_' || c == u'/' || c == u'#';
}

std::optional<int> fuzzyScore(const QString& query, const QString& title)
{
    if (query.isEmpty()) {
        return 0;
    }
    const QString q = query.toLower();
    const QString t = title.toLower();
    int score = 0;
    qsizetype previous = -1;
    for (qsizetype i = 0; i < q.size(); ++i) {
        // Takes the earliest occurrence after the previous match and does not look for a better
        // one later. "gc" in "general-chat" matches at 0 and 8: 14 for the seven skipped
        // characters, nothing for the word start after the hyphen, 1 for the length, so 15.
        const qsizetype p = t.indexOf(q.at(i), previous + 1);
        if (p < 0) {
            return std::nullopt;
        }
        if (previous >= 0) {
            score += int(2 * (p - previous - 1));
        }
        if (p > 0 && !_isBoundary(t.at(p - 1))) {
            score += i == 0 ? 4 : 1;
        }
        previous = p;
    }
    // C++ division truncates toward zero, as the score wants.
    return score + int((t.size() - q.size()) / 8);
}

QList<PaletteItem> groupAndCap(const QList<PaletteItem>& items)
{
    constexpr std::array<PaletteItemKind, 4> order{PaletteItemKind::channel, PaletteItemKind::person,
                                                   PaletteItemKind::server, PaletteItemKind::command};
    constexpr std::array<int, 4> caps{kPaletteChannelCap, kPalettePersonCap, kPaletteServerCap, kPaletteCommandCap};
    QList<PaletteItem> out;
    for (size_t k = 0; k < order.size(); ++k) {
        // The count starts again for each kind: of 15 channels the first 12 stay, and the people
        // after them are unaffected.
        int taken = 0;
        for (const PaletteItem& item : items) {
            if (taken == caps[k]) {
                break;
            }
            if (item.kind == order[k]) {
                out.append(item);
                ++taken;
            }
        }
    }
    return out;
}

QList<PaletteItem> paletteResults(const QList<PaletteItem>& items, const QString& query)
{
    if (query.isEmpty()) {
        return groupAndCap(items);
    }
    struct Scored {
        int score;
        qsizetype index;
    };
    std::vector<Scored> scored;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (const std::optional<int> s = fuzzyScore(query, items.at(i).title)) {
            scored.push_back({*s, i});
        }
    }
    // Equal scores keep their source order.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
    QList<PaletteItem> sorted;
    sorted.reserve(qsizetype(scored.size()));
    for (const Scored& s : scored) {
        sorted.append(items.at(s.index));
    }
    return groupAndCap(sorted);
}

} // namespace ostrim
