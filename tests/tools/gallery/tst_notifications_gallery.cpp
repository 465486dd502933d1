#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/servers/presentation/server_list_sidebar.h"
#include "gallery.h"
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
        if (!overlay) {
            overlay = qobject_cast<NotificationToastOverlay*>(gallery.section(false, "Notification toasts"));
        }
        QVERIFY(overlay);
        QCOMPARE(overlay->items().size(), 4);
        QTest::qWait(300);
        for (const QString title : {"Notification toasts", "Notification bell and panel"}) {
            for (bool light : {false, true}) {
                QWidget* content = gallery.section(light, title);
                QWidget* panel = light ? gallery.lightPanel() : gallery.darkPanel();
                panel->findChild<QScrollArea*>()->ensureWidgetVisible(content, 8, 8);
                const QRect area = QRect(content->mapTo(panel, QPoint(0, 0)), content->size()).adjusted(-8, -8, 8, 8);
                const QString file = QStringLiteral("%1-%2.png").arg(title.toLower().replace(' ', '-'), light ? "light" : "dark");
                OSTRIM_VERIFY_NAMED(content);
                QVERIFY(panel->grab(area).save(QDir(QCoreApplication::applicationDirPath()).filePath(file)));
            }
        }
    }
};

QTEST_MAIN(NotificationsGalleryTest)
#include "tst_notifications_gallery.moc"
