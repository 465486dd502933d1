#pragma once

#include <QPointer>
#include <QWidget>

#include "core/state/container.h"
#include "shared/models/channel.h"

namespace ostrim {

class ProgressSpinner;

class LazyList;
class LazyListPane;
class RouterLink;

namespace detail {
class CategorySection;
class ServerHeader;
class UserPanel;
class VoiceStatusBar;
} // namespace detail

// The channel pane of one server: its header, its categories with their channel tiles
// (built only for the categories in or near view), the voice bar and the user panel. After
// every list it draws it adds the channels to the channel cache and seeds the notification
// centre with their unread counts.
class ChannelListPanel : public QWidget {
    Q_OBJECT
public:
    ChannelListPanel(state::Container& container, QString serverId, QWidget* parent = nullptr);

    const QString& serverId() const { return _serverId; }

    detail::ServerHeader* header() const { return _header; }
    LazyList* list() const { return _list; }
    // What the list area shows now: the spinner, the error view or the list.
    QWidget* shownArea() const;
    ProgressSpinner* spinner() const { return _spinner; }
    detail::VoiceStatusBar* voiceBar() const { return _voiceBar; }
    detail::UserPanel* userPanel() const { return _userPanel; }
    // The category sections that exist now, top to bottom.
    QList<detail::CategorySection*> builtSections() const;
    RouterLink* routerLink() const { return _link; }

Q_SIGNALS:
    // The channel cache and the unread seeds have taken the list just drawn.
    void listRecorded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void recordAfterFrame(const QList<ChannelCategory>& categories);

    state::Container& _container;
    QString _serverId;
    RouterLink* _link;
    detail::ServerHeader* _header;
    LazyListPane* _area;
    ProgressSpinner* _spinner;
    LazyList* _list;
    detail::VoiceStatusBar* _voiceBar;
    detail::UserPanel* _userPanel;
    state::Watch _channelsWatch;
};

} // namespace ostrim
