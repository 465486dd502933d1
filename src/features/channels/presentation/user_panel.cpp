/*
 * Shows the signed-in user's avatar, name and status, all taken from the auth state by refresh,
 * which runs once at construction and again on each change of that state. The avatar and texts sit
 * inside one button that opens the status menu; a choice there is handed to changeOwnStatus and
 * does not touch the widgets directly. The settings button looks up the router through the link
 * when it is clicked.
 */
#include "features/channels/presentation/user_panel.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/router/router_lookup.h"
#include "core/router/settings_route.h"
#include "features/auth/auth_notifier.h"
#include "features/channels/own_status.h"
#include "shared/widgets/icon_menu.h"
#include "shared/widgets/two_lines.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim::detail {

namespace {

constexpr int kAvatar = 32;

// Gives no user both while the auth state has no value and when that state holds no user, so
// callers handle the two alike.
std::optional<User> currentUser(state::Container& container)
{
    const AuthState* s = container.read(authStateProvider.ref()).valueOrNull();
    return s ? s->currentUser : std::nullopt;
}

} // namespace

// No status means no user is signed in and reads "Offline", while a signed-in user whose status is
// offline reads "Invisible".
QString UserPanel::_statusLabel(std::optional<UserStatus> status)
{
    if (!status) {
        return QStringLiteral("Offline");
    }
    switch (*status) {
    case UserStatus::online:
        return QStringLiteral("Online");
    case UserStatus::idle:
        return QStringLiteral("Idle");
    case UserStatus::dnd:
        return QStringLiteral("Do Not Disturb");
    case UserStatus::offline:
        break;
    }
    // The signed-in user's offline is the status the menu calls Invisible.
    return QStringLiteral("Invisible");
}

ColorSlot UserPanel::_statusLabelColor(std::optional<UserStatus> status)
{
    // Unlike the label, the colour does not tell a missing status from offline: both take the
    // offline slot.
    switch (status.value_or(UserStatus::offline)) {
    case UserStatus::online:
        return &HalvoColors::statusOnline;
    case UserStatus::idle:
        return &HalvoColors::statusIdle;
    case UserStatus::dnd:
        return &HalvoColors::statusDnd;
    case UserStatus::offline:
        break;
    }
    return &HalvoColors::statusOffline;
}

UserPanel::UserPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container), _link(new RouterLink(this))
{
    repaintOnThemeChange(this);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    // The avatar and the name are one button that opens the status menu.
    _who = new Pressable(QAccessible::PushButton, this);
    _who->setObjectName(QStringLiteral("statusButton"));
    auto* who = new QHBoxLayout(_who);
    who->setContentsMargins(2, 2, 2, 2);
    who->setSpacing(8);
    _avatar = new UserAvatar(QString(), QStringLiteral("?"), std::nullopt, kAvatar, std::nullopt);
    // Mouse events pass through the avatar, and likewise the texts, to the button beneath, so a
    // click anywhere on them opens the menu.
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    who->addWidget(_avatar, 0, Qt::AlignVCenter);
    _texts = new TwoLines;
    _texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    who->addWidget(_texts, 1, Qt::AlignVCenter);
    connect(_who, &QAbstractButton::clicked, this, [this] { _showStatusPicker(); });
    row->addWidget(_who, 1, Qt::AlignVCenter);
    auto* settings = new IconButton(QStringLiteral("settings"), 18, &HalvoColors::textSecondary, QSize(32, 32),
                                    QStringLiteral("User Settings"), this);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // Without a router the click does nothing.
        if (Router* router = _link->router()) {
            openSettings(*router);
        }
    });
    _settings = settings;
    row->addWidget(settings, 0, Qt::AlignVCenter);
    _watch = _container.watch(authStateProvider.ref(), [this] { refresh(); });
    // Has to come after the widgets are made, since refresh uses the avatar, the texts and the
    // button.
    refresh();
}

QWidget* UserPanel::settingsButton() const { return _settings; }
IconMenu* UserPanel::statusMenu() const { return _menu.data(); }
QString UserPanel::shownName() const { return _texts->top().text; }
QString UserPanel::shownStatus() const { return _texts->bottom().text; }

void UserPanel::refresh()
{
    const std::optional<User> user = currentUser(_container);
    const std::optional<UserStatus> status = user ? std::optional(user->status) : std::nullopt;
    const QString id = user ? user->id : QString();
    // Signing in, signing out or changing user swaps the avatar; a new name, picture or status for
    // the same id only updates the existing one below.
    if (id != _avatarUserId) {
        // The avatar's colour follows the id, which it takes only when it is made.
        auto* fresh = new UserAvatar(id, user ? user->displayName : QStringLiteral("?"), std::nullopt, kAvatar, status, _who);
        // The replacement needs this set again, or it would swallow clicks meant for the button.
        fresh->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Takes over the old avatar's place in the layout. replaceWidget does not delete the
        // widget it removes, so that is done next, before the pointer moves on.
        _who->layout()->replaceWidget(_avatar, fresh);
        delete _avatar;
        _avatar = fresh;
        _avatarUserId = id;
    }
    _avatar->setName(user ? user->displayName : QStringLiteral("?"));
    _avatar->setAvatarUrl(user ? user->avatarUrl : std::nullopt);
    _avatar->setStatus(status);
    _texts->setLines({user ? user->displayName : QString(), scaledFont(TextStyle::bodyMedium, 13, 600),
                      &HalvoColors::textPrimary},
                     {_statusLabel(status), scaledFont(TextStyle::bodySmall, 11, 400), _statusLabelColor(status)});
    // Screen readers get the name and status together, such as the display name followed by ",
    // Idle", or just "Offline" when nobody is signed in.
    _who->setAccessibleName(user ? user->displayName + QStringLiteral(", ") + _statusLabel(status) : _statusLabel(status));
    _who->setAccessibleDescription(QStringLiteral("Set your status"));
}

void UserPanel::_showStatusPicker()
{
    // The menu is placed from the panel's position on screen, so a hidden or zero-width panel
    // opens none.
    if (!isVisible() || width() <= 0) {
        return;
    }
    struct Choice {
        UserStatus status;
        const char* label;
        const char* glyph;
        ColorSlot color;
    };
    // The labels match those of _statusLabel for a signed-in user, so the menu and the panel word
    // each status the same way.
    const Choice choices[] = {
        {UserStatus::online, "Online", "circle", &HalvoColors::statusOnline},
        {UserStatus::idle, "Idle", "dark_mode", &HalvoColors::statusIdle},
        {UserStatus::dnd, "Do Not Disturb", "remove_circle", &HalvoColors::statusDnd},
        {UserStatus::offline, "Invisible", "radio_button_unchecked", &HalvoColors::statusOffline},
    };
    QList<IconMenu::Entry> entries;
    for (const Choice& c : choices) {
        // The status travels as an int in the entry's value and is cast back in the callback. The
        // null label colour selects the menu's primary text colour.
        entries.append({QString::fromLatin1(c.glyph), c.color, QString::fromLatin1(c.label), nullptr, int(c.status)});
    }
    // The choice is delivered after the menu has closed, by which time the panel may be gone; the
    // guarded pointer then turns the callback into a no-op.
    QPointer<UserPanel> self(this);
    auto* menu = new IconMenu(entries, {&HalvoColors::surfaceHigh, 48, 14, 10}, [self](const QVariant& value) {
        if (self) {
            self->_statusMenuItem(UserStatus(value.toInt()));
        }
    }, this);
    // The menu deletes itself on closing, so this is a reference to it and not a claim to delete
    // it.
    _menu = menu;
    // Over the panel and the bars above it: top-left at the panel's, moved up to fit.
    menu->popupInside(this, mapToGlobal(QPoint(0, 0)));
}

void UserPanel::_statusMenuItem(UserStatus status) { changeOwnStatus(_container, status); }

void UserPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

} // namespace ostrim::detail
