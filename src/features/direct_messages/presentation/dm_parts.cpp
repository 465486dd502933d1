/*
 * Draws and drives the rows of the direct-message pane. Both widgets take their active state from
 * the router link: a click only asks the link to go somewhere, and the highlight follows when
 * locationChanged calls refresh(). Painting reads the state that refresh() stored, so anything
 * that alters it has to go through there.
 */
#include "features/direct_messages/presentation/dm_parts.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "core/router/route_location.h"
#include "core/router/router_lookup.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/channels/locations.h"
#include "shared/utils/identity.h"
#include "shared/widgets/kit_style.h"

namespace ostrim::detail {

namespace {
const QString kFriends = QStringLiteral("/friends");
} // namespace

FriendsNavRow::FriendsNavRow(RouterLink* link, QWidget* parent) : QWidget(parent), _link(link)
{
    repaintOnThemeChange(this);
    // 28 for the highlighted box plus 4 free above and below, which paintEvent takes off again.
    setFixedHeight(28 + 8);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Friends"));
    // Without a link the row is still drawn, but it is never active and ignores clicks.
    if (_link) {
        connect(_link, &RouterLink::locationChanged, this, &FriendsNavRow::refresh);
    }
    refresh();
}

void FriendsNavRow::refresh()
{
    // Only the path part of the location is compared here, whereas DmTile compares the whole
    // location.
    _active = _link && RouteLocation::parse(_link->location()).path == kFriends;
    update();
}

void FriendsNavRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && _link) {
        _link->go(kFriends);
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
    Icons::paint(p, QRectF(box.left() + 8, box.center().y() - 9, 18, 18), QStringLiteral("people"),
                 _active ? c.accent : c.textSecondary);
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    f.setWeight(_active ? QFont::Medium : QFont::Normal);
    p.setFont(f);
    p.setPen(_active ? c.textPrimary : c.textSecondary);
    // The label starts 36 into the box: 8 of margin, 18 of icon and a gap of 10.
    p.drawText(box.adjusted(8 + 18 + 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Friends"));
}

DmTile::DmTile(RouterLink* link, DmInfo dm, QWidget* parent)
    : QWidget(parent), _link(link), _dm(std::move(dm)), _background(new Tween(this, 0, 80))
{
    repaintOnThemeChange(this);
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    if (_link) {
        connect(_link, &RouterLink::locationChanged, this, &DmTile::refresh);
    }
    refresh();
}

void DmTile::setDm(const DmInfo& dm)
{
    // The new conversation may have another location and name, so the active state, the accessible
    // name and the background are worked out again.
    _dm = dm;
    refresh();
}

void DmTile::refresh()
{
    // No location comes back for an id that cannot form one; the tile is then never active and a
    // click on it does nothing.
    const std::optional<QString> location = locationWithId(QStringLiteral("/dm/"), _dm.id);
    _active = _link && location && _link->location() == *location;
    setAccessibleName(_dm.name);
    // Active wins over hover: the background heads for full strength on the open conversation,
    // half under the pointer and none otherwise.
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
    if (event->button() != Qt::LeftButton || !_link) {
        return;
    }
    if (const auto location = locationWithId(QStringLiteral("/dm/"), _dm.id)) {
        _link->go(*location);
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
        // The animated value scales the alpha of the fill, so the highlight fades in and out
        // instead of switching.
        p.setBrush(withAlphaScaled(c.surfaceHigh, _background->value()));
        p.drawRoundedRect(box, 6, 6);
    }
    // The conversation's initials until the direct-message tiles show their counterpart.
    const QRectF avatar(box.left() + 8, box.center().y() - 16, 32, 32);
    p.setPen(Qt::NoPen);
    // The colour comes from the id, not the name, so renaming a conversation leaves it unchanged.
    p.setBrush(QColor::fromRgba(identityColor(_dm.id)));
    p.drawEllipse(avatar);
    QFont initials = AppTypography::font(TextStyle::labelLarge);
    initials.setPixelSize(12);
    initials.setWeight(QFont::DemiBold);
    p.setFont(initials);
    p.setPen(Qt::white);
    p.drawText(avatar, Qt::AlignCenter, initialsOf(_dm.name));
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    f.setWeight(QFont::Medium);
    // In a tile 240 wide the box spans 8 to 232 and the avatar 16 to 48, so the text starts at 58
    // and is 166 wide, ending 8 before the box does. Longer names are elided to that width.
    const QRectF text(avatar.right() + 10, box.top(), box.right() - 8 - avatar.right() - 10, box.height());
    p.setFont(f);
    p.setPen(_active ? c.textPrimary : c.textSecondary);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(_dm.name, Qt::ElideRight, text.width()));
}

} // namespace ostrim::detail
