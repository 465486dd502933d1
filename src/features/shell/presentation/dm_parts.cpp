/*
 * Implements the two kinds of row in the direct-message pane, which paint themselves and take part
 * in a KeyboardList. Both get their active flag by comparing the link's location with their own
 * and tell KeyboardList when it flips. A DmTile updates on two levels: refreshCounterpart() works
 * out the other person's name, picture and presence and ends in refresh(), which settles the
 * active flag, unread count, accessible name and background. The own id, presence and new data
 * enter at the first level; notifications, route changes and hover at the second. Clicks and
 * keyboard activation both end in open().
 */
#include "features/shell/presentation/dm_parts.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "core/router/locations.h"
#include "core/router/route_location.h"
#include "core/router/router_lookup.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "features/notifications/notifications_notifier.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim::detail {

namespace {
const QString kFriends = QStringLiteral("/friends");
} // namespace

FriendsNavRow::FriendsNavRow(RouterLink* link, QWidget* parent) : QWidget(parent), _link(link)
{
    repaintOnThemeChange(this);
    // A box of 28 px plus the 4 px above and below that paintEvent() takes off again.
    setFixedHeight(28 + 8);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Friends"));
    KeyboardList::markRow(this, {.role = QAccessible::ListItem, .activate = [this] { open(); },
                                 .selected = [this] { return _active; }});
    if (_link) {
        connect(_link, &RouterLink::locationChanged, this, &FriendsNavRow::refresh);
    }
    refresh();
}

void FriendsNavRow::refresh()
{
    // Compares the parsed path, not the whole location string as DmTile does. Without a link the
    // row is never active.
    const bool active = _link && RouteLocation::parse(_link->location()).path == kFriends;
    if (active != _active) {
        _active = active;
        // The selected callback given to markRow() reads _active, so the flag is set before the
        // list is told.
        KeyboardList::rowChanged(this);
    }
    update();
}

void FriendsNavRow::open()
{
    if (_link) {
        _link->go(kFriends);
    }
}

void FriendsNavRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        open();
    }
}

void FriendsNavRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(8, 4, -8, -4);
    if (_active) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.pressedOverlay);
        p.drawRoundedRect(box, 4, 4);
    }
    if (KeyboardList::showsFocusMark(this)) {
        paintFocusMark(p, box, 4, focusMarkColor(c, _active ? c.pressedOverlay : QColor(Qt::transparent), c.surface));
    }
    Icons::paint(p, QRectF(box.left() + 8, box.center().y() - 9, 18, 18), QStringLiteral("people"),
                 _active ? c.accent : c.textSecondary);
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    f.setWeight(_active ? QFont::Medium : QFont::Normal);
    p.setFont(f);
    p.setPen(_active ? c.textPrimary : c.textSecondary);
    // The text starts after 8 px of padding, the 18 px icon and a 10 px gap: 36 px into the box,
    // or 44 px into the row.
    p.drawText(box.adjusted(8 + 18 + 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Friends"));
}

DmTile::DmTile(state::Container& container, RouterLink* link, DmInfo dm, QWidget* parent)
    : QWidget(parent), _container(container), _link(link), _dm(std::move(dm)), _background(new Tween(this, 0, 80))
{
    repaintOnThemeChange(this);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    KeyboardList::markRow(this, {.role = QAccessible::ListItem, .activate = [this] { open(); },
                                 .selected = [this] { return _active; }});
    if (_link) {
        connect(_link, &RouterLink::locationChanged, this, &DmTile::refresh);
    }
    // Only a change of the signed-in user's id moves the counterpart.
    _ownIdWatch = _container.watchSelect(
        authStateProvider.ref(), [&c = _container](AuthNotifier&) { return signedInUserId(c); },
        std::function<void(const std::optional<QString>&)>([this](const std::optional<QString>& id) {
            // Stored first, because refreshCounterpart() uses it to pick the member to show.
            _ownId = id;
            refreshCounterpart();
        }));
    // Read directly, so the first refreshCounterpart() below has the id without waiting for the
    // auth state to change.
    _ownId = signedInUserId(_container);
    _presenceWatch = _container.watch(userPresenceProvider.ref(), [this] { refreshCounterpart(); });
    _unreadWatch = _container.watch(notificationsProvider.ref(), [this] { refresh(); });
    refreshCounterpart();
}

void DmTile::setDm(const DmInfo& dm)
{
    // The widget stays and only its data changes, so hover and animation carry on. The avatar is
    // kept too, as long as the counterpart's user_id is the same.
    _dm = dm;
    refreshCounterpart();
}

void DmTile::refreshCounterpart()
{
    const QJsonObject member = dmCounterpart(_dm, _ownId);
    const QString seed = member.value(QStringLiteral("user_id")).toString();
    QString name = member.value(QStringLiteral("display_name")).toString();
    // The name falls back from display name to username to "?". An empty display name with the
    // username "ana" gives "ana"; an empty member object gives "?".
    if (name.isEmpty()) {
        name = member.value(QStringLiteral("username")).toString();
    }
    if (name.isEmpty()) {
        name = QStringLiteral("?");
    }
    const QJsonValue picture = member.value(QStringLiteral("avatar_url"));
    // A missing, null or non-string value means no picture, while an empty string is passed on as
    // it is.
    const std::optional<QString> avatarUrl = picture.isString() ? std::optional<QString>(picture.toString()) : std::nullopt;
    const std::optional<UserStatus> status = dmMemberPresence(member, _container.read(userPresenceProvider.ref()).value());
    // The colour seed is fixed at construction: another person needs another avatar.
    if (!_avatar || seed != _avatarSeed) {
        // On the first run this is null and delete does nothing. The null test in the condition
        // matters for a counterpart without a user_id: its empty seed equals the initial
        // _avatarSeed, so the seeds alone would never lead to an avatar.
        delete _avatar;
        _avatarSeed = seed;
        _avatar = new UserAvatar(seed, name, avatarUrl, 32, status, this);
        // Lets clicks on the picture reach the tile, which opens the conversation.
        _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown itself.
        _avatar->show();
    } else {
        _avatar->setName(name);
        _avatar->setAvatarUrl(avatarUrl);
        _avatar->setStatus(status);
    }
    placeAvatar();
    refresh();
}

void DmTile::placeAvatar()
{
    if (_avatar) {
        // The hint sets only the widget's size. The position comes from the 32 px circle, so in a
        // 46 px tile the top is (46 - 32) / 2 = 7, with or without a dot.
        const QSize size = _avatar->sizeHint();
        // The circle's top left sits at the tile's inner corner; a presence dot may reach beyond it.
        _avatar->setGeometry(16, (height() - 32) / 2, size.width(), size.height());
    }
}

void DmTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeAvatar();
}

void DmTile::refresh()
{
    const std::optional<QString> location = dmLocation(_dm.id);
    const bool active = _link && location && _link->location() == *location;
    if (active != _active) {
        _active = active;
        KeyboardList::rowChanged(this);
    }
    // A conversation missing from the map counts as 0. The raw count is kept even while the tile
    // is active; unreadCount() masks it, so _active has to be settled before the accessible name
    // is built.
    _unread = _container.read(notificationsProvider.ref()).value().unreadDmCounts.value(_dm.id, 0);
    setAccessibleName(nameWithUnread(_dm.name, unreadCount()));
    // Active wins over hover: 1 when active, 0.5 when only hovered, otherwise 0. paintEvent()
    // scales the background's alpha by the animated value.
    _background->animateTo(_active ? 1 : _hovered ? 0.5 : 0);
    update();
}

void DmTile::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    refresh();
    QWidget::enterEvent(event);
}

void DmTile::leaveEvent(QEvent* event)
{
    _hovered = false;
    refresh();
    QWidget::leaveEvent(event);
}

void DmTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, so dragging off the tile before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
    }
}

void DmTile::open()
{
    // Checked before navigating: once the tile is active unreadCount() is 0, and the stored count
    // would no longer be cleared here.
    if (unreadCount() > 0) {
        _container.read(notificationsProvider.ref()).clearDmUnread(_dm.id);
    }
    if (_link) {
        // An id for which dmLocation() gives no location leads nowhere, and refresh() never marks
        // such a tile active.
        if (const auto location = dmLocation(_dm.id)) {
            _link->open(*location);
        }
    }
}

void DmTile::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(8, 1, -8, -1);
    if (_background->value() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaScaled(c.surfaceHigh, _background->value()));
        p.drawRoundedRect(box, 6, 6);
    }
    if (KeyboardList::showsFocusMark(this)) {
        paintFocusMark(p, box, 6, focusMarkColor(c, withAlphaScaled(c.surfaceHigh, _background->value()), c.surface));
    }
    const int unread = unreadCount();
    // The right edge of the room left for the name. A badge moves it to 8 px before its own left
    // side.
    qreal right = box.right() - 8;
    if (unread > 0) {
        QFont badgeFont = AppTypography::font(TextStyle::labelSmall);
        badgeFont.setPixelSize(11);
        badgeFont.setWeight(QFont::Bold);
        badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        const QString text = unreadBadgeText(unread);
        // The text plus 6 px on each side, but at least 20: text 7 px wide still gives 20, text 20
        // px wide gives 32.
        const qreal width = std::max<qreal>(20, QFontMetricsF(badgeFont).horizontalAdvance(text) + 12);
        const QRectF badge(right - width, box.center().y() - 9, width, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        // A radius of 9 is half the badge's 18 px height, which makes the ends round.
        p.drawRoundedRect(badge, 9, 9);
        p.setFont(badgeFont);
        p.setPen(c.onAccent);
        p.drawText(badge, Qt::AlignCenter, text);
        right = badge.left() - 8;
    }
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    f.setWeight(unread > 0 ? QFont::DemiBold : QFont::Medium);
    // The box starts at 8, so its 8 px of padding put the avatar at 16, as in placeAvatar(), and
    // the name at 8 + 8 + 32 + 10 = 58. These numbers have to change together.
    const qreal left = box.left() + 8 + 32 + 10;
    // In a very narrow tile the badge can reach past the start of the name; the width then stops
    // at 0 instead of going negative.
    const QRectF text(left, box.top(), std::max<qreal>(0, right - left), box.height());
    p.setFont(f);
    p.setPen(_active ? c.textPrimary : c.textSecondary);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(_dm.name, Qt::ElideRight, text.width()));
}

} // namespace ostrim::detail
