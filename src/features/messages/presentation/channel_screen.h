#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/state/container.h"

class QStackedWidget;
class QHBoxLayout;

namespace ostrim {

class MessageInput;
class MessageListView;
class PaneSplitter;

namespace detail {
class ChannelAppBar;
class ComposerBanner;
class EmptyChannel;
class MessageListError;
class MessageListSkeleton;
class TypingIndicator;
} // namespace detail

// The screen of a channel's route, and of a direct message's: the app bar and, by the kind
// of channel, its voice view, its game room, or its messages (list, typing line, reply and
// edit banners, composer) beside the members pane of its server. While it is open its
// channel is the notification centre's active channel and is kept read.
class ChannelScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { messages, voice, game };

    ChannelScreen(state::Container& container, QString channelId, QWidget* parent = nullptr);
    ~ChannelScreen() override;

    const QString& channelId() const { return _channelId; }
    Body body() const { return _body; }
    // The server this channel belongs to, as the members pane and slash commands use it: none
    // for a channel the channel cache does not know (a direct message).
    std::optional<QString> serverId() const;

    detail::ChannelAppBar* appBar() const { return _appBar; }
    MessageListView* list() const;
    MessageInput* composer() const;
    QWidget* membersPane() const { return _membersPane; }
    QWidget* bodyWidget() const { return _bodyWidget; }
    detail::TypingIndicator* typingIndicator() const;
    detail::ComposerBanner* replyBanner() const;
    detail::ComposerBanner* editBanner() const;
    // Which of the list area's views shows: "skeleton", "error", "empty" or "list".
    QString listState() const;
    detail::EmptyChannel* emptyView() const;
    detail::MessageListError* errorView() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshChannel();
    void rebuildBody();
    QWidget* buildMessageColumn();
    void refreshMessages();
    void refreshTyping();
    void refreshBanners();
    void refreshMembersPane();
    void refreshRowSettings();
    void loadOlder();

    state::Container& _container;
    QString _channelId;
    Body _body = Body::messages;
    bool _bodyBuilt = false;

    detail::ChannelAppBar* _appBar = nullptr;
    QHBoxLayout* _bodyRow = nullptr;
    QPointer<QWidget> _bodyWidget;
    QPointer<MessageListView> _list;
    // The messages holder's revision the list shows, while it shows one.
    std::optional<quint64> _shownRevision;
    QPointer<MessageInput> _composer;
    QPointer<QStackedWidget> _listArea;
    QPointer<detail::MessageListSkeleton> _skeleton;
    QPointer<detail::EmptyChannel> _empty;
    QPointer<detail::MessageListError> _error;
    QPointer<detail::TypingIndicator> _typing;
    QPointer<detail::ComposerBanner> _replyBanner;
    QPointer<detail::ComposerBanner> _editBanner;
    QPointer<QWidget> _membersPane;
    QPointer<PaneSplitter> _splitter;
    std::optional<QString> _membersServer;

    state::Watch _messagesWatch;
    state::Watch _typingWatch;
    state::Watch _replyWatch;
    state::Watch _editWatch;
    state::Watch _cacheWatch;
    state::Watch _selectedWatch;
    state::Watch _layoutWatch;
    state::Watch _dmsWatch;
    state::Watch _groupingWatch;
    state::Watch _userWatch;
    state::Watch _pictureWatch;
    state::Watch _windowPref;
    state::Watch _clockPref;
    state::Watch _timestampsPref;
    state::Watch _embedPref;
    state::Watch _embedWidthPref;
};

// The search over one channel's messages, as a modal dialog over `context`; returns at once.
void showChannelSearchDialog(QWidget* context, state::Container& container, const QString& channelId);

} // namespace ostrim
