/*
 * Runs one voice channel's screen: it joins the call when first shown, then draws the call's
 * state, the people and a shared screen. The constructor builds the widgets, then watches the
 * session, the user list, the microphone level, the speakers, the local mutes and the signed-in
 * user. The watchers call refresh() or refreshUsers(), which work out the widgets anew from the
 * providers' current values. The buttons change no widget state themselves but send commands to
 * the session, whose changes come back through the watchers. The coroutines for joining, leaving
 * and sharing hold a QPointer to the view, because it may be destroyed while they wait.
 */
#include "features/voice/presentation/voice_channel_view.h"

#include <algorithm>

#include <QEvent>
#include <QJsonObject>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/network/api_failure.h"
#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/theme/icons.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "features/voice/notification_sound_service.h"
#include "features/voice/presentation/pill_button.h"
#include "features/voice/presentation/screen_share_views.h"
#include "features/voice/presentation/shown_share.h"
#include "features/voice/presentation/tint_shapes.h"
#include "features/voice/presentation/mini_level_bar.h"
#include "features/voice/presentation/overlay_glyph_button.h"
#include "features/voice/presentation/voice_control_button.h"
#include "features/voice/presentation/voice_key_hint.h"
#include "features/voice/presentation/voice_user_menu.h"
#include "features/voice/presentation/voice_user_tile.h"
#include "features/voice/presentation/voice_devices_panel.h"
#include "features/voice/voice_channel_users.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_session_notifier.h"
#include "features/voice/voice_settings.h"
#include "shared/utils/failure_text.h"
#include "shared/utils/identity.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/focus_succession.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/toast.h"

namespace ostrim {

using namespace detail;

namespace {

// The microphone level above which the signed-in user counts as speaking, in the strip and on
// their own tile alike. The comparison is strict: 0.02 is still "Silent", 0.03 is "Speaking".
constexpr double kSpeaking = 0.02;

// The call's state: a dot and the text in the state's tone on a fill of it at 15 %.
ChipLook callStateLook(ColorSlot tone)
{
    ChipLook look = ChipLook::tinted(tone, 0.15, AppTypography::font(TextStyle::labelSmall));
    look.dot = Tint::of(tone);
    look.dotSize = 8;
    look.dotGap = 6;
    look.padX = 9;
    look.padY = 3;
    look.radius = -1;
    return look;
}

// A REST failure in the sentence users see for it; the room's own failures (VoiceJoinError
// among them) in their words.
QString joinFailureText(const std::exception_ptr& failure)
{
    // An exception_ptr cannot be examined directly, so it is thrown again to recover its type. It
    // must not be null, which _joinVoice() ensures by testing it first. ApiFailure has its own
    // handler ahead of the catch-all because it gets a fallback sentence.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& f) {
        return friendlyApiError(f, QStringLiteral("the server did not answer."));
    } catch (...) {
        return failureText(failure);
    }
}

// A member of the channel's list as people know them: display name, else username.
QString userName(const QJsonObject& user)
{
    // toString() gives an empty string for a missing or non-string field, so an absent name and an
    // empty one fall through alike. With display_name "" and username "ana" the result is "ana";
    // with both empty it is the shortened user_id.
    const QString display = user.value(QStringLiteral("display_name")).toString();
    const QString username = user.value(QStringLiteral("username")).toString();
    return !display.isEmpty() ? display : !username.isEmpty() ? username : shortId(user.value(QStringLiteral("user_id")).toString());
}

} // namespace

// The build functions come first because refresh() uses the widgets they create without testing
// for null. Subscribing follows, and the closing refresh() replaces the placeholder texts and sets
// which parts are visible.
VoiceChannelView::VoiceChannelView(state::Container& container, QString channelId, QString channelName, QWidget* parent)
    : QWidget(parent), _container(container), _channelId(std::move(channelId)), _channelName(std::move(channelName))
{
    repaintOnThemeChange(this);
    setObjectName(QStringLiteral("voiceChannelView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildLevelRow());
    column->addWidget(buildBanner());
    column->addWidget(buildMain(), 1);
    column->addWidget(buildJoinBar());
    column->addWidget(buildControls());

    VoiceSessionNotifier& session = container.read(voiceSessionProvider.ref());
    _sessionWatch = container.watch(voiceSessionProvider.ref(), [this] { refresh(); });
    connect(&session, &VoiceSessionNotifier::callChanged, this, [this] { _onRoomChanged(); });
    // The notice is claimed only when this view is visible, since && stops at the first false. A
    // hidden view therefore leaves the claim to another listener that can show the message.
    connect(&session, &VoiceSessionNotifier::callLost, this, [this, &session](const QString& message) {
        if (isVisible() && session.claimLostNotice()) {
            showToast(this, message, {std::chrono::seconds(8), ToastKind::error});
        }
    });
    connect(&session, &VoiceSessionNotifier::callNotice, this, [this](const QString& message) {
        if (isVisible()) {
            showToast(this, message, {std::chrono::seconds(6), ToastKind::info});
        }
    });
    _usersWatch = container.watch(voiceChannelUsersProvider(_channelId), [this] { refresh(); });
    _levelWatch = container.watch(voiceAudioLevelProvider.ref(), [this] { refresh(); });
    // Speakers and local mutes show up only on the tiles, so these two watchers skip the rest of
    // refresh().
    _speakersWatch = container.watch(activeSpeakersProvider.ref(), [this] { refreshUsers(); });
    _mutesWatch = container.watch(userLocalMuteProvider.ref(), [this] { refreshUsers(); });
    // Watches just the id of the signed-in user. That id decides which row is marked as own, so
    // the rows are worked out again when it changes.
    _authWatch = container.watchSelect(authStateProvider.ref(), [this](AuthNotifier&) { return signedInUserId(_container); },
                                       std::function<void(const std::optional<QString>&)>(
                                           [this](const std::optional<QString>&) { refreshUsers(); }));
    refresh();
}

// The person's menu is a popup window of its own, so it is closed before the view goes away.
VoiceChannelView::~VoiceChannelView()
{
    if (_menu) {
        _menu->close();
    }
}

// Both tests are needed: the session is shared, so it may be connected to a different channel than
// this one. Such a call counts as not connected here, and the view offers Join Voice.
bool VoiceChannelView::isConnectedHere() const
{
    const VoiceSession& s = _container.read(voiceSessionProvider.ref()).value();
    return s.connected && s.channelId == _channelId;
}

// The cases are in order of urgency: a reconnect hides the missing-audio text, and both hide the
// head count. The count comes from the channel's user list and not from the room, so it can be 0
// in a call, which gives plain "Connected". A count of 1 gives "Connected · 1 person", 3 gives
// "Connected · 3 people".
QString VoiceChannelView::badgeText() const
{
    const VoiceSession& session = _container.read(voiceSessionProvider.ref()).value();
    if (session.reconnecting) {
        return QStringLiteral("Reconnecting…");
    }
    if (session.noAudio) {
        return QStringLiteral("No audio from the server");
    }
    const int count = int(_container.read(voiceChannelUsersProvider(_channelId)).value().size());
    if (count == 0) {
        return QStringLiteral("Connected");
    }
    return QStringLiteral("Connected · %1 %2").arg(count).arg(count == 1 ? QStringLiteral("person") : QStringLiteral("people"));
}

VoiceUserMenu* VoiceChannelView::userMenu() const { return _menu; }

QString VoiceChannelView::levelWord() const { return _levelText->text(); }

QString VoiceChannelView::mainText() const
{
    // The indexes follow the order in which buildMain() adds the pages: 0 joining, 1 empty, 2
    // content. refresh() picks pages by the same numbers, so a page added or moved has to change
    // all three places.
    switch (_mainStack->currentIndex()) {
    case 0: return _joiningText->text();
    case 1: return _emptyText->text();
    default: return {};
    }
}

// isVisible() is also false while a parent is hidden, so the label is empty when the content page
// or the whole view is not on screen, even if a video exists.
QString VoiceChannelView::shownShareLabel() const { return _video && _shareBox->isVisible() ? _videoLabel : QString(); }

QWidget* VoiceChannelView::buildBanner()
{
    _banner = tintBox(&HalvoColors::accent, 0.12, 0, this);
    auto* row = new QHBoxLayout(_banner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    row->addWidget(new TintDot(&HalvoColors::accent, 8), 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel(QStringLiteral("You are sharing your screen"), TextStyle::bodySmall, &HalvoColors::accent));
    row->addStretch(1);
    auto* stop = new KitButton(QStringLiteral("Stop"), ButtonKind::danger);
    // Uses the same toggle as the share button. The banner shows only while streaming, and in that
    // state the toggle stops the share without opening the source picker.
    connect(stop, &QAbstractButton::clicked, this, [this] { _toggleScreenShare(); });
    row->addWidget(stop);
    return _banner;
}

QWidget* VoiceChannelView::buildLevelRow()
{
    // The call's one strip: the channel screen's bar above names the channel, this tells the
    // call's state and what the microphone hears. Out of a call it does not show.
    _levelRow = tintBox(&HalvoColors::surface, 1.0, 0, this);
    _levelRow->setObjectName(QStringLiteral("voiceLevelStrip"));
    auto* row = new QHBoxLayout(_levelRow);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    // The text and tone here are only a start; refresh() sets both from the session.
    _badge = new Chip(QString(), callStateLook(&HalvoColors::statusOnline));
    _badge->setObjectName(QStringLiteral("voiceCallState"));
    row->addWidget(_badge, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    // Two icons share one place in the row. refresh() shows exactly one of them, by whether the
    // user is muted, and gives both the same colour.
    _levelIcon = new GlyphView(QStringLiteral("mic"), 16, nullptr, QSize(18, 18));
    _levelIconOff = new GlyphView(QStringLiteral("mic_off"), 16, nullptr, QSize(18, 18));
    row->addWidget(_levelIcon);
    row->addWidget(_levelIconOff);
    _levelBar = new MiniLevelBar;
    _levelBar->setFixedWidth(120);
    row->addWidget(_levelBar, 0, Qt::AlignVCenter);
    _levelText = new TextLabel(TextStyle::labelMedium, &HalvoColors::textMuted);
    row->addWidget(_levelText);
    row->addStretch(1);
    row->addWidget(new VoiceKeyHint(QStringLiteral("Ctrl ⇧ D"), QStringLiteral("mute")));
    row->addSpacing(6);
    row->addWidget(new VoiceKeyHint(QStringLiteral("Ctrl ⇧ H"), QStringLiteral("deafen")));
    return _levelRow;
}

QWidget* VoiceChannelView::buildMain()
{
    auto* main = new QWidget(this);
    // The order in which pages are added below is their index, which refresh() and mainText() rely
    // on.
    _mainStack = new QStackedLayout(main);

    auto* joining = new QWidget;
    auto* joiningColumn = new QVBoxLayout(joining);
    joiningColumn->addStretch(1);
    joiningColumn->addWidget(new ProgressSpinner(28, 3), 0, Qt::AlignHCenter);
    _joiningText = new TextLabel(QStringLiteral("Connecting to voice..."), TextStyle::bodyMedium, &HalvoColors::textSecondary);
    joiningColumn->addSpacing(12);
    joiningColumn->addWidget(_joiningText, 0, Qt::AlignHCenter);
    joiningColumn->addStretch(1);
    _mainStack->addWidget(joining);

    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new GlyphView(QStringLiteral("voice_chat"), 64, &HalvoColors::textMuted, QSize(72, 72)), 0,
                           Qt::AlignHCenter);
    _emptyText = new TextLabel(QStringLiteral("No one is in voice"), TextStyle::bodyLarge, &HalvoColors::textMuted);
    emptyColumn->addWidget(_emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    _mainStack->addWidget(empty);

    _contentPage = new QWidget;
    auto* content = new QVBoxLayout(_contentPage);
    content->setContentsMargins(16, 16, 16, 8);
    content->setSpacing(12);
    auto* box = new ShareBox;
    // refreshShare() casts _shareBox back to ShareBox, so it must hold nothing but the object made
    // here.
    _shareBox = box;
    // With a share showing, the stretch of 3 against 1 gives the video about three quarters of the
    // free height. The box is hidden when there is no share, and the people then get all of it.
    content->addWidget(_shareBox, 3);
    _usersPanel = new QWidget;
    _usersPanel->setObjectName(QStringLiteral("voiceUsers"));
    _usersLayout = new QVBoxLayout(_usersPanel);
    _usersLayout->setContentsMargins(0, 0, 0, 0);
    _usersLayout->setSpacing(2);
    // This stretch keeps the tiles at the top and has to stay the last item: refreshUsers()
    // inserts each tile just before it.
    _usersLayout->addStretch(1);
    QScrollArea* usersScroll = bareScrollArea(_usersPanel);
    // The people are one stop of the Tab chain, walked with the arrow keys.
    new KeyboardList(usersScroll);
    content->addWidget(usersScroll, 1);
    _mainStack->addWidget(_contentPage);
    return main;
}

QWidget* VoiceChannelView::buildJoinBar()
{
    _joinBar = new QWidget(this);
    auto* row = new QHBoxLayout(_joinBar);
    row->setContentsMargins(16, 12, 16, 20);
    row->addStretch(1);
    // As wide as the settings button after it, so that Join Voice stays in the middle.
    row->addSpacing(8 + 36);
    _joinButton = new PillButton(QStringLiteral("call"), QStringLiteral("Join Voice"));
    // Goes through _rejoinVoice() rather than straight to _joinVoice(), so that a call the session
    // still holds is ended first.
    connect(_joinButton, &QAbstractButton::clicked, this, [this] { _rejoinVoice(); });
    row->addWidget(_joinButton);
    // The devices can be set before joining, as during a call from the call's own buttons.
    row->addSpacing(8);
    auto* settings = new IconButton(QStringLiteral("settings"), 20, &HalvoColors::textSecondary, QSize(36, 36),
                                    QStringLiteral("Audio Settings"));
    connect(settings, &QAbstractButton::clicked, this, [this] { showAudioSettingsDialog(this, _container); });
    row->addWidget(settings, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return _joinBar;
}

QWidget* VoiceChannelView::buildControls()
{
    _controls = new QWidget(this);
    auto* row = new QHBoxLayout(_controls);
    row->setContentsMargins(16, 12, 16, 20);
    row->setSpacing(12);
    row->addStretch(1);
    // The glyphs, labels and states of mute, deafen and share are those of an idle call. refresh()
    // replaces them to match the session.
    _mute = new VoiceControlButton(QStringLiteral("mic"), QStringLiteral("Mute"), false, &HalvoColors::danger);
    _deafen = new VoiceControlButton(QStringLiteral("headset"), QStringLiteral("Deafen"), false, &HalvoColors::danger);
    _share = new VoiceControlButton(QStringLiteral("screen_share"), QStringLiteral("Share Screen"), false, &HalvoColors::accent);
    _settings = new VoiceControlButton(QStringLiteral("settings"), QStringLiteral("Audio Settings"), false);
    // Active from the start and never set again by refresh(), so this button keeps the danger
    // colour throughout.
    _disconnect = new VoiceControlButton(QStringLiteral("call_end"), QStringLiteral("Disconnect"), true, &HalvoColors::danger);
    for (QWidget* b : {static_cast<QWidget*>(_mute), static_cast<QWidget*>(_deafen), static_cast<QWidget*>(_share),
                       static_cast<QWidget*>(_settings)}) {
        row->addWidget(b);
    }
    // The gap before Disconnect is to be 24 pixels; the row's own spacing already gives 12 of
    // them.
    row->addSpacing(24 - 12);
    row->addWidget(_disconnect);
    row->addStretch(1);
    // The session's callers do not wait for its commands.
    connect(_mute, &QAbstractButton::clicked, this, [this] { _container.read(voiceSessionProvider.ref()).toggleMute(); });
    connect(_deafen, &QAbstractButton::clicked, this, [this] { _container.read(voiceSessionProvider.ref()).toggleDeafen(); });
    connect(_share, &QAbstractButton::clicked, this, [this] { _toggleScreenShare(); });
    connect(_settings, &QAbstractButton::clicked, this, [this] { showAudioSettingsDialog(this, _container); });
    connect(_disconnect, &QAbstractButton::clicked, this, [this] { _leaveVoice(); });
    return _controls;
}

void VoiceChannelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears. The flag limits the automatic join to the
    // first one, so coming back to a view after leaving the call does not join again.
    if (!_initialised) {
        _initialised = true;
        // Once the first frame is up.
        QPointer<VoiceChannelView> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self) {
                self->_initVoice();
            }
        }, Qt::QueuedConnection);
    }
}

QCoro::Task<> VoiceChannelView::_initVoice()
{
    // The session may already be in this channel's call when the view is made. Then there is
    // nothing to join and no sound to play; only the list of people already there is taken, so
    // that later arrivals can be told from them.
    if (isConnectedHere()) {
        _setupRoomListener();
        refresh();
        co_return;
    }
    // Any other call is left by the join itself, without a sound.
    co_await _joinVoice();
}

QCoro::Task<> VoiceChannelView::_joinVoice()
{
    // Lets one join run at a time; a second request during the wait returns at once. While the
    // flag is set, refresh() shows the "Connecting to voice..." page and hides the join bar, and
    // _onRoomChanged() plays no sounds.
    if (_joining) {
        co_return;
    }
    _joining = true;
    refresh();
    QPointer<VoiceChannelView> self(this);
    // The starting value is one that leads to no join sound, so only a real answer from join() can
    // cause it.
    VoiceSessionNotifier::JoinOutcome outcome = VoiceSessionNotifier::JoinOutcome::superseded;
    // The exception is kept rather than handled in the catch block, so that the check for a
    // destroyed view comes first on both paths.
    std::exception_ptr failure;
    try {
        outcome = co_await _container.read(voiceSessionProvider.ref()).join(_channelId, _channelName, _serverName);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing of the view may be touched before this test, not even _joining, as the view may have
    // been destroyed during the wait.
    if (!self) {
        co_return;
    }
    _joining = false;
    if (failure) {
        refresh();
        // A failure, shown as one; long enough to be read.
        showToast(this, QStringLiteral("Failed to join voice: ") + joinFailureText(failure),
                  {std::chrono::seconds(6), ToastKind::error});
        co_return;
    }
    // A join that was superseded is neither an error nor a success: no sound, no toast, no new
    // list of people, just the refresh below.
    if (outcome == VoiceSessionNotifier::JoinOutcome::joined) {
        _container.read(notificationSoundServiceProvider.ref()).value()->playVoiceJoin();
        _setupRoomListener();
    }
    refresh();
}

// Connects nothing, as callChanged is already connected in the constructor. It records the current
// room and the identities in it as the starting point that _onRoomChanged() compares with. Without
// a room both are empty.
void VoiceChannelView::_setupRoomListener()
{
    voice::VoiceRoom* room = _container.read(voiceSessionProvider.ref()).room();
    _seenRoom = room;
    _knownRemote.clear();
    if (room) {
        for (const voice::RemoteParticipant& p : room->remoteParticipants()) {
            _knownRemote.insert(p.identity);
        }
    }
}

void VoiceChannelView::_onRoomChanged()
{
    voice::VoiceRoom* room = _container.read(voiceSessionProvider.ref()).room();
    // Sounds belong only to a settled call in this channel. During a join _joinVoice() plays the
    // one sound itself, and changes in another channel's call are not for this view. The refresh
    // at the end happens in any case.
    if (room && isConnectedHere() && !_joining) {
        if (room != _seenRoom) {
            // Another call (a rejoin): who is already there makes no sound.
            _setupRoomListener();
        } else {
            // Compares the people now in the room with those of the last change. If {A, B} becomes
            // {B, C}, C is new and gives the join sound, and A is gone and gives the leave sound.
            // A change that moves nobody, such as a mute, gives neither.
            QSet<QString> current;
            for (const voice::RemoteParticipant& p : room->remoteParticipants()) {
                current.insert(p.identity);
            }
            const auto sounds = _container.read(notificationSoundServiceProvider.ref()).value();
            // One of each at most, whatever the number of people.
            if (!(current - _knownRemote).isEmpty()) {
                sounds->playVoiceJoin();
            }
            if (!(_knownRemote - current).isEmpty()) {
                sounds->playVoiceLeave();
            }
            _knownRemote = current;
        }
    }
    refresh();
}

// Gives the own share first, then the others in the room's order. refreshShare() shows only the
// first entry, so this order decides whose screen is seen.
QList<VoiceChannelView::Share> VoiceChannelView::_screenShareTracks() const
{
    QList<Share> shares;
    voice::VoiceRoom* room = _container.read(voiceSessionProvider.ref()).room();
    if (!room) {
        return shares;
    }
    // Gives null for an absent or muted publication and, through the dynamic cast, for a track
    // that is not video. The callers below skip null, so each share in the list has a track.
    const auto videoOf = [](const std::optional<voice::TrackPublication>& pub) -> std::shared_ptr<voice::VideoTrack> {
        if (!pub || pub->muted) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<voice::VideoTrack>(pub->track);
    };
    if (voice::LocalParticipant* local = room->localParticipant()) {
        if (auto track = videoOf(local->screenSharePublication())) {
            shares.append({QStringLiteral("You"), track});
        }
    }
    const QList<QJsonObject>& users = _container.read(voiceChannelUsersProvider(_channelId)).value();
    for (const voice::RemoteParticipant& p : room->remoteParticipants()) {
        if (auto track = videoOf(p.screenSharePublication)) {
            // Named as their row is; one the channel does not list yet by the name the voice
            // server has for them.
            const auto listed = std::find_if(users.cbegin(), users.cend(), [&](const QJsonObject& u) {
                return u.value(QStringLiteral("user_id")).toString() == p.identity;
            });
            // The order is the name from the channel's list, then the room's name, then the
            // shortened identity, so there is a fallback for someone who has joined the room
            // before the list shows them.
            const QString name = listed != users.cend() ? userName(*listed)
                                 : !p.name.isEmpty()   ? p.name
                                                       : shortId(p.identity);
            shares.append({name, track});
        }
    }
    return shares;
}

QCoro::Task<> VoiceChannelView::_leaveVoice()
{
    // Played before the disconnect is awaited, so the sound answers the click and does not wait
    // for the network.
    _container.read(notificationSoundServiceProvider.ref()).value()->playVoiceLeave();
    QPointer<VoiceChannelView> self(this);
    co_await _container.read(voiceSessionProvider.ref()).disconnect();
    if (self) {
        self->refresh();
    }
}

QCoro::Task<> VoiceChannelView::_rejoinVoice()
{
    QPointer<VoiceChannelView> self(this);
    // Ends whatever call the session holds before joining again. The view may be gone afterwards,
    // so it is checked before the join begins.
    co_await _container.read(voiceSessionProvider.ref()).disconnect();
    if (!self) {
        co_return;
    }
    refresh();
    co_await _joinVoice();
}

QCoro::Task<> VoiceChannelView::_toggleScreenShare()
{
    QPointer<VoiceChannelView> self(this);
    VoiceSessionNotifier& session = _container.read(voiceSessionProvider.ref());
    // Stays empty when the share is being stopped. To start one, the picker must return a source;
    // if it returns none, the user has cancelled and the function ends without a toast.
    std::optional<QString> source;
    if (!session.value().streaming) {
        source = co_await showScreenSourcePicker(this, _container);
        if (!self || !source) {
            co_return;
        }
    }
    std::exception_ptr failure;
    try {
        co_await self->_container.read(voiceSessionProvider.ref()).toggleScreenShare(source);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        bool blocked = false;
        try {
            // Thrown again only to tell a refused permission from other failures. A refusal stays
            // on screen for 8 seconds, any other failure for 4.
            std::rethrow_exception(failure);
        } catch (const ScreenSharePermissionException&) {
            blocked = true;
        } catch (...) {
        }
        showToast(this,
                  blocked ? QStringLiteral("Screen sharing was blocked. Please try again.")
                          : QStringLiteral("Screen sharing failed. Please try again."),
                  {blocked ? std::chrono::seconds(8) : std::chrono::seconds(4), ToastKind::error});
        co_return;
    }
    // The state is read again after the toggle, so the toast tells what the session now does and
    // not what was asked for.
    if (_container.read(voiceSessionProvider.ref()).value().streaming) {
        showToast(this,
                  QStringLiteral("Screen sharing started at ") +
                      _container.read(screenShareQualityProvider.ref()).value().label(),
                  {std::chrono::seconds(2), ToastKind::info});
    } else {
        showToast(this, QStringLiteral("Screen sharing stopped"), {std::chrono::seconds(2), ToastKind::info});
    }
}

void VoiceChannelView::_showUserContextMenu(QPoint globalPos, const QString& userId, const QString& name)
{
    // There is no menu for oneself: its volume and local mute apply to how other people are heard.
    if (userId == signedInUserId(_container)) {
        return;
    }
    // People without a stored setting count as full volume, 1.0, and not muted.
    const double volume = _container.read(userVolumeProvider.ref()).value().value(userId, 1.0);
    const bool muted = _container.read(userLocalMuteProvider.ref()).value().value(userId, false);
    if (_menu) {
        _menu->close();
    }
    // The menu's callbacks hold the container and a copy of the user id, not the view or a tile,
    // so they keep working when the tiles are made again while the menu is open.
    state::Container* c = &_container;
    _menu = new VoiceUserMenu(
        name, volume, muted, [c, userId](double v) { c->read(voiceSessionProvider.ref()).setUserVolume(userId, v); },
        [c, userId] { c->read(voiceSessionProvider.ref()).toggleUserLocalMute(userId); }, this);
    // A menu is made anew for each request, so each one is to be deleted once closed.
    _menu->setAttribute(Qt::WA_DeleteOnClose);
    _menu->popup(globalPos);
}

void VoiceChannelView::_openFullscreen(std::shared_ptr<voice::VideoTrack> track)
{
    openDialog(this, new FullscreenShare(_container, std::move(track)));
}

bool VoiceChannelView::eventFilter(QObject* watched, QEvent* event)
{
    // refreshShare() installs this filter on the video. A double click there is consumed and opens
    // full screen; other events go on as usual. The test of _video also keeps a null watched
    // object from matching when there is no video.
    if (watched == _video && event->type() == QEvent::MouseButtonDblClick && _video) {
        _openFullscreen(_video->track());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VoiceChannelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

// Sets each part from the current provider values and keeps no record of what changed, so it can
// be called at any time and repeatedly. It runs on each change of the microphone level, which is
// why the costlier steps first check whether anything differs.
void VoiceChannelView::refresh()
{
    const VoiceSession& s = _container.read(voiceSessionProvider.ref()).value();
    const bool here = isConnectedHere();
    const double level = _container.read(voiceAudioLevelProvider.ref()).value();
    // Taken before the badge changes, to compare with afterwards. isVisibleTo(this) ignores
    // whether the view itself is shown. A hidden badge counts as empty text, so entering a call is
    // announced even if the wording is the same as in the last one.
    const QString wasSaid = _badge->isVisibleTo(this) ? _badge->text() : QString();
    _badge->setVisible(here);
    _badge->setText(badgeText());
    // Joining, someone coming or going, a dropped line: heard where the focus is, as it is seen.
    if (here && _badge->text() != wasSaid && isVisible()) {
        announce(this, _badge->text(), Announced::state);
    }
    const ColorSlot badgeTone = s.reconnecting || s.noAudio ? &HalvoColors::warning : &HalvoColors::statusOnline;
    // Building and setting a look is skipped while the tone is the same, as this code runs on each
    // level change.
    if (_badge->look().color.slot != badgeTone) {
        _badge->setLook(callStateLook(badgeTone));
    }
    _banner->setVisible(here && s.streaming);

    _levelRow->setVisible(here);
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const bool speaking = level > kSpeaking;
    // Muted wins over speaking here and in the lines below: the icon turns to the danger colour,
    // the bar drops to 0 and the word is "Muted", even if the microphone still reports a level of
    // 0.5.
    const QColor tone = s.muted ? c.danger : speaking ? c.statusOnline : c.textMuted;
    _levelIcon->setVisible(!s.muted);
    _levelIconOff->setVisible(s.muted);
    _levelIcon->setColor(tone);
    _levelIconOff->setColor(tone);
    _levelBar->setLevel(s.muted ? 0.0 : level);
    _levelText->setText(s.muted ? QStringLiteral("Muted") : speaking ? QStringLiteral("Speaking") : QStringLiteral("Silent"));
    _levelText->setColorSlot(s.muted ? &HalvoColors::danger : speaking ? &HalvoColors::statusOnline : &HalvoColors::textMuted);

    const bool anyUsers = !_container.read(voiceChannelUsersProvider(_channelId)).value().isEmpty();
    // The session's room may belong to another channel, so its shares count only when the call is
    // in this one.
    const bool anyShare = here && !_screenShareTracks().isEmpty();
    // Joining comes before everything else. The empty page needs both no listed people and no
    // share, so a share alone is enough to open the content page.
    _mainStack->setCurrentIndex(_joining ? 0 : (!anyUsers && !anyShare) ? 1 : 2);
    // The join bar and the controls are never shown together, and during a first join neither is.
    _joinBar->setVisible(!here && !_joining);
    _controls->setVisible(here);
    _mute->set(s.muted ? QStringLiteral("mic_off") : QStringLiteral("mic"),
               s.muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"), s.muted);
    _deafen->set(s.deafened ? QStringLiteral("headset_off") : QStringLiteral("headset"),
                 s.deafened ? QStringLiteral("Undeafen") : QStringLiteral("Deafen"), s.deafened);
    _share->set(s.streaming ? QStringLiteral("stop_screen_share") : QStringLiteral("screen_share"),
                s.streaming ? QStringLiteral("Stop Share") : QStringLiteral("Share Screen"), s.streaming);
    refreshShare();
    refreshUsers();
}

// Works out the wanted rows first, then either updates the tiles in place or makes them all again.
// The list's order is kept, so it is also the order on screen.
void VoiceChannelView::refreshUsers()
{
    const QList<QJsonObject>& users = _container.read(voiceChannelUsersProvider(_channelId)).value();
    const std::optional<QString> own = signedInUserId(_container);
    const QSet<QString>& speakers = _container.read(activeSpeakersProvider.ref()).value();
    const auto& mutes = _container.read(userLocalMuteProvider.ref()).value();
    const double level = _container.read(voiceAudioLevelProvider.ref()).value();
    QList<VoiceUserInfo> infos;
    for (const QJsonObject& u : users) {
        VoiceUserInfo info;
        info.userId = u.value(QStringLiteral("user_id")).toString();
        info.name = userName(u);
        info.muted = u.value(QStringLiteral("muted")).toBool(false);
        info.deafened = u.value(QStringLiteral("deafened")).toBool(false);
        info.streaming = u.value(QStringLiteral("streaming")).toBool(false);
        // When nobody is signed in, own is empty and no row is marked as the user's own.
        info.own = own && info.userId == *own;
        // The own row follows the local microphone level, as the strip does; the other rows follow
        // the active speakers.
        info.speaking = info.own ? level > kSpeaking : speakers.contains(info.userId);
        info.locallyMuted = mutes.value(info.userId, false);
        infos.append(info);
    }
    // The rows are the same only if the ids match in number and in order. A person who mutes keeps
    // the rows, while [a, b] becoming [b, a] makes them anew.
    bool sameRows = infos.size() == _tiles.size();
    for (int i = 0; sameRows && i < infos.size(); ++i) {
        sameRows = _tiles[i]->info().userId == infos[i].userId;
    }
    if (!sameRows) {
        // The keyboard stays on the person it was on when the rows are made again.
        QString focusedId;
        // Whether the focus came from the keyboard, to be handed to the new tile along with the
        // focus. It has to be read before the old tiles are deleted.
        bool ring = false;
        for (VoiceUserTile* tile : std::as_const(_tiles)) {
            if (tile->hasFocus()) {
                focusedId = tile->info().userId;
                ring = detail::hasKeyboardFocus(tile);
            }
        }
        qDeleteAll(_tiles);
        _tiles.clear();
        for (const VoiceUserInfo& info : infos) {
            auto* tile = new VoiceUserTile(info, 500, _usersPanel);
            // The id and name are read when the menu is asked for, so a rename made through
            // setInfo() is picked up.
            connect(tile, &VoiceUserTile::menuRequested, this, [this, tile](QPoint at) {
                _showUserContextMenu(at, tile->info().userId, tile->info().name);
            });
            // Inserts before the closing stretch. With only the stretch the count is 1 and the
            // tile goes to index 0; with two tiles already there the count is 3 and it goes to
            // index 2.
            _usersLayout->insertWidget(_usersLayout->count() - 1, tile);
            _tiles.append(tile);
            if (!focusedId.isEmpty() && info.userId == focusedId) {
                detail::handFocus(tile, ring);
            }
        }
        return;
    }
    // Updating in place keeps the tile objects, and with them the focus and a long press under
    // way.
    for (int i = 0; i < infos.size(); ++i) {
        _tiles[i]->setInfo(infos[i]);
    }
}

// Keeps the share box in step with the first share. _video, box->topRight and box->label are made
// and deleted together: either all three exist or none does.
void VoiceChannelView::refreshShare()
{
    const QList<Share> shares = isConnectedHere() ? _screenShareTracks() : QList<Share>{};
    auto* box = static_cast<ShareBox*>(_shareBox);
    if (shares.isEmpty()) {
        _shareBox->setVisible(false);
        delete _video;
        _video = nullptr;
        delete box->topRight;
        delete box->label;
        // The box keeps plain pointers to these children, so they are cleared as soon as the
        // children are deleted.
        box->video = box->topRight = box->label = nullptr;
        _fullscreenButton = nullptr;
        return;
    }
    const Share& first = shares.first();
    _shareBox->setVisible(true);
    // The video is kept while the track is the same object. refresh() comes here on each level
    // change, and building the video again each time would disturb the picture.
    if (!_video || _video->track() != first.track) {
        delete _video;
        delete box->topRight;
        delete box->label;
        _video = new ScreenShareVideo(_container, first.track, _shareBox);
        _video->installEventFilter(this);
        box->video = _video;
        auto* corner = new QWidget(_shareBox);
        auto* row = new QHBoxLayout(corner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ScreenShareBrightnessControl(_container, corner), 0, Qt::AlignVCenter);
        auto* full = new OverlayGlyphButton(QStringLiteral("fullscreen"), 20, Qt::white, true, QStringLiteral("Full screen"), corner);
        // The button must not keep an ended track alive, so it holds a weak reference. If the
        // track is gone by the time of the click, nothing opens.
        std::weak_ptr<voice::VideoTrack> weak = first.track;
        connect(full, &QAbstractButton::clicked, this, [this, weak] {
            if (auto track = weak.lock()) {
                _openFullscreen(track);
            }
        });
        row->addWidget(full);
        _fullscreenButton = full;
        box->topRight = corner;
        auto* label = new RoundedBox(nullptr, nullptr, 6, _shareBox);
        auto* labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(8, 4, 10, 4);
        labelRow->setSpacing(6);
        auto* icon = new GlyphView(QStringLiteral("screen_share"), 14, nullptr, QSize(16, 16));
        icon->setColor(Qt::white);
        labelRow->addWidget(icon);
        _shareLabel = new TextLabel(TextStyle::labelSmall, nullptr);
        _shareLabel->setStyleSheet(QStringLiteral("color: white; font-size: 11px;"));
        labelRow->addWidget(_shareLabel);
        label->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 138); border-radius: 6px;"));
        // Without this attribute a QWidget subclass does not have its style sheet background
        // painted for it.
        label->setAttribute(Qt::WA_StyledBackground);
        box->label = label;
        // Children added to a parent that is already visible stay hidden until shown explicitly.
        _video->show();
        corner->show();
        label->show();
    }
    // Set on each pass, not just for a new track: the name can change while the track stays, as
    // when the channel's list first includes the person. _shareLabel is valid here because it was
    // made together with _video.
    _videoLabel = first.label;
    _shareLabel->setText(first.label);
    box->place();
}

} // namespace ostrim
