#pragma once

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include "core/state/container.h"
#include "features/channels/channel_look.h"
#include "shared/models/channel.h"

class QVBoxLayout;

namespace ostrim {

class RouterLink;

namespace detail {

class Tween;

// One occupant of a voice channel under its tile: a small avatar with a speaking ring and
// the name, with a crossed-out microphone while muted.
class OccupantRow : public QWidget {
    Q_OBJECT
public:
    OccupantRow(state::Container& container, const QJsonObject& user, QWidget* parent = nullptr);

    void setUser(const QJsonObject& user);
    QString name() const { return _name; }
    QString initial() const;
    bool isSpeaking() const { return _speaking; }
    bool showsMuted() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void watchSpeaking();

    state::Container& _container;
    QJsonObject _user;
    QString _name;
    bool _speaking = false;
    state::Watch _speakers;
    Tween* _size;
};

// The painted row of a channel tile: glyph, name, unread badge or occupant count.
class TileRow;

// One channel of the channel pane. A voice tile watches its channel's occupants and lists
// them below its row; every other tile watches the channel's unread count while it is not
// the selected one.
class ChannelTile : public QWidget {
    Q_OBJECT
public:
    ChannelTile(state::Container& container, RouterLink* link, QString serverId, Channel channel, bool branch,
                QWidget* parent = nullptr);

    const Channel& channel() const { return _channel; }
    void setChannel(const Channel& channel, bool branch);
    bool isBranch() const { return _branch; }
    bool isSelected() const { return _selected; }
    bool isHovered() const;
    // The count shown: 0 while selected.
    int unreadCount() const { return _selected ? 0 : _unread; }
    // "1" to "99", "99+" from 100; empty when no badge shows (none, selected, or voice).
    QString badgeText() const;
    QString shownName() const;
    QString glyph() const { return channelGlyph(_channel.type, _branch); }
    bool isBold() const { return unreadCount() > 0; }
    QList<OccupantRow*> occupantRows() const;
    int occupantCount() const { return int(_occupants.size()); }
    QWidget* row() const;

    void refreshSelection();
    // What a click on the tile does: the channel's location replaces the current one.
    void open();
    void openContextMenu(QPoint globalPos);

private:
    friend class TileRow;
    void rewatch();
    void refreshOccupants();

    state::Container& _container;
    QPointer<RouterLink> _link;
    QString _serverId;
    Channel _channel;
    bool _branch;
    bool _selected = false;
    void refreshName();
    int _unread = 0;
    QList<QJsonObject> _occupants;
    TileRow* _row;
    QVBoxLayout* _occupantLayout;
    QHash<QString, QPointer<OccupantRow>> _occupantRows;
    state::Watch _unreadWatch;
    state::Watch _usersWatch;
};

} // namespace detail
} // namespace ostrim
