/*
 * Runs the user search from keystroke to row. A text change restarts a timer, the timer starts
 * _search(), and its answer goes into `_results`, from which redraw() fills the list with tiles. A
 * tile's buttons call back into _addFriend() or _openDm(), which mark the person in `_busy` while
 * they wait. These three are coroutines that the dialog may not survive, so each one checks a
 * QPointer after its wait.
 */
#include "features/friends/presentation/user_search_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/router/router_lookup.h"
#include "shared/widgets/lazy_list.h"
#include "shared/widgets/two_lines.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/friends/friends_notifier.h"
#include "features/friends/presentation/search_field.h"
#include "shared/widgets/view_parts.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim {

namespace {

// The 36 px avatar plus the tile's margins of 8 above and below. The list's row estimate uses it
// too, so estimate and real height agree.
constexpr int kTileHeight = 52;

// Keeps a pending conversation apart from a pending friend request to the same person in the one
// `_busy` set: for id "7" the request is "7" and the conversation "dm_7".
QString dmKey(const QString& id) { return QStringLiteral("dm_") + id; }

} // namespace

// Keeps only a reference to the container, which has to outlive the dialog.
UserSearchDialog::UserSearchDialog(state::Container& container, std::chrono::milliseconds debounce, QWidget* parent)
    : QWidget(parent), _container(container), _debounce(new QTimer(this))
{
    markAsDialog(this);
    setAccessibleName(QStringLiteral("Find Users"));
    detail::repaintOnThemeChange(this);
    setObjectName(QStringLiteral("userSearchDialog"));
    setMaximumSize(480, 520);
    _debounce->setSingleShot(true);
    _debounce->setInterval(debounce);
    connect(_debounce, &QTimer::timeout, this, [this] { _search(_field->field()->text().trimmed()); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(new detail::TextLabel(QStringLiteral("Find Users"), TextStyle::titleLarge, &HalvoColors::textPrimary, this));

    _field = new detail::SearchField(QStringLiteral("Search by username..."), &HalvoColors::background, 8, 40, this);
    connect(_field->field(), &QLineEdit::textChanged, this, &UserSearchDialog::_onSearchChanged);
    column->addWidget(_field);

    _errorLine = new detail::TextLabel(TextStyle::bodyMedium, &HalvoColors::danger, this);
    _errorLine->hide();
    column->addWidget(_errorLine);

    _area = new QStackedWidget(this);
    _placeholder = new detail::TextLabel(TextStyle::bodyLarge, &HalvoColors::textMuted, _area);
    _placeholder->setAlignment(Qt::AlignCenter);
    _area->addWidget(_placeholder);
    _list = new LazyList(_area);
    _area->addWidget(_list);
    column->addWidget(_area, 1);

    auto* close = new detail::KitButton(QStringLiteral("Close"), detail::ButtonKind::text, this);
    connect(close, &QAbstractButton::clicked, this, [this] { detail::closeDialogOf(this); });
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(close);
    column->addLayout(footer);
    // redraw() touches the field, the error line, the placeholder and the list, so it can only
    // come after all of them exist.
    redraw();
}

QString UserSearchDialog::placeholderText() const
{
    return _field->field()->text().isEmpty() ? QStringLiteral("Type a username to search") : QStringLiteral("No users found");
}

QList<detail::SearchResultTile*> UserSearchDialog::builtTiles() const
{
    QList<detail::SearchResultTile*> tiles;
    for (int i = 0; i < _list->count(); ++i) {
        if (auto* tile = qobject_cast<detail::SearchResultTile*>(_list->widgetAt(i))) {
            tiles << tile;
        }
    }
    return tiles;
}

void UserSearchDialog::_onSearchChanged(const QString& text)
{
    // Each edit restarts the pause: with the default 300 ms, edits at 0, 200 and 400 ms lead to
    // one search at 700 ms. A search already sent stays current meanwhile, since the serial moves
    // only when the next one starts or the field is emptied.
    _debounce->stop();
    const QString query = text.trimmed();
    if (!query.isEmpty()) {
        _debounce->start();
        return;
    }
    // Nothing to look for: a search still on its way no longer counts, and none is running.
    ++_searchSerial;
    _results.clear();
    _error.clear();
    _loading = false;
    redraw();
}

// The query is taken by value because the coroutine can outlive the caller's argument. After
// co_await the dialog may be gone, so members are reached through `self` from there on. Earlier
// hits stay in place while a search runs and after it fails.
QCoro::Task<> UserSearchDialog::_search(QString query)
{
    QPointer<UserSearchDialog> self(this);
    const quint64 serial = ++_searchSerial;
    _loading = true;
    _error.clear();
    redraw();
    try {
        QList<SearchResult> hits = co_await searchUsers(_container, query);
        // With "an" as search 1 and "anna" as search 2, a late answer to 1 finds the serial at 2
        // and is dropped, leaving `_loading` for search 2 to reset.
        if (!self || self->_searchSerial != serial) {
            co_return;
        }
        self->_results = std::move(hits);
        self->_loading = false;
        self->redraw();
    } catch (...) {
        if (self && self->_searchSerial == serial) {
            self->_error = QStringLiteral("Search failed");
            self->_loading = false;
            self->redraw();
        }
    }
}

QCoro::Task<> UserSearchDialog::_addFriend(SearchResult result)
{
    QPointer<UserSearchDialog> self(this);
    _busy.insert(result.id);
    redraw();
    try {
        co_await _container.read(pendingRequestsProvider.ref()).sendRequest(result.username);
        if (self) {
            // The hit shows its new relation; an emptied field stays empty.
            const QString query = self->_field->field()->text().trimmed();
            if (!query.isEmpty()) {
                // Not awaited: the search handles its own errors, and it raises `_loading` before
                // the busy mark below is taken off.
                self->_search(query);
            }
        }
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Failed: ") + friendlyApiError(std::current_exception()));
        }
    }
    if (self) {
        self->_busy.remove(result.id);
        self->redraw();
    }
}

QCoro::Task<> UserSearchDialog::_openDm(SearchResult result)
{
    QPointer<UserSearchDialog> self(this);
    _busy.insert(dmKey(result.id));
    redraw();
    try {
        const DmInfo dm = co_await _container.read(dmsProvider.ref()).openDm(result.id);
        if (self) {
            // The router is found through the dialog, which is gone once closed.
            const QPointer<Router> router = routerFor(self);
            // Closing may destroy the dialog. `router` and `dm` live in the coroutine's own frame
            // and can still be used, while the busy mark is removed further down only if `self` is
            // still there.
            detail::closeDialogOf(self);
            const auto location = dmLocation(dm.id);
            if (router && location) {
                router->go(*location);
            }
        }
    } catch (...) {
        if (self) {
            showToast(self, QStringLiteral("Failed to open DM: ") + friendlyApiError(std::current_exception()));
        }
    }
    if (self) {
        self->_busy.remove(dmKey(result.id));
        self->redraw();
    }
}

// Pushes the whole state into the widgets, so a change of `_results`, `_busy`, `_loading` or
// `_error` shows only after a call to this.
void UserSearchDialog::redraw()
{
    _field->setBusy(_loading);
    _errorLine->setText(_error);
    _errorLine->setVisible(!_error.isEmpty());
    if (_results.isEmpty()) {
        _placeholder->setText(placeholderText());
        _area->setCurrentWidget(_placeholder);
        _list->setItems({});
        return;
    }
    // The closures below hold copies of the hits and the busy keys, so a row built later still
    // matches the keys it was listed with, even if `_results` has changed by then.
    LazyList::Items items;
    const QList<SearchResult> results = _results;
    const QSet<QString> busy = _busy;
    for (const SearchResult& r : results) {
        items.keys << r.id;
    }
    auto busyFor = [busy](const SearchResult& r) { return busy.contains(r.id) || busy.contains(dmKey(r.id)); };
    QPointer<UserSearchDialog> self(this);
    items.build = [self, results, busyFor](int i) -> QWidget* {
        const SearchResult r = results.at(i);
        return new detail::SearchResultTile(
            r, busyFor(r), [self, r] { if (self) self->_addFriend(r); }, [self, r] { if (self) self->_openDm(r); });
    };
    items.update = [results, busyFor](QWidget* w, int i) {
        static_cast<detail::SearchResultTile*>(w)->set(results.at(i), busyFor(results.at(i)));
    };
    items.estimate = [](int) { return kTileHeight; };
    _list->setItems(std::move(items));
    _area->setCurrentWidget(_list);
}

void UserSearchDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(HalvoColorsContext::colors(this).surface);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

void UserSearchDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The field takes the focus whenever the dialog is shown, so typing can begin without a click.
    _field->field()->setFocus(Qt::OtherFocusReason);
}

void showUserSearchDialog(QWidget* context, state::Container& container)
{
    openDialog(context, new UserSearchDialog(container));
}

namespace detail {

SearchResultTile::SearchResultTile(SearchResult result, bool busy, std::function<void()> onAdd,
                                   std::function<void()> onMessage, QWidget* parent)
    : QWidget(parent), _result(std::move(result)), _busy(busy), _onAdd(std::move(onAdd)), _onMessage(std::move(onMessage))
{
    setFixedHeight(kTileHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    rebuild();
}

// Rebuilds only on a real difference. The callbacks stay those from construction and hold the hit
// as it was then; the dialog reads just its id and user name from it.
void SearchResultTile::set(SearchResult result, bool busy)
{
    if (result == _result && busy == _busy) {
        return;
    }
    _result = std::move(result);
    _busy = busy;
    rebuild();
}

void SearchResultTile::rebuild()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    // takeAt() hands over the layout item but leaves its widget a child of the tile, so both are
    // deleted; otherwise the old avatar and buttons would remain beside the new ones.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    row->addWidget(new UserAvatar(_result.id, _result.name(), _result.avatarUrl, 36, std::nullopt, this));
    auto* names = new TwoLines(this);
    names->setLines({_result.name(), scaledFont(TextStyle::bodyLarge, 14, QFont::DemiBold), &HalvoColors::textPrimary},
                    {QStringLiteral("@") + _result.username, scaledFont(TextStyle::bodySmall, 12, QFont::Normal),
                     &HalvoColors::textMuted});
    row->addWidget(names, 1);
    // A busy tile ends with the spinner: without buttons, neither action can be started from it a
    // second time.
    if (_busy) {
        row->addWidget(new ProgressSpinner(20, 2.5, nullptr, this));
        return;
    }
    // A status outside these four adds nothing for the relation; the message button follows in
    // every case.
    const QString& status = _result.friendshipStatus;
    if (status == QLatin1String("none")) {
        auto* add = new IconButton(QStringLiteral("person_add"), 20, &HalvoColors::accent, QSize(32, 32),
                                   QStringLiteral("Add Friend"), this);
        connect(add, &QAbstractButton::clicked, this, [this] { _onAdd(); });
        row->addWidget(add);
    } else if (status == QLatin1String("friends")) {
        auto* check = new GlyphView(QStringLiteral("check_circle"), 20, &HalvoColors::statusOnline, QSize(32, 32), this);
        check->setAccessibleName(QStringLiteral("Friends"));
        row->addWidget(check);
    } else if (status == QLatin1String("pending_outgoing")) {
        row->addWidget(new TextLabel(QStringLiteral("Pending"), TextStyle::bodySmall, &HalvoColors::textMuted, this));
    } else if (status == QLatin1String("pending_incoming")) {
        row->addWidget(new TextLabel(QStringLiteral("Accept?"), TextStyle::bodySmall, &HalvoColors::warning, this));
    }
    auto* message = new IconButton(QStringLiteral("chat_bubble_outline"), 20, &HalvoColors::textSecondary, QSize(32, 32),
                                   QStringLiteral("Send Message"), this);
    connect(message, &QAbstractButton::clicked, this, [this] { _onMessage(); });
    row->addWidget(message);
}

// Looks the button up by its accessible name. A busy tile has no action buttons and gives null, as
// does "Add Friend" unless the status is "none".
QWidget* SearchResultTile::actionButton(const QString& toolTip) const
{
    for (auto* button : findChildren<IconButton*>()) {
        if (button->accessibleName() == toolTip) {
            return button;
        }
    }
    return nullptr;
}

// The pending states are text labels and are looked for first; friendship is shown by a glyph, so
// its accessible name is read instead.
QString SearchResultTile::relationText() const
{
    for (auto* label : findChildren<TextLabel*>()) {
        return label->text();
    }
    if (auto* glyph = findChild<GlyphView*>()) {
        return glyph->accessibleName();
    }
    return {};
}

} // namespace detail

} // namespace ostrim
