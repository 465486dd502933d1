/*
 * Keeps a channel's screen in step with the app state: an app bar on top and below it one body,
 * with a splitter and a members pane to its right when they apply. refreshChannel reads the cached
 * channel, picks the body from its type and has rebuildBody replace the widget when that choice
 * changes. For messages, buildMessageColumn creates the list, typing line, banners and composer
 * and subscribes to the holders behind them; changes then lead to refresh methods that reread the
 * current state and push it into the widgets. Those widgets sit in QPointers that are tested
 * before use, because a body can be replaced while the screen lives on.
 */
#include "features/messages/presentation/channel_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/layout/pane_layout_provider.h"
#include "core/logging/log_categories.h"
#include "core/theme/halvo_colors.h"
#include "features/auth/auth_notifier.h"
#include "core/network/friendly_error.h"
#include "core/settings/appearance_prefs_provider.h"
#include "core/settings/prefs_controller.h"
#include "features/auth/signed_in_user.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channel_look.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/game_room/presentation/game_room_view.h"
#include "features/messages/messages_notifier.h"
#include "features/messages/presentation/channel_match_cards.h"
#include "features/messages/presentation/channel_app_bar.h"
#include "features/messages/presentation/message_list_states.h"
#include "features/messages/presentation/typing_indicator.h"
#include "features/messages/presentation/composer_banner.h"
#include "features/messages/presentation/message_actions.h"
#include "features/messages/presentation/message_input.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/notifications/notifications_notifier.h"
#include "features/people/presentation/members_panel.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "features/voice/presentation/voice_channel_view.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/pane_splitter.h"

namespace ostrim {

namespace {

// Null for an id the cache does not hold, which the screen treats as a direct message. Callers
// look the channel up afresh in each method and do not keep the pointer.
const Channel* cachedChannel(state::Container& c, const QString& id)
{
    return c.read(channelCacheProvider.ref()).value().find(id);
}

// Takes the holder by QPointer and nothing of the screen, so a page still loading when the screen
// closes touches no dead widget. The holder is not used again after the await.
QCoro::Task<> loadOlderQuietly(QPointer<MessagesNotifier> list)
{
    if (!list) {
        co_return;
    }
    try {
        co_await list->loadMore();
    } catch (const std::exception& e) {
        // The next scroll towards the top tries again.
        qCDebug(lcMessages).noquote() << QStringLiteral("[Messages] older page failed: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

// The app bar and the body row must exist before refreshChannel runs, since it fills the first and
// inserts into the second. The parameter has been moved from by the time the body runs, so
// everything here reads _channelId.
ChannelScreen::ChannelScreen(state::Container& container, QString channelId, QWidget* parent)
    : QWidget(parent), _container(container), _channelId(std::move(channelId))
{
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _appBar = new detail::ChannelAppBar([this] { showChannelSearchDialog(this, _container, _channelId); },
                                        [this] { _container.read(paneLayoutProvider.ref()).toggleMembers(); }, this);
    column->addWidget(_appBar);
    _bodyRow = new QHBoxLayout;
    _bodyRow->setContentsMargins(0, 0, 0, 0);
    _bodyRow->setSpacing(0);
    column->addLayout(_bodyRow, 1);

    _cacheWatch = container.watch(channelCacheProvider.ref(), [this] { refreshChannel(); });
    _selectedWatch = container.watch(selectedServerIdProvider.ref(), [this] { refreshMembersPane(); });
    _layoutWatch = container.watch(paneLayoutProvider.ref(), [this] {
        refreshMembersPane();
        _appBar->setMembersVisible(_container.read(paneLayoutProvider.ref()).current().membersVisible);
    });
    _appBar->setMembersVisible(container.read(paneLayoutProvider.ref()).current().membersVisible);
    // Builds the first body; the watches above only bring later changes.
    refreshChannel();

    // Marked read once the screen has been drawn.
    QTimer::singleShot(0, this, [this] { _container.read(messagesProvider(_channelId)).markRead(); });
}

ChannelScreen::~ChannelScreen()
{
    // No longer the active channel (unless another has become active meanwhile), after the
    // current frame so the next screen's marking wins whichever runs first.
    const QPointer<NotificationsNotifier> notifications = &_container.read(notificationsProvider.ref());
    // Copied out of the member: when the timer fires, this screen is already destroyed. For the
    // same reason the timer hangs on the notifier and not on the screen.
    const QString id = _channelId;
    QTimer::singleShot(0, notifications, [notifications, id] {
        if (notifications) {
            notifications->clearActiveChannel(id);
        }
    });
}

std::optional<QString> ChannelScreen::serverId() const { return serverOfChannel(_container, _channelId); }

// Runs at construction, on each change of the channel cache and, while the channel is unknown, on
// changes of the direct messages list. It may run many times for one channel, so each step has to
// be repeatable.
void ChannelScreen::refreshChannel()
{
    const Channel* channel = cachedChannel(_container, _channelId);
    // An id the cache does not know opens as messages. If the cache later names it a voice or game
    // channel, this gives a different value and the body is swapped then.
    const Body body = !channel                               ? Body::messages
                      : channel->type == ChannelType::voice ? Body::voice
                      : channel->type == ChannelType::game  ? Body::game
                                                            : Body::messages;
    if (channel) {
        _dmsWatch.reset();
        const ChannelLook look = channelLook(_container, *channel);
        _appBar->setChannel(look.glyph, look.name);
    } else {
        // Refreshes repeat, so the subscription is made only if none is active. It is dropped
        // above once the channel turns up in the cache.
        if (!_dmsWatch.isActive()) {
            _dmsWatch = _container.watch(dmsProvider.ref(), [this] { refreshChannel(); });
        }
        // Stands as the title until the list of direct messages has loaded, and also when no entry
        // in it has this id.
        QString name = QStringLiteral("Direct Message");
        if (const QList<DmInfo>* dms = _container.read(dmsProvider.ref()).valueOrNull()) {
            for (const DmInfo& dm : *dms) {
                if (dm.id == _channelId) {
                    name = dm.name;
                    break;
                }
            }
        }
        _appBar->setChannel(QStringLiteral("chat_bubble"), name);
    }
    // _body starts out as messages, so comparing bodies alone would take a first message channel
    // for already built and leave the screen empty; _bodyBuilt forces that first build.
    if (!_bodyBuilt || body != _body) {
        _body = body;
        rebuildBody();
    }
    // Without a cached channel the page gets no name and falls back to its general wording.
    if (_empty) {
        _empty->setChannelName(channel ? std::optional<QString>(channel->name) : std::nullopt);
    }
    // Comes after _body is settled, because the pane goes with the messages body alone.
    refreshMembersPane();
}

// Replaces the body widget with one for the current _body. The old widget is deleted from the
// event loop, so it outlives this call for a moment.
void ChannelScreen::rebuildBody()
{
    _bodyBuilt = true;
    if (_bodyWidget) {
        _bodyRow->removeWidget(_bodyWidget);
        _bodyWidget->deleteLater();
    }
    // These four feed the old message column and end with it. The settings, user and picture
    // watches stay, and their callbacks test _list before using it.
    _messagesWatch.reset();
    _typingWatch.reset();
    _replyWatch.reset();
    _editWatch.reset();
    const Channel* channel = cachedChannel(_container, _channelId);
    switch (_body) {
    case Body::voice:
    {
        auto* voice = new VoiceChannelView(_container, _channelId, channel ? channel->name : QString(), this);
        const std::optional<QString> server = serverId();
        // The name is passed on only if the server list has loaded and holds the channel's server.
        if (const QList<Server>* servers = _container.read(serversProvider.ref()).valueOrNull(); servers && server) {
            for (const Server& s : *servers) {
                if (s.id == *server) {
                    voice->setServerName(s.name);
                }
            }
        }
        _bodyWidget = voice;
        break;
    }
    case Body::game: {
        const std::optional<QString> selected = _container.read(selectedServerIdProvider.ref()).value();
        // The server selected in the app comes first, then the channel's own; with neither known
        // the room gets an empty id.
        const QString server = selected ? *selected : channel && channel->serverId ? *channel->serverId : QString();
        auto* room = new GameRoomView(_container, server, _channelId, this);
        // What the backend posts into the channel about its members' matches.
        room->setMatches(new ChannelMatchCards(_container, _channelId));
        _bodyWidget = room;
        break;
    }
    case Body::messages:
        _bodyWidget = buildMessageColumn();
        break;
    }
    // Index 0 puts the body left of the splitter and members pane, which may already be in the
    // row. The stretch gives it the width they leave.
    _bodyRow->insertWidget(0, _bodyWidget, 1);
    // A jump to the channel (the command palette) puts the caret in the composer.
    if (_body == Body::messages && _composer) {
        markJumpTarget(_composer->field());
    }
}

// Creates the parts from top to bottom, subscribes to what they show, then fills them once by
// calling the refresh methods directly. The returned widget owns all of the parts, so deleting it
// clears their QPointers.
QWidget* ChannelScreen::buildMessageColumn()
{
    auto* columnWidget = new QWidget(this);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _listArea = new QStackedWidget(columnWidget);
    _skeleton = new detail::MessageListSkeleton(_listArea);
    _error = new detail::MessageListError([this] { _container.read(messagesProvider(_channelId)).reload(); }, _listArea);
    _empty = new detail::EmptyChannel(_listArea);
    _list = new MessageListView(_container, _channelId, _listArea);
    // The new list has no rows yet, so a revision recorded for an earlier one must not be counted
    // from; without it the first refresh sets the whole list.
    _shownRevision.reset();
    // The casts give the braced list a single element type; the four pages have different classes.
    for (QWidget* page : {static_cast<QWidget*>(_skeleton), static_cast<QWidget*>(_error),
                          static_cast<QWidget*>(_empty), static_cast<QWidget*>(_list)}) {
        _listArea->addWidget(page);
    }
    connect(_list, &MessageListView::nearOldestEnd, this, &ChannelScreen::loadOlder);
    column->addWidget(_listArea, 1);

    _typing = new detail::TypingIndicator(columnWidget);
    column->addWidget(_typing);
    _replyBanner = new detail::ComposerBanner(
        detail::ComposerBanner::Kind::reply, [this] { _container.read(replyingToProvider(_channelId)).set(std::nullopt); },
        columnWidget);
    column->addWidget(_replyBanner);
    _editBanner = new detail::ComposerBanner(
        detail::ComposerBanner::Kind::edit,
        [this] { _container.read(editingMessageProvider(_channelId)).set(std::nullopt); }, columnWidget);
    column->addWidget(_editBanner);

    // Before the composer's own watch: the field is described as editing by the time an edit
    // gives it the focus, and a reader hears both at once.
    _editWatch = _container.watch(editingMessageProvider(_channelId), [this] { refreshBanners(); });
    _composer = new MessageInput(
        _container, _channelId, [this] { _container.read(messagesProvider(_channelId)).sendTyping(); }, columnWidget);
    column->addWidget(_composer);
    // Who opens a conversation means to write in it: the keyboard lands in the composer.
    _composer->field()->setProperty("ostrimLandingFocus", true);

    PrefsRef prefs(_container);
    // One callback serves the five preferences and the grouping value: it rereads all of them, so
    // it need not know which one changed.
    const auto settingsChanged = [this] { refreshRowSettings(); };
    prefs.pref(Prefs::groupingWindowMinutes, _windowPref, settingsChanged);
    prefs.pref(Prefs::clock24h, _clockPref, settingsChanged);
    prefs.pref(Prefs::alwaysShowTimestamps, _timestampsPref, settingsChanged);
    prefs.pref(Prefs::autoEmbedImages, _embedPref, settingsChanged);
    prefs.pref(Prefs::imageEmbedWidth, _embedWidthPref, settingsChanged);
    _groupingWatch = _container.watch(compactGroupingProvider.ref(), settingsChanged);
    // Own messages and own reactions follow the signed-in user.
    _userWatch = _container.watchSelect(
        authStateProvider.ref(),
        [](AuthNotifier& auth) {
            // No id while the auth state has no value, is logged out or carries no user.
            const AuthState* s = auth.valueOrNull();
            return s && s->isLoggedIn && s->currentUser ? std::optional<QString>(s->currentUser->id) : std::nullopt;
        },
        std::function<void(const std::optional<QString>&)>([this](const std::optional<QString>&) { refreshRowSettings(); }));
    refreshRowSettings();
    _pictureWatch = watchSignedInPicture(_container, [this](const OwnPicture& picture) {
        if (_list) {
            _list->setOwnPicture(picture);
        }
    });
    _list->setOwnPicture(signedInPicture(_container));

    _messagesWatch = _container.watch(messagesProvider(_channelId), [this] { refreshMessages(); });
    _typingWatch = _container.watch(typingUsersProvider(_channelId), [this] { refreshTyping(); });
    // Cancelling a reply lands here too, with no value, and then leaves the focus where it is.
    _replyWatch = _container.watch(replyingToProvider(_channelId), [this] {
        refreshBanners();
        // What is typed right after choosing Reply is the reply, as after choosing Edit.
        if (_composer && _container.read(replyingToProvider(_channelId)).value()) {
            _composer->field()->setFocus(Qt::OtherFocusReason);
        }
    });
    // Shows what already stands when the column is built, such as loaded messages or a reply
    // chosen earlier. All the parts have to exist by now, the composer included, as refreshBanners
    // also describes its field.
    refreshMessages();
    refreshTyping();
    refreshBanners();
    return columnWidget;
}

// Collects all row settings afresh and hands them to the list in one piece. Does nothing before a
// list exists or after it has been deleted.
void ChannelScreen::refreshRowSettings()
{
    if (!_list) {
        return;
    }
    PrefsController& prefs = _container.read(prefsProvider.ref());
    detail::RowSettings s;
    s.clock24h = prefs.get(Prefs::clock24h);
    s.alwaysShowTimestamps = prefs.get(Prefs::alwaysShowTimestamps);
    s.autoEmbedImages = prefs.get(Prefs::autoEmbedImages);
    // The stored width is a 64-bit number of any size. Clamping before the cast keeps it within
    // int: 0 becomes 1, and 10000 becomes 4096.
    s.imageEmbedWidth = int(std::clamp<qint64>(prefs.get(Prefs::imageEmbedWidth), 1, 4096));
    s.userId = signedInUserId(_container);
    _list->setSettings(s);
    const auto& grouping = _container.read(compactGroupingProvider.ref());
    // Compact grouping counts as on until its value has been read.
    _list->setGrouping(grouping.valueOrNull() ? *grouping.valueOrNull() : true, prefs.get(Prefs::groupingWindowMinutes));
}

// Picks the page for the state of the messages holder. The error and loading branches leave the
// list's rows and _shownRevision alone, so the two still match when messages come back.
void ChannelScreen::refreshMessages()
{
    if (!_listArea) {
        return;
    }
    const MessagesNotifier& notifier = _container.read(messagesProvider(_channelId));
    const auto& state = notifier.state();
    // Tested before the value, so a state with an error shows the error page even if it has
    // messages as well.
    if (state.hasError()) {
        _error->setReason(friendlyApiError(state.errorPtr(), QStringLiteral("The messages could not be loaded.")));
        _listArea->setCurrentWidget(_error);
    } else if (!state.hasValue()) {
        _listArea->setCurrentWidget(_skeleton);
    } else if (state.value().isEmpty()) {
        _listArea->setCurrentWidget(_empty);
        _list->setMessages({});
        // Recorded for the empty list too, so the first message can arrive as an addition: 0 rows
        // plus 1 added make a list of 1.
        _shownRevision = notifier.revision();
    } else {
        // Shown first: the list tells a reader of new rows only while it is on screen, and the
        // first message of an empty channel is one.
        _listArea->setCurrentWidget(_list);
        // A message come in at the newest end costs the list its own row only, however long it is.
        const MessageList& list = state.value();
        const auto added = _shownRevision ? notifier.addedOnTopSince(*_shownRevision) : std::nullopt;
        // The holder's list runs newest first, so the added rows are its first ones. The sizes
        // must also agree: with 50 rows shown and 1 added, a list of 51 takes the short way, while
        // one of 50 has lost a row elsewhere and is set whole.
        if (added && _list->messages().size() + *added == list.size()) {
            _list->addNewest(list.first(*added));
        } else {
            _list->setMessages(list);
        }
        // Rows and revision move together. A revision noted without its rows would make the next
        // addition count from messages the list never got.
        _shownRevision = notifier.revision();
    }
    refreshTyping();
}

// The line is hidden, not just emptied, when nobody types; hiding it also stops the animation of
// its dots.
void ChannelScreen::refreshTyping()
{
    if (!_typing) {
        return;
    }
    const QStringList names = _container.read(typingUsersProvider(_channelId)).value();
    _typing->setNames(names);
    _typing->setVisible(!names.isEmpty());
}

// Fills and shows each banner by whether its holder has a message. A hidden banner keeps its old
// text, which is replaced before it shows again.
void ChannelScreen::refreshBanners()
{
    if (!_replyBanner || !_editBanner) {
        return;
    }
    const std::optional<Message>& replying = _container.read(replyingToProvider(_channelId)).value();
    const std::optional<Message>& editing = _container.read(editingMessageProvider(_channelId)).value();
    if (replying) {
        _replyBanner->setMessage(*replying);
    }
    _replyBanner->setVisible(replying.has_value());
    if (editing) {
        _editBanner->setMessage(*editing);
    }
    _editBanner->setVisible(editing.has_value());
    // The banner above the field is its context: a reader hears it with the field.
    if (_composer) {
        // Editing wins the description when both are set, though both banners then show. A reply
        // to Ann's "see you" reads "Replying to Ann: see you"; an empty preview leaves the lead
        // alone, and no banner clears the description.
        const detail::ComposerBanner* shown = editing ? _editBanner : replying ? _replyBanner : nullptr;
        _composer->field()->setAccessibleDescription(
            shown ? shown->lead() + (shown->preview().isEmpty() ? QString() : QStringLiteral(": ") + shown->preview())
                  : QString());
    }
}

// Decides two things apart: whether the channel can have a members pane, which governs the toggle
// button, and whether the pane shows now, which also needs the layout's setting.
void ChannelScreen::refreshMembersPane()
{
    if (!_bodyRow) {
        return;
    }
    const PaneLayout layout = _container.read(paneLayoutProvider.ref()).current();
    // Voice and game bodies get no pane, even where the channel has a server.
    const std::optional<QString> paneServer = _body == Body::messages ? serverId() : std::nullopt;
    _appBar->setMembersAvailable(paneServer.has_value());
    const std::optional<QString> server = layout.membersVisible ? paneServer : std::nullopt;
    // The pane is rebuilt only when its server changes, with none counting as a value. A mere
    // change of width keeps the widgets and falls through to the lines at the end.
    if (server != _membersServer) {
        _membersServer = server;
        if (_membersPane) {
            _bodyRow->removeWidget(_membersPane);
            _membersPane->deleteLater();
        }
        if (_splitter) {
            _bodyRow->removeWidget(_splitter);
            _splitter->deleteLater();
        }
        if (server) {
            PaneLayoutNotifier* notifier = &_container.read(paneLayoutProvider.ref());
            _splitter = new PaneSplitter(
                layout.membersWidth, PaneLayout::membersMin, PaneLayout::membersMax,
                [notifier](double w) { notifier->setMembersWidth(w); }, [notifier] { notifier->persist(); }, false,
                [notifier] { notifier->resetMembersWidth(); }, this);
            _splitter->setAccessibleName(QStringLiteral("Member list width"));
            // Added before the pane, so the row reads body, splitter, members.
            _bodyRow->addWidget(_splitter);
            _membersPane = new MembersPanel(_container, *server, this);
            _bodyRow->addWidget(_membersPane);
        }
    }
    // Pane and splitter are created and dropped together, so one test covers both.
    if (_membersPane) {
        _membersPane->setFixedWidth(int(layout.membersWidth));
        _splitter->setValue(layout.membersWidth);
    }
}

// The background is painted here because automatic filling is off. The colour is looked up at each
// paint, so nothing holds an old theme's value.
void ChannelScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

// The task is not awaited: the coroutine runs on by itself and logs a failure instead of passing
// it on.
void ChannelScreen::loadOlder() { loadOlderQuietly(&_container.read(messagesProvider(_channelId))); }

MessageListView* ChannelScreen::list() const { return _list; }
MessageInput* ChannelScreen::composer() const { return _composer; }
detail::TypingIndicator* ChannelScreen::typingIndicator() const { return _typing; }
detail::ComposerBanner* ChannelScreen::replyBanner() const { return _replyBanner; }
detail::ComposerBanner* ChannelScreen::editBanner() const { return _editBanner; }
detail::EmptyChannel* ChannelScreen::emptyView() const { return _empty; }
detail::MessageListError* ChannelScreen::errorView() const { return _error; }

// Empty while there is no message column, as in a voice or game channel. The list is the last page
// left, so it needs no test of its own.
QString ChannelScreen::listState() const
{
    if (!_listArea) {
        return {};
    }
    QWidget* current = _listArea->currentWidget();
    if (current == _skeleton) {
        return QStringLiteral("skeleton");
    }
    if (current == _error) {
        return QStringLiteral("error");
    }
    if (current == _empty) {
        return QStringLiteral("empty");
    }
    return QStringLiteral("list");
}

} // namespace ostrim
