#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "features/game_room/game_format.h"

namespace ostrim {

// What a "cs2_match" message's card shows, read from its metadata: live until the status
// is "over", then the result.
struct MatchCardModel {
    bool live = true;
    // The left edge and the result word: statusOnline while live, else the result colour.
    Tint edge;
    // "LIVE", or the result (or "FINAL") in upper case.
    QString badge;
    // The map (or "unknown map"), and " · " and the mode when there is one.
    QString mapLine;
    // "Round n" while live (counted from 1), else empty.
    QString roundText;
    qint64 scoreCt = 0;
    qint64 scoreT = 0;
    bool ctMine = false;
    bool tMine = false;
    QString kda;
    QString kdaCaption;
    std::optional<QString> playerName;
    // One entry per round whose winner is named, true for a CT win.
    QList<bool> roundWinsCt;

    static bool isMatch(const std::optional<QJsonObject>& metadata);
    static MatchCardModel fromMetadata(const QJsonObject& metadata);

    // A text of at least one character.
    static std::optional<QString> str(const QJsonObject& metadata, const char* key);
    // An integer as it is, a real truncated toward zero, anything else 0.
    static qint64 integer(const QJsonObject& metadata, const char* key);
};

} // namespace ostrim
