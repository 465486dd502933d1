#include "features/shell/presentation/server_list_sidebar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "core/router/dialog_host.h"
#include "core/router/router_lookup.h"
#include "core/router/settings_route.h"
#include "core/settings/prefs_controller.h"
#include "features/auth/auth_notifier.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/presentation/notification_bell.h"
#include "features/servers/presentation/add_server_dialog.h"
#include "features/servers/presentation/server_icon.h"
#include "features/servers/servers_notifier.h"
#include "shared/utils/identity.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim {

namespace {

constexpr int kAvatar = 40;

// The fixed separator between the rail's groups.
class SidebarDivider : public QWidget {
public:
    explicit SidebarDivider(QWidget* parent = nullptr) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(ServerListSidebar::kWidth, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(HalvoColorsContext::colors(this).surfaceHigh);
        p.drawRoundedRect(QRectF((width() - 32) / 2.0, 8, 32, 2), 1, 1);
    }
};

// The own avatar as a control: the focus mark rings the picture, which paints itself.
class AvatarButton : public QWidget {
public:
    explicit AvatarButton(std::function<void()> onTap, QWidget* parent = nullptr) : QWidget(parent), _onTap(std::move(onTap))
    {
        detail::repaintOnThemeChange(this);
        // Room for the status dot beyond the circle, and for the mark around it.
        setFixedSize(kAvatar + 10, kAvatar + 10);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Settings"));
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(4, 4, 4, 4);
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
            _onTap();
        }
    }
    void paintEvent(QPaintEvent*) override
    {
        if (KeyboardList::showsFocusMark(this)) {
            const HalvoColors& c = HalvoColorsContext::colors(this);
            QPainter p(this);
            const QRectF ring(0, 0, kAvatar + 8, kAvatar + 8);
            paintFocusMark(p, ring, ring.height() / 2, focusMarkColor(c, c.background, c.background));
        }
    }

private:
    std::function<void()> _onTap;
};

detail::ServerIcon::Content contentOf(const Server& server)
{
    detail::ServerIcon::Content content;
    content.initial = initialsOf(server.name, 1);
    content.imageUrl = server.iconUrl;
    return content;
}

} // namespace

ServerListSidebar::ServerListSidebar(state::Container& container, std::optional<QString> selectedServerId,
                                     std::function<void(std::optional<QString>)> onSelect, QWidget* parent)
    : QWidget(parent), _container(container), _selected(std::move(selectedServerId)), _onSelect(std::move(onSelect)),
      _link(new RouterLink(this))
{
    detail::repaintOnThemeChange(this);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(12);

    _dmButton = new detail::ServerIcon({.glyph = QStringLiteral("chat_bubble"), .glyphSize = 22},
                                       QStringLiteral("Direct Messages"), [this] {
                                           if (_onSelect) {
                                               _onSelect(std::nullopt);
                                           }
                                       });
    column->addWidget(_dmButton);
    column->addWidget(new SidebarDivider);

    auto* listHolder = new QWidget;
    _list = new QVBoxLayout(listHolder);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    _list->addStretch(1);
    _scroll = detail::bareScrollArea(listHolder);
    column->addWidget(_scroll, 1);

    column->addWidget(new SidebarDivider);
    _addButton = new detail::ServerIcon(
        {.glyph = QStringLiteral("add"), .glyphSize = 24, .glyphColor = &HalvoColors::statusOnline},
        QStringLiteral("Add a Server"), [this] { _showCreateServerDialog(); });
    column->addWidget(_addButton);
    column->addSpacing(4);
    _bell = new NotificationBell(_container);
    _bell->setFixedSize(48, 40);
    column->addWidget(_bell, 0, Qt::AlignHCenter);
    column->addSpacing(0);
    _avatarButton = new AvatarButton([this] { openOwnSettings(); }, this);
    _avatar = new UserAvatar(QString(), QStringLiteral("?"), std::nullopt, kAvatar, std::nullopt);
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    _avatarButton->layout()->addWidget(_avatar);
    column->addWidget(_avatarButton, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    // The whole rail is one stop of the Tab chain; the arrow keys walk it.
    new KeyboardList(this);
    KeyboardList::markRow(_dmButton, {.role = QAccessible::ListItem,
                                      .activate = [this] { _dmButton->activate(); },
                                      .selected = [this] { return _dmButton->isSelected(); }});
    KeyboardList::markRow(_addButton, {.role = QAccessible::PushButton, .activate = [this] { _addButton->activate(); }});
    KeyboardList::markRow(_bell, {.role = QAccessible::PushButton, .activate = [this] { _bell->click(); }});
    KeyboardList::markRow(_avatarButton, {.role = QAccessible::PushButton, .activate = [this] { openOwnSettings(); }});

    _serversWatch = _container.watch(serversProvider.ref(), [this] { refreshServers(); });
    _unreadWatch = _container.watch(notificationsProvider.ref(), [this] { refreshUnread(); });
    _userWatch = _container.watch(authStateProvider.ref(), [this] { refreshUser(); });
    PrefsRef(_container).pref(Prefs::mutedServers, _mutedWatch, [this] { refreshUnread(); });
    refreshServers();
    refreshUser();
}

void ServerListSidebar::setSelectedServerId(std::optional<QString> id)
{
    _selected = std::move(id);
    refreshUnread();
}

QList<detail::ServerIcon*> ServerListSidebar::serverIcons() const
{
    QList<detail::ServerIcon*> icons;
    for (const QString& id : _order) {
        if (detail::ServerIcon* icon = _tiles.value(id)) {
            icons << icon;
        }
    }
    return icons;
}

void ServerListSidebar::refreshServers()
{
    // While the list loads or after it failed, the last list stays; before any, none.
    const QList<Server>* list = _container.read(serversProvider.ref()).valueOrNull();
    const QList<Server> servers = list ? *list : QList<Server>{};
    QStringList order;
    QSet<QString> listed;
    listed.reserve(servers.size());
    for (const Server& server : servers) {
        // One tile per id: a repeat would be laid out twice.
        if (listed.contains(server.id)) {
            continue;
        }
        listed.insert(server.id);
        order << server.id;
        detail::ServerIcon* icon = _tiles.value(server.id);
        if (!icon) {
            const QString id = server.id;
            icon = new detail::ServerIcon(contentOf(server), server.name, [this, id] {
                if (_onSelect) {
                    _onSelect(id);
                }
            });
            KeyboardList::markRow(icon, {.role = QAccessible::ListItem,
                                         .activate = [icon] { icon->activate(); },
                                         .selected = [icon] { return icon->isSelected(); }});
            _tiles.insert(id, icon);
        } else {
            icon->setContent(contentOf(server));
            icon->setTooltipText(server.name);
        }
    }
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        if (!listed.contains(it.key())) {
            delete it.value().data();
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
    // The list's own order, each tile followed by 8 px (the layout's spacing). Only a tile not
    // already in its place moves: a refresh of thousands of servers that changes one of them
    // moves at most that one.
    if (order != _order) {
        for (int i = 0; i < order.size(); ++i) {
            detail::ServerIcon* icon = _tiles.value(order.at(i));
            const QLayoutItem* there = _list->itemAt(i);
            if (there && there->widget() == icon) {
                continue;
            }
            // A tile made by this refresh is in no layout yet.
            if (icon->parentWidget()) {
                _list->removeWidget(icon);
            }
            _list->insertWidget(i, icon);
        }
    }
    _order = order;
    refreshUnread();
}

void ServerListSidebar::refreshUnread()
{
    const NotificationsState& n = _container.read(notificationsProvider.ref()).value();
    const QStringList mutedList = _container.read(prefsProvider.ref()).get(Prefs::mutedServers);
    const QSet<QString> muted(mutedList.cbegin(), mutedList.cend());
    // Asked once for every server: asking each server walks every channel, which for
    // thousands of servers held the window for seconds at every change of a count.
    const QSet<QString> unread = n.serversWithUnread();
    _dmButton->setSelected(!_selected);
    _dmButton->setHasUnread(_selected && n.totalUnreadDms() >= 1);
    for (const QString& id : _order) {
        detail::ServerIcon* icon = _tiles.value(id);
        icon->setSelected(_selected == id);
        icon->setHasUnread(!muted.contains(id) && unread.contains(id));
    }
}

void ServerListSidebar::refreshUser()
{
    const AuthState* session = _container.read(authStateProvider.ref()).valueOrNull();
    const std::optional<User> user = session ? session->currentUser : std::nullopt;
    if (!user) {
        _avatar->setName(QStringLiteral("?"));
        _avatar->setAvatarUrl(std::nullopt);
        _avatar->setStatus(std::nullopt);
        return;
    }
    // The colour follows the id, which the avatar takes only when it is made.
    if (_avatar->property("ostrimUserId").toString() != user->id) {
        auto* layout = _avatarButton->layout();
        auto* fresh = new UserAvatar(user->id, user->displayName, user->avatarUrl, kAvatar, user->status);
        fresh->setProperty("ostrimUserId", user->id);
        fresh->setAttribute(Qt::WA_TransparentForMouseEvents);
        delete layout->replaceWidget(_avatar, fresh);
        delete _avatar;
        _avatar = fresh;
        _avatarButton->setAccessibleDescription(user->displayName);
        return;
    }
    _avatarButton->setAccessibleDescription(user->displayName);
    _avatar->setName(user->displayName);
    _avatar->setAvatarUrl(user->avatarUrl);
    _avatar->setStatus(user->status);
}

void ServerListSidebar::openOwnSettings()
{
    if (Router* router = _link->router()) {
        openSettings(*router);
    }
}

void ServerListSidebar::_showCreateServerDialog()
{
    openDialog(this, new detail::AddServerDialog(_container), DialogOptions{});
}

void ServerListSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

} // namespace ostrim
