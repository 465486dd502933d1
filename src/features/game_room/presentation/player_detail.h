#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "core/state/container.h"
#include "features/game_room/game_format.h"
#include "features/game_room/game_room_records.h"

namespace ostrim {

namespace detail {
class Chip;
}

// A block of the player detail: its title in upper case (with an optional pill at the end
// of the title line) over either the reason it is empty or its content.
class Section : public QWidget {
    Q_OBJECT
public:
    Section(const QString& title, QWidget* child, std::optional<QString> reason = std::nullopt,
            detail::Chip* trailing = nullptr, QWidget* parent = nullptr);

    QString title() const { return _title; }
    const std::optional<QString>& reason() const { return _reason; }
    QWidget* child() const { return _child; }

private:
    QString _title;
    std::optional<QString> _reason;
    QWidget* _child;
};

// A rounded card with a large value, its label and, unless it is "none", its source.
class StatTile : public QWidget {
    Q_OBJECT
public:
    StatTile(const QString& label, const QString& value, std::optional<QString> source = std::nullopt,
             std::optional<Tint> valueColor = std::nullopt, int width = 118, QWidget* parent = nullptr);

    QString label() const { return _label; }
    QString value() const { return _value; }
    // As shown (upper case); empty when no source line shows.
    QString sourceLine() const { return _source; }
    Tint valueTint() const { return _tint; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    QString _value;
    QString _source;
    Tint _tint;
};

namespace game {

// The reason under the FACEIT maps: the player's FACEIT reason, else the reason of a stats
// status that is not "ok", else "No map data yet." without maps.
std::optional<QString> faceitSectionReason(const PlayerSources& sources, const std::optional<QString>& statsStatus,
                                           bool noMaps);

// The match count of the overview and the source it came from.
struct SourcedCount {
    std::optional<qint64> value;
    QString source;
};
SourcedCount matchCount(const std::optional<SteamLifetime>& steam, const std::optional<LeetifyProfile>& leetify,
                        const std::optional<FaceitProfile>& faceit);

} // namespace game

// The right pane of the game room: one member in depth, as one scrolling column. Links
// open only when they are http or https; one that does not open changes nothing.
class PlayerDetailContent : public QWidget {
    Q_OBJECT
public:
    PlayerDetailContent(state::Container& container, const GameRoomPlayerDetail& detail, std::function<void()> onBack,
                        std::function<void()> onRefresh, QWidget* parent = nullptr);

    QList<Section*> sections() const;
    // A section by its title as given (not upper-cased), or nullptr.
    Section* section(const QString& title) const;
    QWidget* backButton() const { return _back; }

private:
    QWidget* _back = nullptr;
};

} // namespace ostrim
