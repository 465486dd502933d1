// The friends and direct-message views in the gallery: the friends page in each segment,
// the user search with hits of every relation, and the direct-message pane with unread
// counts, over the demo session the servers sections share.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "core/state/state.h"
#include "features/auth/signed_in_user.h"
#include "features/shell/presentation/dm_list_panel.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/search_field.h"
#include "features/friends/presentation/user_search_dialog.h"
#include "features/notifications/notifications_notifier.h"
#include "gallery_section.h"
#include "servers_demo.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_notifications.h"

namespace ostrim::gallery {

namespace {

QWidget* fixed(QWidget* w, int width, int height)
{
    w->setFixedSize(width, height);
    return w;
}

// Runs `then` once the demo session has signed in and loaded, for views that must ask the
// backend something themselves.
void whenDemoReady(QObject* context, std::function<void()> then)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, then] {
        ServersDemo& demo = ServersDemo::instance();
        if (signedInUserId(*demo.container) && demo.ready()) {
            poll->deleteLater();
            then();
        }
    });
    poll->start(50);
}

GallerySection friendsPage(FriendsSegment segment)
{
    return {QStringLiteral("Friends: ") + segmentLabel(segment), [segment] {
                auto* screen = new FriendsScreen(*ServersDemo::instance().container);
                screen->table()->setSegment(segment);
                return fixed(screen, 640, 400);
            }};
}

} // namespace

QList<GallerySection> friendsSections()
{
    return {
        friendsPage(FriendsSegment::all),
        friendsPage(FriendsSegment::online),
        friendsPage(FriendsSegment::pending),
        friendsPage(FriendsSegment::blocked),
        {QStringLiteral("User search"),
         [] {
             auto* dialog = new UserSearchDialog(*ServersDemo::instance().container, std::chrono::milliseconds(0));
             whenDemoReady(dialog, [dialog] { dialog->searchField()->field()->setText(QStringLiteral("a")); });
             return fixed(dialog, 480, 520);
         }},
        {QStringLiteral("Direct messages with unread counts"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* row = new QWidget;
             // The counts start afresh at the sign-in: they are set once it is through.
             whenDemoReady(row, [&demo] {
                 const QList<QPair<QString, int>> counts{{demo.channelId("dm-alice-bob"), 3},
                                                         {demo.channelId("group-weekend"), 120}};
                 // The backend holds them too: whenever the connection opens, the client checks
                 // its counts against the backend's and would otherwise clear these.
                 const QString alice = demo.backend->demoAccounts().first().id;
                 for (const auto& [channel, count] : counts) {
                     demo.backend->module<dev::NotificationsModule>().setUnread(alice, channel, count);
                 }
                 auto& notifications = demo.container->read(notificationsProvider.ref());
                 NotificationsState counted = notifications.value();
                 for (const auto& [channel, count] : counts) {
                     counted.unreadDmCounts.insert(channel, count);
                 }
                 notifications.set(counted);
             });
             auto* layout = new QHBoxLayout(row);
             layout->setContentsMargins(0, 0, 0, 0);
             layout->addWidget(fixed(new DmListPanel(*demo.container), 240, 240));
             layout->addStretch(1);
             return row;
         }},
    };
}

} // namespace ostrim::gallery
