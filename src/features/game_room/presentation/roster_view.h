#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "core/state/container.h"
#include "features/game_room/game_room_records.h"
#include "shared/widgets/pressable.h"

class QScrollArea;
class QVBoxLayout;

namespace ostrim {

namespace detail {
class Chip;
}
class StatValue;
class UserAvatar;

namespace detail {
class Tween;
}

// A headline number over its caption, in a column 44 pixels wide.
StatValue* makeHeadline(const QString& label, const QString& value);

// One linked member in the roster: avatar and presence, names and what they play, and
// their ranks and headline numbers on a line that wraps. The whole row is clickable.
class PlayerRow : public detail::Pressable {
    Q_OBJECT
public:
    PlayerRow(const GameRoomPlayer& player, bool selected, bool playing, std::function<void()> onTap,
              QWidget* parent = nullptr);

    const GameRoomPlayer& player() const { return _player; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // Whether the activity map says the player is in Counter-Strike 2 now.
    void setPlaying(bool playing);
    // The pill after the name ("IN CS2", the game), nullptr when none shows.
    detail::Chip* pill() const { return _pill; }
    UserAvatar* avatar() const { return _avatar; }
    // The ranks and headline numbers, in their order on the line.
    const QList<QWidget*>& numberItems() const { return _numbers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placePill();

    GameRoomPlayer _player;
    bool _selected;
    bool _playing;
    detail::Tween* _selection;
    UserAvatar* _avatar;
    QWidget* _nameLine;
    detail::Chip* _pill = nullptr;
    QList<QWidget*> _numbers;
};

// The roster's header: the title and link counts with "Live tracking" and Refresh, and,
// when anything needs saying, a second line with the Steam link button and the pills of
// services the server has no key for.
class GameRoomHeader : public QWidget {
    Q_OBJECT
public:
    GameRoomHeader(state::Container& container, const GameRoomRoster& roster, const QString& channelId, bool meLinked,
                   std::function<void()> onRefresh, QWidget* parent = nullptr);

    // The second line, nullptr when nothing shows on it.
    QWidget* secondLine() const { return _secondLine; }

private:
    QWidget* _secondLine = nullptr;
};

// The roster side of the game room: the header, captions, one row per player in the
// roster's order and the credits; or, with nobody linked, the header over an empty state.
// It follows the signed-in user (for the link button) and the game activity map.
class RosterBody : public QWidget {
    Q_OBJECT
public:
    RosterBody(state::Container& container, GameRoomRoster roster, QString channelId, std::optional<QString> selectedUserId,
               std::function<void(const QString&)> onSelect, std::function<void()> onRefresh, QWidget* parent = nullptr);

    void setSelectedUserId(const std::optional<QString>& userId);
    // Places the channel's match cards under the header (the view stays its owner's: it is
    // taken back before this body goes).
    void setMatches(QWidget* matches);
    const QList<PlayerRow*>& rows() const { return _rows; }
    GameRoomHeader* header() const { return _header; }
    QScrollArea* scrollArea() const { return _scroll; }

private:
    void buildHeader();
    void applyActivity();

    state::Container& _container;
    GameRoomRoster _roster;
    QString _channelId;
    std::function<void(const QString&)> _onSelect;
    std::function<void()> _onRefresh;
    std::optional<QString> _meId;
    QList<PlayerRow*> _rows;
    GameRoomHeader* _header = nullptr;
    QWidget* _headerSlot = nullptr;
    QVBoxLayout* _matchesSlot = nullptr;
    QScrollArea* _scroll = nullptr;
    state::Watch _user;
    state::Watch _activity;
};

} // namespace ostrim
