#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/state/container.h"

class QHBoxLayout;
class QTimer;
class QVBoxLayout;

namespace ostrim {

class RosterBody;
namespace detail {
class FocusParking;
}

// One member's detail in the game room: a skeleton while it first loads, the error with
// a retry, or the detail. A reload keeps what is shown until its result arrives.
class PlayerDetailView : public QWidget {
    Q_OBJECT
public:
    PlayerDetailView(state::Container& container, QString serverId, QString userId, std::function<void()> onBack = {},
                     QWidget* parent = nullptr);
    ~PlayerDetailView() override;

    const QString& userId() const { return _userId; }
    // Rebuilds the shown detail with or without the back control (no new request).
    void setOnBack(std::function<void()> onBack);
    bool hasBack() const { return bool(_onBack); }
    QWidget* shown() const { return _shown; }
    // A focus inside `from` (the roster giving way to this detail) goes to the detail's first
    // control, now or once it has loaded.
    void takeFocusFrom(QWidget* from);

private:
    void redraw(bool force = false);

    state::Container& _container;
    QString _serverId;
    QString _userId;
    std::function<void()> _onBack;
    QVBoxLayout* _layout;
    std::unique_ptr<detail::FocusParking> _parking;
    QWidget* _shown = nullptr;
    enum class Showing { nothing, skeleton, error, data } _showing = Showing::nothing;
    state::Watch _watch;
};

// What the channel screen shows for a game channel: the server's game room, with the
// roster and, for a selected member, the detail beside it (1100 pixels and wider) or in
// its place. Both refresh every minute while the view exists.
class GameRoomView : public QWidget {
    Q_OBJECT
public:
    // An empty `serverId` means the room was opened without its server.
    GameRoomView(state::Container& container, QString serverId, QString channelId, QWidget* parent = nullptr,
                 std::chrono::milliseconds refreshInterval = std::chrono::seconds(60));
    ~GameRoomView() override;

    static constexpr int wideFrom = 1100;
    static constexpr int detailWidth = 440;

    bool isWide() const { return _wide; }
    const std::optional<QString>& selectedUserId() const { return _selectedUserId; }
    // The roster once it has loaded, else nullptr.
    RosterBody* rosterBody() const;
    QWidget* rosterArea() const { return _rosterArea; }
    PlayerDetailView* detailView() const { return _detail; }

    // The channel's match cards, shown under the roster's header (ownership taken).
    void setMatches(QWidget* matches);
    QWidget* matches() const { return _matches; }

    void _select(std::optional<QString> userId);
    void _refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRoster();
    void placeDetail();

    state::Container& _container;
    QString _serverId;
    QString _channelId;
    QTimer* _timer;
    std::optional<QString> _selectedUserId;
    bool _wide = false;

    QHBoxLayout* _row = nullptr;
    QWidget* _rosterArea = nullptr;
    QVBoxLayout* _rosterLayout = nullptr;
    std::unique_ptr<detail::FocusParking> _rosterParking;
    QWidget* _rosterShown = nullptr;
    enum class Showing { nothing, skeleton, error, data } _rosterShowing = Showing::nothing;
    QWidget* _divider = nullptr;
    QWidget* _detailPane = nullptr;
    PlayerDetailView* _detail = nullptr;
    QPointer<QWidget> _matches;
    state::Watch _roster;
};

} // namespace ostrim
