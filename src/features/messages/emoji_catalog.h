#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/state/state_holder.h"

namespace ostrim {

struct EmojiEntry {
    QString emoji;
    QString name; // the English name ("grinning face"), what the search matches
    // The five skin-tone forms, light to dark, for emoji that have them; else empty.
    QStringList tones;
    // The form to show and insert for a tone (0: none, 1 light ... 5 dark).
    QString withTone(int tone) const;
};

struct EmojiGroup {
    QString name; // "Smileys & Emotion"
    QString glyph; // the category bar's icon
    QList<EmojiEntry> entries;
};

// Every emoji of the built-in list (from Unicode's emoji test data), grouped as Unicode
// groups them; read once.
const QList<EmojiGroup>& emojiCatalog();

// Emoji whose English name holds every word of the query, in catalogue order.
QList<EmojiEntry> searchEmoji(const QString& query, int limit = 200);

// The emoji picked most recently, newest first, at most 28. Per signed-in user and for this
// run only: another account starts with none.
inline constexpr int kMaxRecentEmoji = 28;
QStringList buildRecentEmoji(state::StateHolder<QStringList>& self);
inline const state::StateProvider<QStringList> recentEmojiProvider{buildRecentEmoji};
void rememberEmoji(state::Container& container, const QString& emoji);

} // namespace ostrim
