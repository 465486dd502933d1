/*
 * Grabs the notification views to PNG files in both themes, then reads the two toast pictures back
 * and compares one pixel of each with the live toast. The single slot runs as a chain: the gallery
 * is shown, the shared demo session becomes ready, toasts and the views under them fill in, and
 * only then are pictures written. The comparison comes last because it opens files that the
 * grabbing loop has just saved beside the test binary.
 */
#include <QDir>
#include <QTest>

#include "features/channels/presentation/channel_list_panel.h"
#include "shared/widgets/lazy_list.h"
#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/notifications/presentation/toast_item.h"
#include "features/servers/presentation/server_icon.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "gallery.h"
#include "gallery_grab.h"
#include "servers_demo.h"
#include "core/a11y_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

// The notification sections over the demo session, grabbed to PNG files in both themes.
class NotificationsGalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void grabSections()
    {
        Gallery gallery(notificationsSections());
        gallery.resize(1700, 1500);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        QTRY_VERIFY_WITH_TIMEOUT(ServersDemo::instance().ready(), 15000);
        auto* overlay = gallery.section(false, "Notification toasts")->findChild<NotificationToastOverlay*>();
        // findChild looks only at descendants, so a section that is itself the overlay is found by
        // the cast instead.
        if (!overlay) {
            overlay = qobject_cast<NotificationToastOverlay*>(gallery.section(false, "Notification toasts"));
        }
        QVERIFY(overlay);
        QTRY_COMPARE(overlay->items().size(), 4);
        // Under the toasts, the rail with its pictures and the channel pane with its list.
        for (bool light : {false, true}) {
            QWidget* toasts = gallery.section(light, "Notification toasts");
            auto* rail = toasts->findChild<ServerListSidebar*>();
            auto* channels = toasts->findChild<ChannelListPanel*>();
            QVERIFY(rail && channels);
            // The empty test comes first because first() needs a non-empty list, and the whole
            // condition is evaluated again on each poll.
            QTRY_VERIFY_WITH_TIMEOUT(!rail->serverIcons().isEmpty() && rail->serverIcons().first()->showsImage(), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(channels->shownArea() == channels->list(), 15000);
        }
        for (const QString title : {"Notification toasts", "Notification bell and panel"}) {
            for (bool light : {false, true}) {
                // "Notification bell and panel" in the light theme becomes
                // notification-bell-and-panel-light.png.
                const QString file = QStringLiteral("%1-%2.png").arg(title.toLower().replace(' ', '-'), light ? "light" : "dark");
                OSTRIM_VERIFY_NAMED(gallery.section(light, title));
                OSTRIM_VERIFY_GRAB(test::grabSection(gallery, light, title, file, 0, title == QLatin1String("Notification toasts")));
            }
        }
        // The toasts stand on the window's layer, above the views: the picture shows them
        // where the window does.
        for (bool light : {false, true}) {
            QWidget* section = gallery.section(light, "Notification toasts");
            // These names must equal what the loop above derives from the title "Notification
            // toasts"; if the title changes, the load gives a null picture and the next check
            // fails.
            const QString file = light ? QStringLiteral("notification-toasts-light.png") : QStringLiteral("notification-toasts-dark.png");
            const QImage picture(QDir(QCoreApplication::applicationDirPath()).filePath(file));
            QVERIFY(!picture.isNull());
            auto* shown = section->findChild<NotificationToastOverlay*>();
            if (!shown) {
                shown = qobject_cast<NotificationToastOverlay*>(section);
            }
            QVERIFY(shown && !shown->items().isEmpty());
            ostrim::detail::ToastItem* toast = shown->items().first();
            QVERIFY(toast->isVisible());
            const QImage own = toast->grab().toImage();
            // The sample lies at mid-width, 12 below the toast's top edge. It travels from toast
            // to screen to section, then gains the margin and the pixel ratio: a point at (100,
            // 20) in the section, at ratio 2, is read at (216, 56) in the picture.
            const QPoint inToast(toast->width() / 2, 12);
            // The picture is the section grown by 8 on each side.
            const QPoint inPicture = (section->mapFromGlobal(toast->mapToGlobal(inToast)) + QPoint(8, 8)) * picture.devicePixelRatio();
            QVERIFY(QRect(QPoint(), picture.size()).contains(inPicture));
            // Each image is indexed with its own device pixel ratio, since the saved picture and
            // the fresh grab are separate images.
            QCOMPARE(picture.pixelColor(inPicture), own.pixelColor(inToast * own.devicePixelRatio()));
        }
    }
};

QTEST_MAIN(NotificationsGalleryTest)
#include "tst_notifications_gallery.moc"
