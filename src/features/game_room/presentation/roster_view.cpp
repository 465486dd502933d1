/*
 * Builds and keeps up to date the list of linked players in a game room, with a header above it.
 * RosterBody takes one roster snapshot, makes a PlayerRow per player and, when the roster is
 * empty, shows a message in place of the list. After that two things change it from outside: a new
 * signed-in user replaces the header, and a new activity map goes to the rows, which then redo
 * their pills. Clicks travel the other way, from a row through its onTap to the onSelect callback,
 * and the selection comes back through setSelectedUserId. A changed roster needs a new RosterBody,
 * since the rows keep copies of their players.
 */
#include "features/game_room/presentation/roster_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "features/game_room/game_activity.h"
#include "features/game_room/presentation/game_layout.h"
#include "features/game_room/presentation/game_pill.h"
#include "features/game_room/presentation/stat_badges.h"
#include "features/game_room/presentation/gsi_setup_dialog.h"
#include "features/steam/presentation/steam_connect_screen.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/user_avatar.h"
#include "shared/widgets/kit_parts.h"
#include "core/theme/halvo_colors.h"
#include "features/game_room/game_format.h"
#include "shared/widgets/line_text.h"

namespace ostrim {

namespace {

// Compared in full and case-sensitively with the activity map's value for a player, so it has to
// match the name stored there letter for letter.
const QString kCs2 = QStringLiteral("Counter-Strike 2");

// The widget around a flow layout, which answers its height for a width.
QWidget* flow(FlowLayout** out, int spacing, int lineSpacing)
{
    // Made without a parent: the caller has to put it in a layout, which then owns it. The flow
    // layout goes back through out because the caller still has to add items to it.
    auto* w = new QWidget;
    auto* layout = new FlowLayout(w, spacing, lineSpacing);
    *out = layout;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    w->setSizePolicy(policy);
    return w;
}

} // namespace

StatValue* makeHeadline(const QString& label, const QString& value)
{
    auto* headline = new StatValue({{value, game::font(13, 700), Tint::of(&HalvoColors::textPrimary)}}, label, 9);
    headline->setColumnWidth(44);
    return headline;
}

// ---- PlayerRow ----

PlayerRow::PlayerRow(const GameRoomPlayer& player, bool selected, bool playing, std::function<void()> onTap, QWidget* parent)
    : detail::Pressable(QAccessible::PushButton, parent), _player(player), _selected(selected), _playing(playing),
      _selection(new detail::Tween(this, selected ? 1 : 0, 200))
{
    // Tells this player's row from the others' when the roster is built anew.
    setObjectName(QStringLiteral("playerRow-") + player.userId);
    // The name is drawn by a child label and the button itself is given no text, so assistive
    // tools get it from here.
    setAccessibleName(player.displayName());
    // As high as its numbers need at its width (a button is of fixed height by default).
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The callback may be empty, and calling an empty std::function throws, hence the check at
    // click time.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) {
            onTap();
        }
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    _avatar = new UserAvatar(player.userId, player.displayName(), player.avatarUrl, 32, game::presenceOf(player.status));
    layout->addWidget(_avatar, 0, Qt::AlignVCenter);

    auto* name = new detail::LineText(player.displayName(), game::font(13, 600), Tint::of(&HalvoColors::textPrimary));
    name->setObjectName(QStringLiteral("playerName"));
    // Name and pill share a line widget of their own, kept as a member so that placePill can
    // insert and remove the pill later without touching the rest of the row.
    _nameLine = new QWidget;
    auto* nameLayout = new QHBoxLayout(_nameLine);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(6);
    nameLayout->addWidget(name);
    nameLayout->addStretch(1);
    auto* handle = new detail::LineText(QStringLiteral("@") + player.username, game::font(12, 400), Tint::of(&HalvoColors::textMuted));
    QWidget* middle = game::column({_nameLine, handle}, 2);
    // Ignored makes the layout disregard the width the names ask for, so a long name can't widen
    // the row. The stretch factors 3 and 4 then share the space: of 350 pixels left beside the
    // avatar, the names get 150 and the numbers 200.
    middle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(middle, 3, Qt::AlignVCenter);

    FlowLayout* numbers = nullptr;
    QWidget* right = flow(&numbers, 12, 4);
    right->setObjectName(QStringLiteral("playerNumbers"));
    right->setSizePolicy(QSizePolicy::Ignored, right->sizePolicy().verticalPolicy());
    numbers->setLineAlignment(Qt::AlignRight);
    numbers->setItemAlignment(Qt::AlignVCenter);
    // A player without FACEIT data still gets a level badge, with no level or elo. Leaving it out
    // would shift the later items by one place and put them under the wrong column when RosterBody
    // aligns the rows by position.
    const std::optional<FaceitBadge>& badge = player.faceit;
    // Six items in a fixed order: three ranks, then K/D, HS and WIN. numberItems() hands this list
    // to the column alignment, so a new item has to be added for all players alike.
    _numbers = {new PremierBadge(player.premier, false),
                badge ? new FaceitLevelBadge(badge->level, badge->elo, badge->via, false)
                      : new FaceitLevelBadge(std::nullopt, std::nullopt, QStringLiteral("faceit"), false),
                new LeetifyRatingBadge(player.leetifyRating, false),
                makeHeadline(QStringLiteral("K/D"), game::fmt(player.headline.kd, 2)),
                makeHeadline(QStringLiteral("HS"), game::fmt(player.headline.hsPct, 0, QStringLiteral("%"))),
                makeHeadline(QStringLiteral("WIN"), game::fmt(player.headline.winratePct, 0, QStringLiteral("%")))};
    for (QWidget* item : std::as_const(_numbers)) {
        numbers->addWidget(item);
    }
    layout->addWidget(right, 4, Qt::AlignVCenter);
    // Comes after the name line is built, because the pill is inserted into that line's layout.
    placePill();
}

// Rebuilds the pill from _playing and the stored player, so it can be called again after either
// state changes.
void PlayerRow::placePill()
{
    // Deleting a child widget also takes it out of its layout, so the name is back at index 0 with
    // the stretch behind it and index 1 is right for the next pill. On the first call the pointer
    // is null and the delete does nothing.
    delete _pill;
    _pill = nullptr;
    // Either sign is enough: the live activity map or the player's own record. A row whose
    // _playing turns false therefore keeps this pill while the record still says the player is in
    // CS2.
    if (_playing || _player.inCs2()) {
        _pill = makePill(QStringLiteral("In CS2"), Tint::of(&HalvoColors::statusOnline));
    } else if (_player.status == u"in_game") {
        // In another game the pill carries that game's name; with status "in_game" and no name it
        // reads "In game". With other statuses _pill stays null.
        _pill = makePill(_player.game.value_or(QStringLiteral("In game")), Tint::of(&HalvoColors::accent));
    }
    if (_pill) {
        _pill->setObjectName(QStringLiteral("statusPill"));
        // Right after the name, before the line's closing stretch.
        static_cast<QHBoxLayout*>(_nameLine->layout())->insertWidget(1, _pill, 0, Qt::AlignVCenter);
    }
}

void PlayerRow::setSelected(bool selected)
{
    // An unchanged value leaves a running animation alone, so callers can set the selection on all
    // rows without checking first.
    if (_selected == selected) {
        return;
    }
    _selected = selected;
    // isSelected() gives the new value at once, while the painted overlay catches up through the
    // tween.
    _selection->animateTo(selected ? 1 : 0);
}

void PlayerRow::setPlaying(bool playing)
{
    // RosterBody passes the activity to all its rows on a change; this keeps the pills of
    // unaffected rows from being deleted and made again.
    if (_playing == playing) {
        return;
    }
    _playing = playing;
    placePill();
}

// Layers go from bottom to top: hover, selection, focus mark. A row that is both hovered and
// selected shows both overlays, and the focus mark stays visible above them.
void PlayerRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& colors = HalvoColorsContext::colors(this);
    QPainter p(this);
    if (hoverLevel() > 0) {
        p.fillRect(rect(), detail::withAlphaScaled(colors.hoverOverlay, hoverLevel()));
    }
    // The tween starts at 1 for a row built as selected, so a rebuilt roster shows its selection
    // at full strength without fading in.
    if (_selection->value() > 0) {
        p.fillRect(rect(), detail::withAlphaScaled(colors.pressedOverlay, _selection->value()));
    }
    paintFocusMark(p, QRectF(rect()), 4);
}

// ---- GameRoomHeader ----

GameRoomHeader::GameRoomHeader(state::Container& container, const GameRoomRoster& roster, const QString& channelId,
                               bool meLinked, std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gameRoomHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 12, 10);
    layout->setSpacing(10);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(new detail::GlyphView(QStringLiteral("sports_esports"), 20, &HalvoColors::textSecondary, QSize(22, 22)));
    auto* title = new detail::LineText(QStringLiteral("CS2 GAME ROOM"), game::captionFont(12), Tint::of(&HalvoColors::textSecondary));
    // The title is kept whole; when the header gets narrow, the counts beside it give way.
    title->setElideMode(Qt::ElideNone);
    first->addWidget(title);
    // The arguments fill the markers in order, linked first: 3 linked among 8 members gives "3 of
    // 8 members linked".
    auto* counts = new detail::LineText(QStringLiteral("%1 of %2 members linked").arg(roster.linkedCount).arg(roster.memberCount),
                                game::font(12, 400), Tint::of(&HalvoColors::textMuted));
    counts->setObjectName(QStringLiteral("linkCounts"));
    // With its own width ignored and the line's one stretch, the label takes what the others leave
    // and so pushes both buttons to the right edge.
    counts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    first->addWidget(counts, 1);
    auto* tracking = new detail::KitButton(QStringLiteral("Live tracking"), detail::ButtonKind::text);
    tracking->setGlyph(QStringLiteral("sensors"));
    tracking->setObjectName(QStringLiteral("liveTrackingButton"));
    first->addWidget(tracking);
    auto* refresh = new detail::IconButton(QStringLiteral("refresh"), 18, &HalvoColors::textSecondary, QSize(28, 28),
                                           QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("refreshButton"));
    first->addWidget(refresh);
    layout->addLayout(first);

    // The click handlers keep this pointer, so the container has to outlive the header. The
    // channel id is copied into its handler because the parameter is a reference.
    state::Container* c = &container;
    connect(tracking, &QAbstractButton::clicked, this, [this, c, channelId] { showGsiSetupDialog(this, *c, channelId); });
    connect(refresh, &QAbstractButton::clicked, this, [onRefresh = std::move(onRefresh)] {
        if (onRefresh) {
            onRefresh();
        }
    });

    // Has to cover the same three conditions as the blocks below, or the line would come out empty
    // or a notice would be lost. A linked user on a server with Steam but no FACEIT gets a line
    // with just the FACEIT pill.
    const bool showsSecond = !meLinked || !roster.sourcesAvailable.steam || !roster.sourcesAvailable.faceit;
    if (!showsSecond) {
        return;
    }
    FlowLayout* second = nullptr;
    _secondLine = flow(&second, 8, 6);
    _secondLine->setObjectName(QStringLiteral("headerSecondLine"));
    second->setItemAlignment(Qt::AlignVCenter);
    if (!meLinked) {
        auto* link = new detail::KitButton(QStringLiteral("Link your Steam account"), detail::ButtonKind::filled);
        link->setGlyph(QStringLiteral("link"));
        link->setObjectName(QStringLiteral("linkSteamButton"));
        connect(link, &QAbstractButton::clicked, this, [this, c] { showSteamConnectDialog(this, *c); });
        second->addWidget(link);
    }
    if (!roster.sourcesAvailable.steam) {
        second->addWidget(makePill(QStringLiteral("No Steam API key on this server"), Tint::of(&HalvoColors::warning)));
    }
    if (!roster.sourcesAvailable.faceit) {
        second->addWidget(
            makePill(QStringLiteral("FACEIT not configured on this server"), Tint::of(&HalvoColors::textMuted)));
    }
    layout->addWidget(_secondLine);
}

// ---- RosterBody ----

RosterBody::RosterBody(state::Container& container, GameRoomRoster roster, QString channelId,
                       std::optional<QString> selectedUserId, std::function<void(const QString&)> onSelect,
                       std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent), _container(container), _roster(std::move(roster)), _channelId(std::move(channelId)),
      _onSelect(std::move(onSelect)), _onRefresh(std::move(onRefresh))
{
    setObjectName(QStringLiteral("rosterBody"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The slot keeps the header's place in the outer layout, so buildHeader can swap the header
    // without knowing what surrounds it.
    _headerSlot = new QWidget;
    auto* slotLayout = new QVBoxLayout(_headerSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);

    _meId = signedInUserId(container);
    // Follows the user id taken from the sign-in state. The callback stores the new id before
    // rebuilding, as buildHeader decides from _meId whether the link button shows.
    _user = container.watchSelect(
        authStateProvider.ref(),
        [c = &container](AuthNotifier&) { return signedInUserId(*c); },
        std::function<void(const std::optional<QString>&)>([this](const std::optional<QString>& id) {
            _meId = id;
            buildHeader();
        }));
    buildHeader();

    // Stays empty, and takes no room, until setMatches fills it. Both branches below place it
    // directly under the header.
    _matchesSlot = new QVBoxLayout;
    _matchesSlot->setContentsMargins(0, 0, 0, 0);
    // Without players there is no scroll area, no row and no activity watch: scrollArea() stays
    // null, and the methods that loop over the rows do nothing.
    if (_roster.players.isEmpty()) {
        outer->addWidget(_headerSlot);
        outer->addLayout(_matchesSlot);
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyRoster"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(10);
        column->addStretch(1);
        column->addWidget(new detail::GlyphView(QStringLiteral("sports_esports"), 48, &HalvoColors::textMuted, QSize(56, 56)), 0,
                          Qt::AlignHCenter);
        auto* title = new detail::TextLabel(QStringLiteral("No Steam accounts linked yet"), TextStyle::titleMedium);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        auto* line = game::paragraph(QStringLiteral("Link yours and this room becomes the squad's CS2 dashboard."),
                                     TextStyle::bodyMedium, &HalvoColors::textSecondary);
        line->setAlignment(Qt::AlignHCenter);
        column->addWidget(line);
        column->addStretch(1);
        outer->addWidget(empty, 1);
        return;
    }

    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 12);
    list->setSpacing(0);
    list->addWidget(_headerSlot);
    list->addLayout(_matchesSlot);

    auto* captions = new QHBoxLayout;
    captions->setContentsMargins(16, 4, 16, 6);
    captions->addWidget(new detail::LineText(QStringLiteral("PLAYER"), game::captionFont(10), Tint::of(&HalvoColors::textMuted)));
    auto* right = new detail::LineText(QStringLiteral("RANKS · K/D · HS · WIN"), game::captionFont(10), Tint::of(&HalvoColors::textMuted));
    right->setAlignment(Qt::AlignRight);
    captions->addWidget(right, 1);
    list->addLayout(captions);
    list->addWidget(new detail::Divider);

    // Read before the rows are made so that they start with the right pill; the watch at the end
    // handles later changes.
    const GameActivityMap activity = container.read(gameActivityProvider.ref()).value();
    for (const GameRoomPlayer& player : std::as_const(_roster.players)) {
        const QString id = player.userId;
        // An empty selectedUserId equals no id, so no row starts selected. The handler takes its
        // own copy of the id, since it runs long after the loop.
        auto* row = new PlayerRow(player, selectedUserId == id, activity.value(id) == kCs2, [this, id] {
            if (_onSelect) {
                _onSelect(id);
            }
        });
        _rows.append(row);
        list->addWidget(row);
    }
    // The ranks and numbers in columns from row to row.
    QList<QList<QWidget*>> columns;
    // Alignment needs the items of all rows together, so it waits until the last row exists.
    for (PlayerRow* row : std::as_const(_rows)) {
        columns.append(row->numberItems());
    }
    game::alignColumns(columns);
    auto* credits = game::paragraph(QStringLiteral("Click a player for the full picture. Ratings by Leetify, matches and levels "
                                                   "by FACEIT, reputation on ")
                                        + game::reputationDomain + QLatin1Char('.'),
                                    TextStyle::bodySmall, &HalvoColors::textMuted);
    credits->setObjectName(QStringLiteral("rosterCredits"));
    credits->setContentsMargins(16, 12, 16, 0);
    list->addWidget(credits);
    // Takes up the spare height when the list is shorter than the view, which keeps the rows at
    // the top.
    list->addStretch(1);
    // The header and match cards are part of content, so they scroll away with the rows.
    _scroll = detail::bareScrollArea(content);
    outer->addWidget(_scroll, 1);

    _activity = container.watch(gameActivityProvider.ref(), [this] { applyActivity(); });
}

// The user counts as linked when a player in the roster has their id. With nobody signed in this
// is false and the link button shows.
void RosterBody::buildHeader()
{
    const bool meLinked = _meId && std::any_of(_roster.players.cbegin(), _roster.players.cend(),
                                               [this](const GameRoomPlayer& p) { return p.userId == *_meId; });
    // The old header goes first so that the slot holds one at a time. A pointer taken earlier from
    // header() is invalid after this.
    delete _header;
    _header = new GameRoomHeader(_container, _roster, _channelId, meLinked, _onRefresh);
    _headerSlot->layout()->addWidget(_header);
}

void RosterBody::applyActivity()
{
    const GameActivityMap activity = _container.read(gameActivityProvider.ref()).value();
    for (PlayerRow* row : std::as_const(_rows)) {
        row->setPlaying(activity.value(row->player().userId) == kCs2);
    }
}

// Needs a real widget, not null. A second call adds below the first one's widget and removes
// nothing.
void RosterBody::setMatches(QWidget* matches)
{
    _matchesSlot->addWidget(matches);
    // Moving a widget to a new parent hides it, so it is shown explicitly.
    matches->show();
}

void RosterBody::setSelectedUserId(const std::optional<QString>& userId)
{
    // Going from player A to B, A's row fades out, B's fades in and the others return early. An
    // empty id clears the selection.
    for (PlayerRow* row : std::as_const(_rows)) {
        row->setSelected(userId == row->player().userId);
    }
}

} // namespace ostrim
