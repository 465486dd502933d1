/*
 * Shows a server's game room as a roster and, for a selected member, a detail beside it or in its
 * place. Both follow one path: a watched provider changes, nextShow decides what its state calls
 * for, and replace swaps in a newly built widget. Selecting a row, pressing back and crossing the
 * width limit end in placeDetail, which alone creates, drops and sizes the detail. A refresh only
 * asks the providers to reload; the results return through the watches.
 */
#include "features/game_room/presentation/game_room_view.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "features/game_room/game_room_providers.h"
#include "features/game_room/presentation/game_layout.h"
#include "features/game_room/presentation/game_skeletons.h"
#include "features/game_room/presentation/player_detail.h"
#include "features/game_room/presentation/roster_view.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/focus_parking.h"
#include "shared/widgets/widget_swap.h"
#include "core/theme/halvo_colors.h"

namespace ostrim {

namespace {

enum class Show { keep, skeleton, error, data };

// The skeleton shows only while nothing was shown yet (or the data shown was dropped, as
// for another user); a reload keeps what is on screen until its result arrives.
template <class T, class Showing>
Show nextShow(const state::AsyncValue<T>& state, Showing now)
{
    // An error goes first, so a failed reload replaces the data on screen even where the state
    // still holds the earlier value.
    if (state.hasError()) {
        return Show::error;
    }
    if (state.isLoading()) {
        // While loading, an error on screen stays until the retry ends; data gives way to the
        // skeleton only when its value is gone.
        if (now == Showing::nothing || (now == Showing::data && !state.hasValue())) {
            return Show::skeleton;
        }
        return Show::keep;
    }
    return state.hasValue() ? Show::data : Show::keep;
}

// Every refresh builds what is shown anew: the keyboard stays on the control it was on (a
// roster row, the detail's refresh button).
void replace(detail::FocusParking& parking, QVBoxLayout* layout, QWidget*& shown, QWidget* next)
{
    detail::swapShown(parking, layout, shown, next, 1);
    shown = next;
}

} // namespace

// ---- PlayerDetailView ----

PlayerDetailView::PlayerDetailView(state::Container& container, QString serverId, QString userId,
                                   std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId)), _userId(std::move(userId)),
      _onBack(std::move(onBack)), _layout(new QVBoxLayout(this)), _parking(std::make_unique<detail::FocusParking>(this))
{
    setObjectName(QStringLiteral("playerDetailView"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _watch = container.watch(gameRoomPlayerProvider(_serverId, _userId), [this] { redraw(); });
    redraw();
}

// Defined here because the header only declares FocusParking, and unique_ptr needs the full type
// to delete it.
PlayerDetailView::~PlayerDetailView() = default;

void PlayerDetailView::takeFocusFrom(QWidget* from) { _parking->takeOver(from); }

void PlayerDetailView::setOnBack(std::function<void()> onBack)
{
    _onBack = std::move(onBack);
    // Forced, since during a reload nextShow answers keep and the old back control would stay.
    redraw(true);
}

void PlayerDetailView::redraw(bool force)
{
    auto& holder = *static_cast<GameRoomPlayerNotifier*>(_watch.holder());
    const state::AsyncValue<GameRoomPlayerDetail>& st = holder.state();
    Show show = nextShow(st, _showing);
    // A forced keep becomes a rebuild of the same kind: with data shown during a reload, the old
    // value is drawn again with the new _onBack. A skeleton stays, as the data built after it
    // takes _onBack anyway.
    if (force && show == Show::keep) {
        show = _showing == Showing::data ? Show::data : _showing == Showing::error ? Show::error : Show::keep;
    }
    state::Container* c = &_container;
    const auto ref = gameRoomPlayerProvider(_serverId, _userId);
    switch (show) {
    case Show::keep:
        return;
    case Show::skeleton:
        _showing = Showing::skeleton;
        replace(*_parking, _layout, _shown, new DetailSkeleton);
        return;
    case Show::error:
        _showing = Showing::error;
        replace(*_parking, _layout, _shown, new ApiErrorView(st.errorPtr(), [c, ref] { c->read(ref).reload(); }));
        return;
    case Show::data:
        // A forced rebuild can come here after the value was dropped; what is shown then stays.
        if (!st.hasValue()) {
            return;
        }
        _showing = Showing::data;
        replace(*_parking, _layout, _shown,
                new PlayerDetailContent(_container, st.value(), _onBack, [c, ref] { c->read(ref).reload(); }));
        return;
    }
}

// ---- GameRoomView ----

GameRoomView::GameRoomView(state::Container& container, QString serverId, QString channelId, QWidget* parent,
                           std::chrono::milliseconds refreshInterval)
    : QWidget(parent), _container(container), _serverId(std::move(serverId)), _channelId(std::move(channelId)),
      _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("gameRoomView"));
    _timer->setInterval(refreshInterval);
    connect(_timer, &QTimer::timeout, this, &GameRoomView::_refresh);
    _timer->start();

    // Without a server only the text is built: _row stays null, which resizeEvent checks, and
    // _refresh returns at once when the timer fires.
    if (_serverId.isEmpty()) {
        auto* layout = new QVBoxLayout(this);
        auto* text = game::paragraph(QStringLiteral("Open this room from its server to see the dashboard."), TextStyle::bodyMedium,
                                     &HalvoColors::textMuted);
        text->setObjectName(QStringLiteral("noServerText"));
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text, 1);
        return;
    }

    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _rosterArea = new QWidget;
    _rosterArea->setObjectName(QStringLiteral("rosterArea"));
    _rosterLayout = new QVBoxLayout(_rosterArea);
    _rosterParking = std::make_unique<detail::FocusParking>(_rosterArea);
    _rosterLayout->setContentsMargins(0, 0, 0, 0);
    // The order counts: roster 0, divider 1, detail pane 2, and placeDetail sets the stretch of
    // item 2.
    _row->addWidget(_rosterArea, 1);
    _divider = new detail::Divider(Qt::Vertical);
    _row->addWidget(_divider);
    _detailPane = new QWidget;
    _detailPane->setObjectName(QStringLiteral("detailPane"));
    auto* paneLayout = new QVBoxLayout(_detailPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    _row->addWidget(_detailPane);

    // The width may still change when the view is laid out; resizeEvent then corrects _wide.
    _wide = width() >= wideFrom;
    _roster = container.watch(gameRoomProvider(_serverId), [this] { showRoster(); });
    showRoster();
    placeDetail();
}

GameRoomView::~GameRoomView() { _timer->stop(); }

// The cast gives nullptr for the skeleton and the error view, so a non-null result also means that
// data is shown.
RosterBody* GameRoomView::rosterBody() const { return qobject_cast<RosterBody*>(_rosterShown); }

void GameRoomView::_select(std::optional<QString> userId)
{
    _selectedUserId = std::move(userId);
    placeDetail();
}

void GameRoomView::_refresh()
{
    if (_serverId.isEmpty()) {
        return;
    }
    _container.read(gameRoomProvider(_serverId)).reload();
    // The detail only where it was loaded: a read would load one that nothing shows.
    if (_selectedUserId && _container.exists(gameRoomPlayerProvider(_serverId, *_selectedUserId))) {
        _container.read(gameRoomPlayerProvider(_serverId, *_selectedUserId)).reload();
    }
}

void GameRoomView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= wideFrom;
    // Only crossing the limit counts: 1099 to 1100 places the detail anew, 1100 to 1400 does not.
    if (_row && wide != _wide) {
        _wide = wide;
        placeDetail();
    }
}

void GameRoomView::setMatches(QWidget* matches)
{
    delete _matches.data();
    _matches = matches;
    if (!matches) {
        return;
    }
    if (RosterBody* body = rosterBody()) {
        body->setMatches(matches);
    } else {
        // Until a roster has loaded, the cards wait as a hidden child of this view; showRoster
        // hands them to the next RosterBody.
        matches->setParent(this);
        matches->hide();
    }
}

void GameRoomView::showRoster()
{
    auto& holder = *static_cast<GameRoomNotifier*>(_roster.holder());
    const state::AsyncValue<GameRoomRoster>& st = holder.state();
    const Show show = nextShow(st, _rosterShowing);
    // The match cards outlive the roster shown: taken back before it goes.
    if (show != Show::keep && _matches && _matches->parentWidget() != this) {
        _matches->hide();
        _matches->setParent(this);
    }
    switch (show) {
    case Show::keep:
        return;
    case Show::skeleton:
        _rosterShowing = Showing::skeleton;
        replace(*_rosterParking, _rosterLayout, _rosterShown, new RosterSkeleton);
        return;
    case Show::error:
        _rosterShowing = Showing::error;
        replace(*_rosterParking, _rosterLayout, _rosterShown, new ApiErrorView(st.errorPtr(), [this] { _refresh(); }));
        return;
    case Show::data: {
        // A refreshed roster keeps the reader's place in the list.
        int scrolled = 0;
        // Read before the swap, while _rosterShown is still the old roster; after a skeleton or an
        // error the list starts at 0.
        if (RosterBody* before = rosterBody(); before && before->scrollArea()) {
            scrolled = before->scrollArea()->verticalScrollBar()->value();
        }
        _rosterShowing = Showing::data;
        auto* body = new RosterBody(_container, st.value(), _channelId, _wide ? _selectedUserId : std::nullopt,
                                    [this](const QString& id) { _select(id); }, [this] { _refresh(); });
        if (_matches) {
            body->setMatches(_matches);
        }
        replace(*_rosterParking, _rosterLayout, _rosterShown, body);
        if (body->scrollArea()) {
            QScrollBar* bar = body->scrollArea()->verticalScrollBar();
            // Deferred to the event loop so that the new list can be laid out first: a scroll bar
            // clamps its value to its range, so 300 set now could end as 0. With bar as context,
            // the call is dropped if the bar is destroyed before it.
            QTimer::singleShot(0, bar, [bar, scrolled] { bar->setValue(scrolled); });
        }
        return;
    }
    }
}

void GameRoomView::placeDetail()
{
    const bool selected = _selectedUserId.has_value();
    if (RosterBody* body = rosterBody()) {
        body->setSelectedUserId(_wide ? _selectedUserId : std::nullopt);
    }
    std::function<void()> back;
    if (!_wide) {
        back = [this] { _select(std::nullopt); };
    }
    // In the narrow layout one side gives way to the other: the keyboard goes from the row
    // pressed into the detail, and from the detail back to that player's row.
    const bool showRoster = !selected || _wide;
    // The old detail goes when nothing or another member is selected. Its userId is still needed
    // below to find the row that takes the focus.
    if (_detail && (!selected || _detail->userId() != *_selectedUserId)) {
        if (showRoster && !_rosterArea->isVisible()) {
            // Shown before the detail is hidden, because Qt moves the focus off a widget as it
            // hides. row stays null if the member is no longer listed.
            _rosterArea->setVisible(true);
            QWidget* row = nullptr;
            if (RosterBody* body = rosterBody()) {
                for (PlayerRow* r : body->rows()) {
                    if (r->player().userId == _detail->userId()) {
                        row = r;
                        break;
                    }
                }
            }
            _rosterParking->takeOver(_detail, row);
        }
        _detail->hide();
        // deleteLater, because this may run inside the detail's own back control, through back and
        // _select; hide takes it off the screen at once.
        _detail->deleteLater();
        _detail = nullptr;
    }
    if (selected && !_detail) {
        _detail = new PlayerDetailView(_container, _serverId, *_selectedUserId, back);
        _detailPane->layout()->addWidget(_detail);
        if (!showRoster) {
            _detailPane->setVisible(true);
            _detail->show();
            _detail->takeFocusFrom(_rosterArea);
        }
    } else if (_detail && _detail->hasBack() != bool(back)) {
        // Same member, other layout: widened from 900 to 1200 pixels, back is empty while hasBack
        // is true, so the detail is rebuilt without the control.
        _detail->setOnBack(back);
    }
    _rosterArea->setVisible(showRoster);
    _divider->setVisible(selected && _wide);
    _detailPane->setVisible(selected);
    if (selected && _wide) {
        _detailPane->setFixedWidth(detailWidth);
    } else {
        // setFixedWidth sets both limits to 440, so both have to be released for the pane to fill
        // the narrow view.
        _detailPane->setMinimumWidth(0);
        _detailPane->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Wide, only the roster stretches: of 1400 pixels the pane takes 440 and the roster the rest,
    // less the divider.
    _row->setStretch(2, selected && !_wide ? 1 : 0);
}

} // namespace ostrim
