// The notification views in the gallery: toasts of every kind stacked over the demo
// session's rail and channel pane, and the bell with its panel, full and empty.
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/state/state.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/signed_in_user.h"
#include "features/channels/presentation/channel_list_panel.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/presentation/notification_bell.h"
#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/notifications/presentation/notifications_dialog.h"
#include "features/notifications/toast_queue.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "gallery_section.h"
#include "servers_demo.h"

using namespace std::chrono_literals;

namespace ostrim::gallery {

namespace {

AppNotification demoNote(const char* id, const char* type, const QString& title, const QString& body, bool read = false)
{
    return {QLatin1String(id), QLatin1String(type), title, body, QJsonObject{{"channel_id", "c1"}}, read};
}

// A centre that shows fixed notifications and listens to nothing.
class FixedNotifications : public NotificationsNotifier {
public:
    explicit FixedNotifications(NotificationsState state) : _state(std::move(state)) {}

protected:
    void build() override { set(_state); }

private:
    NotificationsState _state;
};

state::Container& panelDemo(bool empty)
{
    static std::unique_ptr<state::Container> containers[2];
    std::unique_ptr<state::Container>& c = containers[empty ? 1 : 0];
    if (!c) {
        c = std::make_unique<state::Container>();
        NotificationsState s;
        if (!empty) {
            s.notifications = {
                demoNote("4", "mention", QStringLiteral("Mentioned"), QStringLiteral("Bo mentioned you in #general")),
                demoNote("3", "new_dm_message", QStringLiteral("Direct Message"), QStringLiteral("Cy sent you a message")),
                demoNote("2", "friend_request", QStringLiteral("Friend Request"),
                         QStringLiteral("Dee Anderson-Whitfield sent you a friend request")),
                demoNote("1", "friend_accepted", QStringLiteral("Friend Added"),
                         QStringLiteral("Eli accepted your friend request"), true),
            };
            s.unreadFriendRequests = 1;
        }
        c->overrideProvider(notificationsProvider.ref(), [s] { return std::make_unique<FixedNotifications>(s); });
    }
    return *c;
}

// The demo's toasts, raised while the demo user is signed in. The queue empties when the
// signed-in user changes, so toasts raised before the demo's sign-in has ended would be gone
// before any picture is taken; they come back whenever the queue is found empty.
void keepDemoToasts(state::Container& c)
{
    static state::Watch auth;
    static state::Watch queue;
    if (auth.isActive()) {
        return;
    }
    const auto raise = [&c] {
        // Later, not while the queue or the session is still telling its watchers.
        QTimer::singleShot(0, [&c] {
            ToastQueueNotifier& toasts = c.read(toastQueueProvider.ref());
            if (!signedInUserId(c) || !toasts.value().isEmpty()) {
                return;
            }
            toasts.push(demoNote("t1", "friend_request", QStringLiteral("Friend Request"),
                                 QStringLiteral("Bo sent you a friend request")));
            toasts.push(demoNote("t2", "mention", QStringLiteral("Mentioned"),
                                 QStringLiteral("Cy mentioned you in #general: could you look at the release "
                                                "notes before tonight's build goes out to everyone?")));
            toasts.push(demoNote("t3", "new_dm_message", QStringLiteral("Direct Message"),
                                 QStringLiteral("Dee sent you a message")));
            toasts.push(demoNote("t4", "system_message", QStringLiteral("Server"),
                                 QStringLiteral("Deploy of ostrim/desktop finished")));
        });
    };
    auth = c.watch(authStateProvider.ref(), raise);
    queue = c.watch(toastQueueProvider.ref(), raise);
    raise();
}

QWidget* sized(QWidget* w, int width, int height)
{
    w->setFixedSize(width, height);
    return w;
}

} // namespace

QList<GallerySection> notificationsSections()
{
    return {
        {QStringLiteral("Notification toasts"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             keepDemoToasts(*demo.container);
             auto* body = new QWidget;
             auto* row = new QHBoxLayout(body);
             row->setContentsMargins(0, 0, 0, 0);
             row->setSpacing(0);
             row->addWidget(sized(new ServerListSidebar(*demo.container, demo.serverId("hq"), {}),
                                  ServerListSidebar::kWidth, 560));
             row->addWidget(sized(new ChannelListPanel(*demo.container, demo.serverId("hq")), 240, 560));
             row->addStretch(1);
             // They stay for the picture.
             return sized(new NotificationToastOverlay(*demo.container, body, nullptr, ToastTiming{24h, 0}), 640, 560);
         }},
        {QStringLiteral("Notification bell and panel"),
         [] {
             // One above the other: side by side they would not fit a gallery panel.
             auto* w = new QWidget;
             auto* column = new QVBoxLayout(w);
             column->setContentsMargins(0, 0, 0, 0);
             column->setSpacing(8);
             for (bool empty : {false, true}) {
                 column->addWidget(new NotificationBell(panelDemo(empty)), 0, Qt::AlignLeft);
                 column->addWidget(new detail::NotificationsDialog(panelDemo(empty)), 0, Qt::AlignLeft);
             }
             return w;
         }},
    };
}

} // namespace ostrim::gallery
