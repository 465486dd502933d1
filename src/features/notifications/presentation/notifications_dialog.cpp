/*
 * Builds the notification panel: a header with two buttons over a stacked body that shows either
 * the empty message or a scrolled column of tiles. The constructor lays everything out, then
 * watches the notifications provider and calls _refresh, which throws the old tiles away and
 * builds new ones from the provider's list. A tile holds its own copy of the notification and is
 * not updated in place, so a changed read state arrives as a new tile. The size hint follows the
 * page on show, up to a fixed maximum.
 */
#include "features/notifications/presentation/notifications_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/router/dialog_host.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/presentation/notification_look.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

constexpr int kTilePadX = 16;
constexpr int kTilePadY = 10;
constexpr int kDot = 8;
constexpr int kDotGap = 8;
constexpr qreal kRadius = 12;

} // namespace

NotificationTile::NotificationTile(const AppNotification& notification, QWidget* parent)
    : QWidget(parent), _notification(notification)
{
    setObjectName(QStringLiteral("notificationTile"));
    repaintOnThemeChange(this);
    const NotificationLook look = tileLook(notification.type);
    auto* row = new QHBoxLayout(this);
    // Room on the right for the unread dot.
    row->setContentsMargins(kTilePadX, kTilePadY, kTilePadX + (notification.read ? 0 : kDot + kDotGap), kTilePadY);
    row->setSpacing(10);
    row->addWidget(new GlyphView(look.glyph, 20, look.color, QSize(20, 20), this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new TextLabel(notification.title, TextStyle::bodyMedium, &HalvoColors::textPrimary, this);
    title->setObjectName(QStringLiteral("tileTitle"));
    // The weight is fixed at construction, like the right margin above; both depend on the read
    // state, which is why a change needs a new tile.
    title->setWeight(notification.read ? 400 : 600);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* body = new TextLabel(notification.body, TextStyle::bodySmall, &HalvoColors::textMuted, this);
    body->setObjectName(QStringLiteral("tileBody"));
    body->setWordWrap(true);
    column->addWidget(body);
    row->addLayout(column, 1);
    // Read with the arrows, its unread dot heard with its title.
    setAccessibleName(nameWithUnread(notification.title, notification.read ? 0 : -1));
    setAccessibleDescription(notification.body);
    // The row takes part in keyboard movement but opens nothing, hence the empty handler.
    KeyboardList::markRow(this, {.role = QAccessible::ListItem, .activate = [] {}});
}

void NotificationTile::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!_notification.read) {
        p.fillRect(rect(), withAlphaScaled(c.accent, 0.05));
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        // Sits in the margin the constructor reserved. In an unread tile 400 wide that margin is
        // 16 + 8 + 8 = 32, so the text ends at 368 and the dot spans 376 to 384, leaving a gap of
        // 8 on its left.
        p.drawEllipse(QRectF(width() - kTilePadX - kDot, kTilePadY + 4, kDot, kDot));
    }
    // Drawn last so that the unread tint does not cover it.
    if (KeyboardList::showsFocusMark(this)) {
        paintFocusMark(p, QRectF(rect()), 4, focusMarkColor(c, QColor(Qt::transparent), c.surface));
    }
}

NotificationsDialog::NotificationsDialog(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    markAsDialog(this);
    setAccessibleName(QStringLiteral("Notifications"));
    setObjectName(QStringLiteral("notificationsDialog"));
    repaintOnThemeChange(this);
    setMaximumSize(kMaxWidth, kMaxHeight);

    _header = new QWidget(this);
    auto* header = new QHBoxLayout(_header);
    header->setContentsMargins(20, 16, 12, 8);
    header->setSpacing(0);
    header->addWidget(new GlyphView(QStringLiteral("notifications"), 20, &HalvoColors::accent, QSize(20, 20), _header));
    header->addSpacing(8);
    header->addWidget(new TextLabel(QStringLiteral("Notifications"), TextStyle::titleMedium, nullptr, _header));
    header->addStretch(1);
    _markAll = new KitButton(QStringLiteral("Mark all read"), ButtonKind::text, _header);
    // Nothing is redrawn here: the tiles are rebuilt when the provider's value changes and the
    // watch calls _refresh.
    connect(_markAll, &QAbstractButton::clicked, this, [this] { _container.read(notificationsProvider.ref()).markAllRead(); });
    header->addWidget(_markAll);
    header->addSpacing(4);
    _close = new IconButton(QStringLiteral("close"), 18, &HalvoColors::textSecondary, QSize(28, 28),
                            QStringLiteral("Close"), _header);
    // _close is kept as a plain QWidget pointer, so the cast is what gives connect the button's
    // clicked signal. If no dialog route is found for the panel, the click does nothing.
    connect(static_cast<QAbstractButton*>(_close), &QAbstractButton::clicked, this, [this] {
        if (DialogRoute* route = dialogRouteOf(this)) {
            route->close();
        }
    });
    header->addWidget(_close);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(new Divider(Qt::Horizontal, this));

    auto* bodyBox = new QWidget(this);
    _body = new QStackedLayout(bodyBox);
    _empty = new QWidget(bodyBox);
    auto* empty = new QVBoxLayout(_empty);
    empty->setContentsMargins(40, 40, 40, 40);
    empty->setSpacing(8);
    empty->addWidget(new GlyphView(QStringLiteral("notifications_none"), 48, &HalvoColors::textMuted, QSize(48, 48), _empty),
                     0, Qt::AlignHCenter);
    empty->addWidget(new TextLabel(QStringLiteral("No notifications"), TextStyle::bodyMedium, &HalvoColors::textMuted, _empty),
                     0, Qt::AlignHCenter);
    _body->addWidget(_empty);

    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    // Must stay the last entry: it takes up the spare height, so that a few tiles sit at the top
    // instead of spreading out.
    _listLayout->addStretch(1);
    _scroll = bareScrollArea(_list, bodyBox);
    new KeyboardList(_scroll);
    _body->addWidget(_scroll);
    column->addWidget(bodyBox, 1);

    // Comes after the whole layout is built, since _refresh uses the button, the stack and the
    // list. The call that follows fills the panel with what the provider already holds.
    _watch = container.watch(notificationsProvider.ref(), [this] { _refresh(); });
    _refresh();
}

bool NotificationsDialog::showsEmpty() const { return _body->currentWidget() == _empty; }

void NotificationsDialog::_refresh()
{
    const QList<AppNotification>& list = _container.read(notificationsProvider.ref()).value().notifications;
    for (NotificationTile* tile : std::as_const(_tiles)) {
        // deleteLater keeps the old tiles alive until control is back in the event loop, so they
        // are taken out of the layout at once; otherwise they would be laid out next to the new
        // ones.
        _listLayout->removeWidget(tile);
        tile->deleteLater();
    }
    _tiles.clear();
    for (const AppNotification& n : list) {
        auto* tile = new NotificationTile(n, _list);
        // count() - 1 is the index of the trailing stretch: with two tiles in place the count is
        // 3, and the third tile goes in at index 2, which keeps the list's order.
        _listLayout->insertWidget(_listLayout->count() - 1, tile);
        _tiles << tile;
    }
    _markAll->setVisible(!list.isEmpty());
    _body->setCurrentWidget(list.isEmpty() ? _empty : static_cast<QWidget*>(_scroll));
    // The tiles and perhaps the page have changed, so the enclosing layout has to ask for sizeHint
    // again.
    updateGeometry();
}

QSize NotificationsDialog::sizeHint() const
{
    int body = _empty->sizeHint().height();
    if (!showsEmpty()) {
        body = 0;
        for (NotificationTile* tile : _tiles) {
            // Title and body wrap, so a tile's height depends on its width; it is measured at the
            // panel's full width.
            body += tile->heightForWidth(kMaxWidth);
        }
    }
    // The 1 makes room for the divider. A header of 52 and tiles of 200 give 253; tiles of 600
    // would give 653, which is cut to 480, and the list scrolls.
    return QSize(kMaxWidth, std::min(kMaxHeight, _header->sizeHint().height() + 1 + body));
}

void NotificationsDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(QRectF(rect()), kRadius), HalvoColorsContext::colors(this).surface);
}

} // namespace ostrim::detail
