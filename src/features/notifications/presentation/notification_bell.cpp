#include "features/notifications/presentation/notification_bell.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "core/router/dialog_host.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/presentation/notifications_dialog.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim {

namespace {
constexpr int kGlyph = 22;
constexpr qreal kBadgeOverhang = 4;
constexpr qreal kBadgeMinWidth = 16;
constexpr qreal kBadgeHeight = 14;

QFont badgeFont()
{
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(10);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}
} // namespace

NotificationBell::NotificationBell(state::Container& container, QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _container(container)
{
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Notifications"));
    setAccessibleName(QStringLiteral("Notifications"));
    _watch = _container.watch(notificationsProvider.ref(), [this] { refresh(); });
    refresh();
    connect(this, &QAbstractButton::clicked, this, [this] { _showNotificationsPanel(); });
}

void NotificationBell::refresh()
{
    const NotificationsState& s = _container.read(notificationsProvider.ref()).value();
    const int count = s.totalUnread() + s.unreadFriendRequests;
    if (count != _count) {
        // What was there as the bell came is not news.
        const bool rose = count > _count && isVisible();
        _count = count;
        // A reader hears the badge with the name, and a new one as it comes wherever the focus is.
        setAccessibleName(nameWithUnread(QStringLiteral("Notifications"), std::max(0, count)));
        if (rose) {
            announce(this, accessibleName(), Announced::state);
        }
        update();
    }
}

QString NotificationBell::badgeText() const
{
    if (_count <= 0) {
        return {};
    }
    return _count >= 100 ? QStringLiteral("99+") : QString::number(_count);
}

void NotificationBell::_showNotificationsPanel()
{
    DialogOptions options;
    options.barrierDismissible = true;
    openDialog(this, new detail::NotificationsDialog(_container), options);
}

QSize NotificationBell::sizeHint() const { return QSize(36, 36); }

void NotificationBell::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? c.pressedOverlay : c.hoverOverlay);
        p.drawRoundedRect(box, 6, 6);
    }
    paintFocusMark(p, box, 6);
    QRectF glyph(0, 0, kGlyph, kGlyph);
    glyph.moveCenter(box.center());
    Icons::paint(p, glyph, QStringLiteral("notifications"), c.textSecondary);
    const QString text = badgeText();
    if (text.isEmpty()) {
        return;
    }
    const QFont f = badgeFont();
    const qreal width = std::max(kBadgeMinWidth, QFontMetricsF(f).horizontalAdvance(text) + 8);
    QRectF badge(glyph.right() + kBadgeOverhang - width, glyph.top() - kBadgeOverhang, width, kBadgeHeight);
    // Kept inside the button so the overhang is not cut off at its edge.
    badge.moveRight(std::min(badge.right(), box.right()));
    badge.moveTop(std::max(badge.top(), box.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(c.danger);
    p.drawRoundedRect(badge, 8, 8);
    p.setFont(f);
    p.setPen(c.onDanger);
    p.drawText(badge, Qt::AlignCenter, text);
}

} // namespace ostrim
