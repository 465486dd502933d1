/*
 * The built-in emoji list is parsed from a tab-separated resource on first use and then shared by
 * the picker's lookups and the search. Skin-tone lines do not become entries of their own; they
 * are folded into the base emoji named before them. The recently picked emoji are kept apart from
 * the catalogue, in a state holder that picks update.
 */
#include "features/messages/emoji_catalog.h"

#include <QFile>
#include <QHash>

#include "features/auth/signed_in_user.h"

namespace ostrim {

namespace {

// The position in this list is the tone's index in an entry's tones, so the order must stay light
// to dark; withTone counts from 1.
const QStringList kTonePhrases{QStringLiteral("light skin tone"), QStringLiteral("medium-light skin tone"),
                               QStringLiteral("medium skin tone"), QStringLiteral("medium-dark skin tone"),
                               QStringLiteral("dark skin tone")};

QString glyphOf(const QString& group)
{
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("Smileys & Emotion"), QStringLiteral("emoji_emotions")},
        {QStringLiteral("People & Body"), QStringLiteral("emoji_people")},
        {QStringLiteral("Animals & Nature"), QStringLiteral("emoji_nature")},
        {QStringLiteral("Food & Drink"), QStringLiteral("emoji_food_beverage")},
        {QStringLiteral("Travel & Places"), QStringLiteral("emoji_transportation")},
        {QStringLiteral("Activities"), QStringLiteral("emoji_events")},
        {QStringLiteral("Objects"), QStringLiteral("emoji_objects")},
        {QStringLiteral("Symbols"), QStringLiteral("emoji_symbols")},
        {QStringLiteral("Flags"), QStringLiteral("emoji_flags")},
    };
    return glyphs.value(group, QStringLiteral("emoji_symbols"));
}

// Each line is two fields around a tab: "G" and a group name opens a group, anything else is an
// emoji and its name, added to the last group opened. A resource that cannot be opened gives an
// empty catalogue.
QList<EmojiGroup> loadCatalog()
{
    QFile file(QStringLiteral(":/emoji/emoji.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<EmojiGroup> groups;
    // Base name to its place, for attaching the skin-tone forms that follow it.
    QHash<QString, std::pair<int, int>> byName;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            continue;
        }
        const QString first = line.left(tab);
        const QString second = line.mid(tab + 1);
        if (first == QLatin1String("G")) {
            groups.append({second, glyphOf(second), {}});
            continue;
        }
        // An emoji before the first group line has nowhere to go and is skipped.
        if (groups.isEmpty()) {
            continue;
        }
        const qsizetype colon = second.indexOf(QLatin1String(": "));
        // Both tests are needed: a name may hold a colon without being a tone form, and then it is
        // an entry of its own.
        if (colon > 0 && second.contains(QLatin1String("skin tone"))) {
            // Only a single tone named after a known base; mixed tones and other forms are left out.
            const int tone = int(kTonePhrases.indexOf(second.mid(colon + 2)));
            // The text before the colon is the base name: "waving hand: dark skin tone" looks up
            // "waving hand" with tone 4.
            const auto base = byName.constFind(second.left(colon));
            if (tone >= 0 && base != byName.cend()) {
                EmojiEntry& entry = groups[base->first].entries[base->second];
                // Missing lighter tones are filled with the plain emoji so that this form lands at
                // its own index. With two forms present and tone 4 arriving, two fillers go in
                // first.
                while (entry.tones.size() < tone) {
                    entry.tones.append(entry.emoji);
                }
                // A tone whose place is already taken is ignored, so the first form wins.
                if (entry.tones.size() == tone) {
                    entry.tones.append(first);
                }
            }
            continue;
        }
        // Positions are stored rather than pointers, which would dangle when the lists grow. The
        // entry's index is its list's size before the append below.
        byName.insert(second, {int(groups.size() - 1), int(groups.last().entries.size())});
        groups.last().entries.append({first, second, {}});
    }
    for (EmojiGroup& g : groups) {
        for (EmojiEntry& e : g.entries) {
            // Callers may count on five tones or none; a set that stops before the dark form is
            // dropped.
            if (e.tones.size() != kTonePhrases.size()) {
                e.tones.clear();
            }
        }
    }
    return groups;
}

} // namespace

QString EmojiEntry::withTone(int tone) const
{
    // A tone out of range, or an emoji without tones, falls back to the plain form.
    return tone >= 1 && tone <= tones.size() ? tones.at(tone - 1) : emoji;
}

const QList<EmojiGroup>& emojiCatalog()
{
    static const QList<EmojiGroup> catalog = loadCatalog();
    return catalog;
}

QList<EmojiEntry> searchEmoji(const QString& query, int limit)
{
    // Only the query is lowered, so a name's capital letters never match. A blank query has no
    // words and finds nothing.
    const QStringList words = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<EmojiEntry> hits;
    if (words.isEmpty()) {
        return hits;
    }
    for (const EmojiGroup& g : emojiCatalog()) {
        for (const EmojiEntry& e : g.entries) {
            // Words match anywhere in the name and in any order: "face grin" finds "grinning
            // face".
            const bool all = std::all_of(words.cbegin(), words.cend(), [&](const QString& w) { return e.name.contains(w); });
            if (all) {
                hits.append(e);
                if (hits.size() >= limit) {
                    return hits;
                }
            }
        }
    }
    return hits;
}

QStringList buildRecentEmoji(state::StateHolder<QStringList>& self)
{
    // Watching the user's id is what rebuilds this holder, and so empties the list, when the
    // account changes.
    watchSignedInUserId(self);
    return {};
}

void rememberEmoji(state::Container& container, const QString& emoji)
{
    auto& recent = container.read(recentEmojiProvider.ref());
    QStringList list = recent.value();
    // Removing before prepending moves a repeated pick to the front without a duplicate: picking C
    // from A, B, C gives C, A, B.
    list.removeAll(emoji);
    list.prepend(emoji);
    while (list.size() > kMaxRecentEmoji) {
        list.removeLast();
    }
    recent.set(list);
}

} // namespace ostrim
