/*
 * Declares the widget behind one voice channel's call, along with the parts that other code may
 * reach through its accessors. The widget reads its state through a container it only refers to,
 * and keeps the watches, the child widgets and the list of user tiles as members. Joining,
 * leaving, rejoining and sharing are coroutines, so a call to one can return before its work is
 * done. The child pointers start null and the accessors return them as they are, so a caller has
 * to allow for a part that has not been built.
 */
#pragma once

#include <memory>

#include <QAbstractButton>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "core/voice_room/voice_room.h"

class QStackedLayout;
class QVBoxLayout;

namespace ostrim {

class ScreenShareVideo;
class ScreenShareBrightnessControl;

namespace detail {
class VoiceControlButton;
class VoiceUserTile;
class VoiceUserMenu;
class MiniLevelBar;
class TextLabel;
class GlyphView;
class KitButton;
class IconButton;
class ElidedLabel;
class TintDot;
class Chip;
} // namespace detail

// What the channel screen shows for a voice channel: its call. Opening it joins the channel
// (leaving any other call); it shows who is in the channel and who speaks, the own level,
// the first screen share and the call's controls. Closing it leaves the call running.
class VoiceChannelView : public QWidget {
    Q_OBJECT
public:
    VoiceChannelView(state::Container& container, QString channelId, QString channelName, QWidget* parent = nullptr);
    ~VoiceChannelView() override;
    // The channel's server, named to the member if they are put out of it during the call.
    void setServerName(QString name) { _serverName = std::move(name); }

    // One entry of the share list: the text to show and the video itself. The shared pointer keeps
    // the track alive for as long as a copy of the entry exists, whatever else lets go of it.
    struct Share {
        QString label;
        std::shared_ptr<voice::VideoTrack> track;
    };

    bool isJoining() const { return _joining; }
    bool isConnectedHere() const;
    QString badgeText() const;
    QString levelWord() const;
    // Returns a copy of the list, but the tiles in it are the view's own widgets, so a caller
    // should not keep them beyond the moment it asks.
    QList<detail::VoiceUserTile*> userTiles() const { return _tiles; }
    detail::VoiceControlButton* muteButton() const { return _mute; }
    detail::VoiceControlButton* deafenButton() const { return _deafen; }
    detail::VoiceControlButton* shareButton() const { return _share; }
    detail::VoiceControlButton* settingsButton() const { return _settings; }
    detail::VoiceControlButton* disconnectButton() const { return _disconnect; }
    QAbstractButton* joinButton() const { return _joinButton; }
    QWidget* shareBanner() const { return _banner; }
    QWidget* controlBar() const { return _controls; }
    QWidget* joinBar() const { return _joinBar; }
    QString mainText() const;
    ScreenShareVideo* shownShare() const { return _video; }
    QString shownShareLabel() const;
    QWidget* fullscreenButton() const { return _fullscreenButton; }
    detail::VoiceUserMenu* userMenu() const;

    QList<Share> _screenShareTracks() const;
    QCoro::Task<> _joinVoice();
    QCoro::Task<> _leaveVoice();
    QCoro::Task<> _rejoinVoice();
    QCoro::Task<> _toggleScreenShare();
    void _showUserContextMenu(QPoint globalPos, const QString& userId, const QString& name);
    // Takes the track by value, so the call holds its own share of it while it runs.
    void _openFullscreen(std::shared_ptr<voice::VideoTrack> track);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _initVoice();
    void _setupRoomListener();
    void _onRoomChanged();
    void refresh();
    void refreshUsers();
    void refreshShare();
    QWidget* buildBanner();
    QWidget* buildLevelRow();
    QWidget* buildMain();
    QWidget* buildJoinBar();
    QWidget* buildControls();

    // A reference, not a copy: the container has to outlive this view.
    state::Container& _container;
    QString _channelId;
    QString _channelName;
    QString _serverName;
    bool _joining = false;
    bool _initialised = false;
    QSet<QString> _knownRemote;
    // Becomes null by itself when the room is deleted, so comparing against it cannot touch a dead
    // object.
    QPointer<voice::VoiceRoom> _seenRoom;

    // As members, the watches are destroyed before the QWidget base deletes the child widgets.
    state::Watch _sessionWatch;
    state::Watch _usersWatch;
    state::Watch _levelWatch;
    state::Watch _speakersWatch;
    state::Watch _mutesWatch;
    state::Watch _authWatch;

    // The call's state ("Connected · 3 people"), in its tone.
    detail::Chip* _badge = nullptr;
    QWidget* _banner = nullptr;
    QWidget* _levelRow = nullptr;
    detail::GlyphView* _levelIcon = nullptr;
    detail::GlyphView* _levelIconOff = nullptr;
    detail::MiniLevelBar* _levelBar = nullptr;
    detail::TextLabel* _levelText = nullptr;
    QStackedLayout* _mainStack = nullptr;
    detail::TextLabel* _joiningText = nullptr;
    detail::TextLabel* _emptyText = nullptr;
    QWidget* _contentPage = nullptr;
    QWidget* _shareBox = nullptr;
    ScreenShareVideo* _video = nullptr;
    QString _videoLabel;
    detail::TextLabel* _shareLabel = nullptr;
    QWidget* _fullscreenButton = nullptr;
    QWidget* _usersPanel = nullptr;
    QVBoxLayout* _usersLayout = nullptr;
    // Plain pointers that do not notice a deleted tile, so the list must change whenever tiles are
    // removed.
    QList<detail::VoiceUserTile*> _tiles;
    QWidget* _joinBar = nullptr;
    QAbstractButton* _joinButton = nullptr;
    QWidget* _controls = nullptr;
    detail::VoiceControlButton* _mute = nullptr;
    detail::VoiceControlButton* _deafen = nullptr;
    detail::VoiceControlButton* _share = nullptr;
    detail::VoiceControlButton* _settings = nullptr;
    detail::VoiceControlButton* _disconnect = nullptr;
    // A QPointer because the menu can be deleted while the view lives on; it then reads as null.
    QPointer<detail::VoiceUserMenu> _menu;
};

} // namespace ostrim
