/*
 * Paints one member row by hand, except for the avatar, a child widget that painting moves into
 * place. setMember lets a tile take on another record, and followGame ties the game line to the
 * current user id. A right click or the keyboard opens the user menu, whose callbacks start the
 * role, kick and ban coroutines. Each of these copies what it needs before its first wait and
 * afterwards reaches the tile only through a guarded pointer, because the tile can be deleted or
 * given another member while a dialog is open.
 */
#include "features/people/presentation/member_tile.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/game_room/game_activity.h"
#include "features/people/presentation/user_context_menu.h"
#include "features/servers/members_notifier.h"
#include "features/servers/presentation/member_moderation.h"
#include "features/servers/roles_notifier.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/user_avatar.h"
#include "shared/utils/shown_text.h"

namespace ostrim::detail {

namespace {

// The outer pair is the margin around the hover box, the inner pair the padding inside it.
constexpr int kOuterX = 8;
constexpr int kOuterY = 1;
constexpr int kInnerX = 8;
constexpr int kInnerY = 4;
constexpr int kAvatar = 32;
constexpr int kGap = 8;
constexpr int kHoverMs = 80;

// Keeps an unexpected number inside the enum's range: -1 becomes 0 and 7 becomes 3.
UserStatus clampedStatus(qint64 status) { return UserStatus(std::clamp<qint64>(status, 0, 3)); }

QFont nameFont() { return AppTypography::font(TextStyle::bodyMedium, {.weight = QFont::Medium}); }

QFont gameFont() { return AppTypography::font(TextStyle::bodySmall, {.pixelSize = 11}); }

} // namespace

// The avatar is built from _member, not from the parameter, which has been moved from by then.
// This relies on the header declaring _member before _avatar.
MemberTile::MemberTile(state::Container& container, ServerMemberInfo member, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _member(std::move(member)), _serverId(std::move(serverId)),
      _hover(new Tween(this, 0, kHoverMs)),
      _avatar(new UserAvatar(_member.userId, _member.shownName(), _member.avatarUrl, kAvatar,
                             clampedStatus(_member.status), this))
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A member's only action is the user menu, which the keys open as the right click does.
    const auto menu = [this] { _showContextMenu(mapToGlobal(rect().center())); };
    // Activating the row and asking for its menu do the same thing; with no pointer position to
    // use, the menu opens at the tile's centre.
    KeyboardList::markRow(this, {.role = QAccessible::ListItem, .activate = menu, .menu = menu});
    setAccessibleName(_member.shownName());
    // Lets the mouse through to the tile, so a right click on the picture opens the menu as well.
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    followGame();
}

void MemberTile::setMember(ServerMemberInfo member)
{
    // Compared before the move below overwrites the old id.
    const bool otherUser = member.userId != _member.userId;
    _member = std::move(member);
    _avatar->setName(_member.shownName());
    _avatar->setAvatarUrl(_member.avatarUrl);
    _avatar->setStatus(clampedStatus(_member.status));
    setAccessibleName(_member.shownName());
    // A new name, picture or status of the same user keeps the running watch; only another user id
    // needs a new one.
    if (otherUser) {
        followGame();
    }
    updateGeometry();
    update();
}

void MemberTile::followGame()
{
    const QString userId = _member.userId;
    // Holds the id by value because the watch keeps using it after this method returns. A user
    // without an entry gives an empty string, which means no game line.
    auto select = [userId](GameActivityNotifier& games) { return games.value().value(userId); };
    // Ends the old watch first, so a change for the previous user can no longer write _game.
    _gameWatch = {};
    _game = select(_container.read(gameActivityProvider.ref()));
    _gameWatch = _container.watchSelect(gameActivityProvider.ref(), select, [this](const QString& game) {
        _game = game;
        // The game line's coming or going can change the height, so the layout has to ask for
        // sizeHint again.
        updateGeometry();
        update();
    });
}

// The taller of avatar and text decides, plus 2 * 1 + 2 * 4 = 10 for margin and padding. The text
// height is rounded up so that a fraction of a pixel is not cut off.
QSize MemberTile::sizeHint() const
{
    const qreal text = QFontMetricsF(nameFont()).height() + (_game.isEmpty() ? 0 : QFontMetricsF(gameFont()).height());
    const int content = std::max(kAvatar + int(UserAvatar::kDotOverhang), int(std::ceil(text)));
    return QSize(200, 2 * kOuterY + 2 * kInnerY + content);
}

void MemberTile::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In a tile 220 wide the box runs from 8 to 212 and the content below from 16 to 204.
    const QRectF box = QRectF(rect()).adjusted(kOuterX, kOuterY, -kOuterX, -kOuterY);
    if (_hover->value() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlphaScaled(c.surfaceHigh, _hover->value()));
        p.drawRoundedRect(box, 6, 6);
    }
    if (KeyboardList::showsFocusMark(this)) {
        // The mark's colour is chosen against the row as it looks now, hover tint included.
        paintFocusMark(p, box, 6, focusMarkColor(c, withAlphaScaled(c.surfaceHigh, _hover->value()), c.surface));
    }
    const QRectF content = box.adjusted(kInnerX, kInnerY, -kInnerX, -kInnerY);
    _avatar->move(int(content.left()), int(content.top() + (content.height() - _avatar->height()) / 2));

    const QFont name = nameFont();
    const QFont game = gameFont();
    const QFontMetricsF nameMetrics(name);
    const QFontMetricsF gameMetrics(game);
    // Has to match the avatar's width with its overhanging dot, or the name would run under it.
    const qreal left = content.left() + kAvatar + int(UserAvatar::kDotOverhang) + kGap;
    const qreal width = content.right() - left;
    const qreal height = nameMetrics.height() + (_game.isEmpty() ? 0 : gameMetrics.height());
    // Centres the name alone, or name and game together as one block.
    qreal y = content.top() + (content.height() - height) / 2;
    p.setFont(name);
    // Uses the raw status, so a negative value is muted just as 0 is.
    p.setPen(_member.status < 1 ? c.textMuted : c.textPrimary);
    p.drawText(QRectF(left, y, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nameMetrics.elidedText(_member.shownName(), Qt::ElideRight, width));
    if (!_game.isEmpty()) {
        y += nameMetrics.height();
        const QRectF glyph(left, y + (gameMetrics.height() - 11) / 2, 11, 11);
        Icons::paint(p, glyph, QStringLiteral("sports_esports"), c.statusOnline);
        const qreal textLeft = glyph.right() + 4;
        p.setFont(game);
        p.setPen(c.statusOnline);
        // The right edge stays that of the name: glyph and gap take 11 + 4 = 15, so a name width
        // of 140 leaves 125 here.
        p.drawText(QRectF(textLeft, y, left + width - textLeft, gameMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   gameMetrics.elidedText(QStringLiteral("Playing ") + _game, Qt::ElideRight, left + width - textLeft));
    }
}

void MemberTile::enterEvent(QEnterEvent* event)
{
    // The flag changes at once, while the painted tint follows the tween over kHoverMs.
    _hovered = true;
    _hover->animateTo(1);
    QWidget::enterEvent(event);
}

void MemberTile::leaveEvent(QEvent* event)
{
    _hovered = false;
    _hover->animateTo(0);
    QWidget::leaveEvent(event);
}

void MemberTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        _showContextMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MemberTile::_showContextMenu(QPoint globalPos)
{
    // The menu holds these callbacks, and one may run after the tile is gone; it then does
    // nothing.
    QPointer<MemberTile> self(this);
    UserMenuTarget target;
    target.userId = _member.userId;
    target.displayName = _member.shownName();
    target.username = _member.username;
    target.avatarUrl = _member.avatarUrl;
    target.serverId = _serverId;
    target.onChangeRole = [self] {
        if (self) {
            self->_showRolePicker();
        }
    };
    target.onKick = [self] {
        if (self) {
            self->_showKickConfirm();
        }
    };
    target.onBan = [self] {
        if (self) {
            self->_showBanConfirm();
        }
    };
    showUserContextMenu(this, _container, globalPos, std::move(target));
}

QCoro::Task<> MemberTile::_showRolePicker()
{
    QPointer<MemberTile> self(this);
    // Taken as a local because _container is reached through the tile, which may not outlive the
    // waits.
    state::Container& container = _container;
    const QString serverId = _serverId;
    // A copy, so the request concerns the member named in the dialog even if setMember has since
    // changed the tile.
    const ServerMemberInfo member = _member;
    const QString name = isolated(member.shownName());
    RolesNotifier* roles = &container.read(rolesProvider(serverId));
    if (!roles->valueOrNull()) {
        co_await roles->refresh();
        if (!self) {
            co_return;
        }
        // Looked up again rather than keeping the pointer from before the wait, as the holder may
        // have been replaced meanwhile.
        roles = &container.read(rolesProvider(serverId));
    }
    // Still null when the refresh brought no roles; the picker then works from an empty list.
    const RolesPayload* payload = roles->valueOrNull();
    const RoleChoices choices = roleChoices(payload ? payload->roles : QList<ServerRole>{}, member.roleId);
    const RoleChoice choice = co_await showRolePickerDialog(this, name, choices);
    // Nothing is sent for a cancelled picker or for the role the member already has. A choice is
    // also dropped when the tile is gone, unlike a confirmed kick or ban.
    if (!self || !choice || *choice == choices.current) {
        co_return;
    }
    try {
        co_await container.read(rolesProvider(serverId)).setMemberRole(member.userId, *choice);
        if (self) {
            showToast(self, QStringLiteral("Updated ") + name);
        }
    } catch (...) {
        // The failure ends here; without the tile there is no widget to show it on.
        if (self) {
            showToast(self, moderationError(std::current_exception(), QStringLiteral("change the role of"), name));
        }
    }
}

QCoro::Task<> MemberTile::_showKickConfirm()
{
    QPointer<MemberTile> self(this);
    state::Container& container = _container;
    const QString serverId = _serverId;
    const ServerMemberInfo member = _member;
    const QString name = isolated(member.shownName());
    const bool confirmed = co_await showConfirmDialog(this, QStringLiteral("Kick member?"),
                                                      name + QStringLiteral(" can rejoin with a new invite."),
                                                      QStringLiteral("Kick"));
    // Only the answer counts, not the tile: a confirmed kick is sent even if the row has
    // disappeared, and just the toast is left out.
    if (!confirmed) {
        co_return;
    }
    try {
        co_await container.read(membersProvider(serverId)).kick(member.userId);
        if (self) {
            showToast(self, QStringLiteral("Kicked ") + name);
        }
    } catch (...) {
        if (self) {
            showToast(self, moderationError(std::current_exception(), QStringLiteral("kick"), name));
        }
    }
}

QCoro::Task<> MemberTile::_showBanConfirm()
{
    QPointer<MemberTile> self(this);
    state::Container& container = _container;
    const QString serverId = _serverId;
    const ServerMemberInfo member = _member;
    const QString name = isolated(member.shownName());
    // The outer optional is empty when the dialog was cancelled, the inner one when the ban was
    // confirmed without a reason.
    const std::optional<std::optional<QString>> reason = co_await showBanDialog(this, name);
    if (!reason) {
        co_return;
    }
    try {
        // Passes on the inner optional, so a missing reason reaches ban as such.
        co_await container.read(membersProvider(serverId)).ban(member.userId, *reason);
        if (self) {
            showToast(self, QStringLiteral("Banned ") + name);
        }
    } catch (...) {
        if (self) {
            showToast(self, moderationError(std::current_exception(), QStringLiteral("ban"), name));
        }
    }
}

} // namespace ostrim::detail
