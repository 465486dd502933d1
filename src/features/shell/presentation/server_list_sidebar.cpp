#include "features/shell/presentation/server_list_sidebar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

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
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/lazy_list.h"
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

    _list = new LazyList;
    _list->setFocusPolicy(Qt::NoFocus);
    // A bar would cut into the tiles of a rail this narrow; the wheel and the keys scroll it.
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each tile is followed by 8 px.
    _list->setSpacing(8);
    column->addWidget(_list, 1);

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
    // After the rows' own keys, so the rail's order of every server comes first.
    for (QWidget* row : {static_cast<QWidget*>(_dmButton), static_cast<QWidget*>(_addButton), static_cast<QWidget*>(_bell),
                         _avatarButton}) {
        row->installEventFilter(this);
    }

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
    revealSelected();
}

QList<detail::ServerIcon*> ServerListSidebar::serverIcons() const
{
    QList<std::pair<int, detail::ServerIcon*>> built;
    for (auto* icon : _list->viewport()->findChildren<detail::ServerIcon*>(Qt::FindDirectChildrenOnly)) {
        if (const int i = _list->indexOf(icon); i >= 0) {
            built.append({i, icon});
        }
    }
    std::sort(built.begin(), built.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<detail::ServerIcon*> icons;
    for (const auto& [index, icon] : built) {
        icons << icon;
    }
    return icons;
}

void ServerListSidebar::refreshServers()
{
    // While the list loads or after it failed, the last list stays; before any, none.
    const QList<Server>* list = _container.read(serversProvider.ref()).valueOrNull();
    QList<Server> servers = list ? *list : QList<Server>{};
    QStringList order;
    QSet<QString> listed;
    order.reserve(servers.size());
    listed.reserve(servers.size());
    // One tile per id: a repeat would be laid out twice. The list is copied only when it has one.
    bool repeats = false;
    for (const Server& server : std::as_const(servers)) {
        if (listed.contains(server.id)) {
            repeats = true;
            continue;
        }
        listed.insert(server.id);
        order << server.id;
    }
    if (repeats) {
        QList<Server> once;
        once.reserve(order.size());
        QSet<QString> taken;
        for (const Server& server : std::as_const(servers)) {
            if (!taken.contains(server.id)) {
                taken.insert(server.id);
                once << server;
            }
        }
        servers = std::move(once);
    }
    // Reading the counts may make their holder, which tells the rail: the items still shown
    // hold their own servers, so a tile is never handed a server of a list it is not in.
    readUnread();
    // The list keeps the tiles of the servers still listed and hands them their new data; it
    // builds tiles only for what is in or near view.
    LazyList::Items items;
    items.keys = order;
    items.build = [this, servers](int i) -> QWidget* { return buildTile(servers.at(i)); };
    items.update = [this, servers](QWidget* w, int i) { showServer(static_cast<detail::ServerIcon*>(w), servers.at(i)); };
    items.estimate = [](int) { return detail::ServerIcon::kCellHeight; };
    _order = std::move(order);
    _list->setItems(std::move(items));
    revealSelected();
}

detail::ServerIcon* ServerListSidebar::buildTile(const Server& server)
{
    const QString id = server.id;
    auto* icon = new detail::ServerIcon(contentOf(server), server.name, [this, id] {
        if (_onSelect) {
            _onSelect(id);
        }
    });
    KeyboardList::markRow(icon, {.role = QAccessible::ListItem,
                                 .activate = [icon] { icon->activate(); },
                                 .selected = [icon] { return icon->isSelected(); }});
    icon->installEventFilter(this);
    showServer(icon, server);
    return icon;
}

void ServerListSidebar::showServer(detail::ServerIcon* icon, const Server& server) const
{
    const detail::ServerIcon::Content content = contentOf(server);
    if (content.initial != icon->content().initial || content.imageUrl != icon->content().imageUrl) {
        icon->setContent(content);
    }
    if (icon->tooltipText() != server.name) {
        icon->setTooltipText(server.name);
    }
    icon->setSelected(_selected == server.id);
    icon->setHasUnread(!_muted.contains(server.id) && _unread.contains(server.id));
}

void ServerListSidebar::refreshUnread()
{
    readUnread();
    // Only the built tiles show it; the others read it when they are built.
    _list->updateBuilt();
}

void ServerListSidebar::readUnread()
{
    const NotificationsState& n = _container.read(notificationsProvider.ref()).value();
    const QStringList mutedList = _container.read(prefsProvider.ref()).get(Prefs::mutedServers);
    _muted = QSet<QString>(mutedList.cbegin(), mutedList.cend());
    // Asked once for every server: asking each server walks every channel, which for
    // thousands of servers held the window for seconds at every change of a count.
    _unread = n.serversWithUnread();
    _dmButton->setSelected(!_selected);
    _dmButton->setHasUnread(_selected && n.totalUnreadDms() >= 1);
}

void ServerListSidebar::revealSelected()
{
    if (!_selected || _revealed == _selected) {
        return;
    }
    const qsizetype at = _order.indexOf(*_selected);
    if (at < 0) {
        return;
    }
    _list->ensureVisible(int(at));
    // Until the rail is shown its list has no height of its own to scroll by: it is shown again then.
    if (_list->isVisible()) {
        _revealed = _selected;
    }
}

void ServerListSidebar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    revealSelected();
}

bool ServerListSidebar::stepFrom(QWidget* row, int key)
{
    // Every server has a place between the home and the add button, built or not.
    const QList<QWidget*> below{_addButton, _bell, _avatarButton};
    const int servers = _list->count();
    const int last = servers + int(below.size());
    int at = -1;
    if (row == _dmButton) {
        at = 0;
    } else if (const int i = _list->indexOf(row); i >= 0) {
        at = 1 + i;
    } else if (below.contains(row)) {
        at = servers + 1 + int(below.indexOf(row));
    }
    if (at < 0) {
        return false;
    }
    int to = at;
    switch (key) {
    case Qt::Key_Up:
        to = std::max(0, at - 1);
        break;
    case Qt::Key_Down:
        to = std::min(last, at + 1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        return false;
    }
    // At either end the key stops here.
    if (to == at) {
        return true;
    }
    QWidget* target = nullptr;
    if (to == 0) {
        target = _dmButton;
    } else if (to <= servers) {
        _list->ensureVisible(to - 1);
        target = _list->widgetAt(to - 1);
    } else {
        target = below.at(to - servers - 1);
    }
    KeyboardList::focusRow(target);
    return true;
}

bool ServerListSidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && stepFrom(static_cast<QWidget*>(watched), key->key())) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
