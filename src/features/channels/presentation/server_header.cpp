/*
 * Shows the name of one server, looked up by id in the server list each time that list changes.
 * refresh stores the name for paintEvent and for screen readers and asks for a repaint; a click
 * goes through _showServerMenu to the shared server menu.
 */
#include "features/channels/presentation/server_header.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/servers/presentation/server_menu.h"
#include "features/servers/servers_notifier.h"

namespace ostrim::detail {

ServerHeader::ServerHeader(state::Container& container, QString serverId, QWidget* parent)
    : Pressable(QAccessible::ButtonMenu, parent), _container(container), _serverId(std::move(serverId))
{
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusRingRadius(0);
    _watch = _container.watch(serversProvider.ref(), [this] { refresh(); });
    connect(this, &QAbstractButton::clicked, this, [this] { _showServerMenu(); });
    refresh();
}

void ServerHeader::refresh()
{
    // Stays in place both when no list has loaded and when the list lacks this id.
    QString name = QStringLiteral("Loading...");
    if (const QList<Server>* list = _container.read(serversProvider.ref()).valueOrNull()) {
        for (const Server& s : *list) {
            if (s.id == _serverId) {
                name = s.name;
                break;
            }
        }
    }
    _name = name;
    setAccessibleName(name);
    update();
}

void ServerHeader::_showServerMenu() { showServerMenu(this, _container, _serverId); }

void ServerHeader::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pressed header takes the pressed overlay even though the pointer is also over it.
    if (isDown() || underMouse()) {
        p.fillRect(rect(), isDown() ? c.pressedOverlay : c.hoverOverlay);
    }
    // At a width of 240 the chevron spans 204 to 224, and the name gets 180 pixels from 16,
    // leaving a gap of 8 before the chevron.
    const QRectF chevron(width() - 16 - 20, (height() - 20) / 2.0, 20, 20);
    const QFont f = AppTypography::font(TextStyle::titleMedium);
    const QRectF text(16, 0, chevron.left() - 16 - 8, height());
    p.setFont(f);
    p.setPen(c.textPrimary);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(_name, Qt::ElideRight, text.width()));
    Icons::paint(p, chevron, QStringLiteral("expand_more"), c.textSecondary);
}

} // namespace ostrim::detail
