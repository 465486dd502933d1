/*
 * Tests the toast overlay, the bell with its list dialog, and the glyphs and colours chosen for
 * each notification type. Toast tests push into the queue notifier and look at the items the
 * overlay builds from it; bell tests set the notifications state and look at the badge and the
 * tiles. One test publishes a backend event instead, so that toast and badge react to the same
 * message. Removal takes two paths: opening a toast or dismissing it in the queue empties it at
 * once, while expiry and closing slide the card out first. That is why some checks follow directly
 * and others wait with QTRY.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/router/dialog_host.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/presentation/notification_bell.h"
#include "features/notifications/presentation/notification_look.h"
#include "features/notifications/presentation/notification_toast_overlay.h"
#include "features/notifications/presentation/notifications_dialog.h"
#include "features/notifications/presentation/toast_item.h"
#include "features/notifications/toast_queue.h"
#include "features/servers/view_fixture.h"
#include "shared/widgets/kit_button.h"
#include "shared/keyboard_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;
using namespace std::chrono_literals;

namespace {

// Builds an unread notification whose texts derive from its id: "A" gives "Title A" and "Body of
// A", which the accessibility checks rely on.
AppNotification note(const QString& id, const QString& type = QStringLiteral("mention"), QJsonObject payload = {})
{
    return {id, type, QStringLiteral("Title ") + id, QStringLiteral("Body of ") + id, std::move(payload), false};
}

// Adds a toast overlay to the view fixture, with timing each test can set, and finds its items by
// notification id.
struct OverlayFixture : ViewFixture {
    NotificationToastOverlay* overlay = nullptr;

    explicit OverlayFixture(ToastTiming timing = {})
    {
        overlay = show(new NotificationToastOverlay(c, new QWidget, nullptr, timing), QSize(800, 600));
    }
    ToastQueueNotifier& queue() { return c.read(toastQueueProvider.ref()); }
    QStringList shownIds() const
    {
        QStringList ids;
        for (ostrim::detail::ToastItem* item : overlay->items()) {
            ids << item->notification().id;
        }
        return ids;
    }
    // Returns null when the overlay holds no toast with this id. The tests use the result
    // directly, so they ask only for ids they expect to be shown.
    ostrim::detail::ToastItem* item(const QString& id) const
    {
        for (ostrim::detail::ToastItem* i : overlay->items()) {
            if (i->notification().id == id) {
                return i;
            }
        }
        return nullptr;
    }
};

} // namespace

// Tests that show widgets build their own fixture, so no queue, location or dialog carries over
// between them.
class NotificationViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Five quick toasts: the first three and the last stay; the survivors keep their items.
    void overlayKeepsItemsById()
    {
        OverlayFixture f;
        for (const char* id : {"A", "B", "C", "D"}) {
            f.queue().push(note(QLatin1String(id)));
        }
        // Both pointers are taken before the queue changes, so comparing them later shows that the
        // items were kept and not rebuilt.
        ostrim::detail::ToastItem* a = f.item("A");
        ostrim::detail::ToastItem* c = f.item("C");
        f.queue().push(note("E"));
        // The fifth push costs D its place, not the oldest toast.
        QCOMPARE(f.shownIds(), (QStringList{"A", "B", "C", "E"}));
        f.queue().dismiss("B");
        QCOMPARE(f.shownIds(), (QStringList{"A", "C", "E"}));
        QCOMPARE(f.item("A"), a);
        QCOMPARE(f.item("C"), c);
        QVERIFY(a->isTimerRunning());
        // Stacked top-down from the top-right corner, drawn on the window's top layer.
        const QList<ostrim::detail::ToastItem*> items = f.overlay->items();
        // The card has to finish sliding in before its position can be compared.
        QTRY_COMPARE(items.first()->slideOffset(), 0.0);
        QCOMPARE(items.first()->parentWidget(), rootOverlay(f.overlay));
        // A rectangle's right edge is its last pixel, x + width - 1, hence the extra 1: in an
        // overlay 800 wide, the corner lies at 799 - kEdge.
        QCOMPARE(f.overlay->mapFromGlobal(items.first()->mapToGlobal(items.first()->rect().topRight())),
                 QPoint(f.overlay->width() - NotificationToastOverlay::kEdge - 1, NotificationToastOverlay::kEdge));
        QVERIFY(items.at(1)->y() >= items.first()->geometry().bottom() + NotificationToastOverlay::kGap);
        // Dismissing through the queue skips the slide-out, so the overlay must be empty without
        // waiting.
        f.queue().dismiss("A");
        f.queue().dismiss("C");
        f.queue().dismiss("E");
        QVERIFY(f.overlay->items().isEmpty());
    }

    // The card closes itself: it slides out first and leaves the queue only then.
    void toastClosesItselfAfterItsLifetime()
    {
        // 150ms is short enough for the toast to expire well within the five seconds QTRY waits by
        // default.
        OverlayFixture f(ToastTiming{150ms, 120});
        f.queue().push(note("A"));
        ostrim::detail::ToastItem* a = f.item("A");
        QTRY_VERIFY(a->isLeaving());
        // Checked without waiting, while the card is still on its way out; a little later the
        // queue would be empty.
        QCOMPARE(f.queue().value().size(), 1);
        QTRY_VERIFY(a->slideOffset() > 0);
        QVERIFY(a->opacity() < 1);
        // The item may be gone once its entry has left the queue, so the pointer isn't used after
        // this.
        QTRY_VERIFY(f.queue().value().isEmpty());
    }

    void tapLocation_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("location");
        const QJsonObject c1{{"channel_id", "c1"}};
        QTest::newRow("direct message") << "new_dm_message" << c1 << "/dm/c1";
        QTest::newRow("direct message without a channel") << "new_dm_message" << QJsonObject{} << "/home/stay";
        QTest::newRow("mention") << "mention" << c1 << "/channel/c1";
        // A channel id that is a number and not a string counts as no channel, so the click stays
        // put.
        QTest::newRow("mention without a channel") << "mention" << QJsonObject{{"channel_id", 5}} << "/home/stay";
        // The slash is encoded as %2F, so the id remains one path segment and can't lead to
        // another route.
        QTest::newRow("mention with a path in its id") << "mention" << QJsonObject{{"channel_id", "../settings"}}
                                                       << "/channel/..%2Fsettings";
        // The payload has a channel, yet the type alone decides: a friend request goes to "/home".
        QTest::newRow("friend request") << "friend_request" << c1 << "/home";
        QTest::newRow("friend accepted") << "friend_accepted" << QJsonObject{} << "/home";
        QTest::newRow("system message") << "system_message" << c1 << "/home/stay";
    }
    // A click on the card removes it at once and goes where it points; "/home/stay" stays put.
    void tapLocation()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, location);
        OverlayFixture f;
        // No row names "/friends" as its target, so staying put can be told from going anywhere.
        f.router->go(QStringLiteral("/friends"));
        f.queue().push(note("A", type, payload));
        ostrim::detail::ToastItem* a = f.item("A");
        QTRY_COMPARE(a->slideOffset(), 0.0);
        // The point lies on the card's body. A click on the close button would start the slide-out
        // instead, and the queue would not be empty right after it.
        QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(f.queue().value().isEmpty());
        QVERIFY(f.overlay->items().isEmpty());
        QCOMPARE(f.location(), location == QLatin1String("/home/stay") ? QStringLiteral("/friends") : location);
    }

    // Tab reaches the toasts (none takes the focus as it appears); Return opens the one it is
    // on, as a click does, and Escape or Delete closes it, as its close button does.
    void theKeyboardOpensAndClosesToasts()
    {
        // Ten seconds keep the toasts from expiring while the keys walk through them.
        OverlayFixture f(ToastTiming{10s, 60});
        f.router->go(QStringLiteral("/friends"));
        auto* before = new QLineEdit;
        f.window.add(before);
        // Focus starts outside the toasts, so the check after the pushes can show that none of
        // them took it.
        before->setFocus(Qt::OtherFocusReason);
        for (const char* id : {"A", "B", "C"}) {
            // Each toast gets its own channel, "cA", "cB" or "cC", so the final location tells
            // which one was opened.
            f.queue().push(note(QLatin1String(id), "mention", {{"channel_id", QStringLiteral("c") + QLatin1String(id)}}));
        }
        QTRY_COMPARE(f.item("C")->slideOffset(), 0.0);
        QCOMPARE(QApplication::focusWidget(), before);
        // Presses Tab until the toast has the focus, at most ten times, so a broken Tab chain
        // fails the test and doesn't hang it.
        const auto tabToToast = [&](const QString& id) {
            for (int i = 0; i < 10 && QApplication::focusWidget() != f.item(id); ++i) {
                test::press(Qt::Key_Tab);
            }
            return QApplication::focusWidget() == f.item(id);
        };
        QVERIFY(tabToToast("A"));
        QCOMPARE(test::accessible(f.item("A"))->role(), QAccessible::PushButton);
        QCOMPARE(test::accessible(f.item("A"))->text(QAccessible::Name), QStringLiteral("Title A"));
        test::press(Qt::Key_Escape);
        // Escape starts the slide-out, so the toast is still in the overlay here and its id
        // disappears only later.
        QVERIFY(f.item("A")->isLeaving());
        QTRY_COMPARE(f.shownIds(), (QStringList{"B", "C"}));
        QCOMPARE(f.location(), QStringLiteral("/friends"));
        QVERIFY(tabToToast("B"));
        test::press(Qt::Key_Delete);
        QTRY_COMPARE(f.shownIds(), (QStringList{"C"}));
        QVERIFY(tabToToast("C"));
        test::press(Qt::Key_Return);
        // Return removes the toast at once, with no slide-out, and then C's channel must be the
        // location.
        QVERIFY(f.overlay->items().isEmpty());
        QCOMPARE(f.location(), QStringLiteral("/channel/cC"));
    }

    // The payload has a channel that a click on the body would open, so an unchanged location
    // shows that the button doesn't navigate as well.
    void closeButtonOnlyCloses()
    {
        OverlayFixture f(ToastTiming{10s, 60});
        f.router->go(QStringLiteral("/friends"));
        f.queue().push(note("A", "mention", {{"channel_id", "c1"}}));
        ostrim::detail::ToastItem* a = f.item("A");
        QTRY_COMPARE(a->slideOffset(), 0.0);
        QTest::mouseClick(a, Qt::LeftButton, {}, a->closeButtonRect().center());
        QVERIFY(a->isLeaving());
        QTRY_VERIFY(f.queue().value().isEmpty());
        QCOMPARE(f.location(), QStringLiteral("/friends"));
    }

    // A direct message comes as a toast and a badge, where the focus is not: a reader says
    // both by itself, once, in one speech.
    void aDirectMessageIsSpokenOnce()
    {
        OverlayFixture f;
        f.signIn();
        // The bell joins the overlay in the same window fixture, so one message changes two
        // widgets that both have something to say.
        f.show(new NotificationBell(f.c), QSize(40, 40));
        // Created after the widgets are shown, so the log is about the message and not about the
        // setup.
        test::AccessibleEventLog log;
        f.backend.publish(f.userTopic(), QStringLiteral("new_dm_message"),
                          {{"channel_id", "d1"}, {"sender", QJsonObject{{"display_name", "Bo"}}}});
        QTRY_COMPARE(f.shownIds().size(), 1);
        QTRY_COMPARE(log.spoken().size(), 1);
        const QString said = log.spoken().first();
        QVERIFY2(said.contains(QStringLiteral("Direct Message: Bo sent you a message."))
                     && said.contains(QStringLiteral("Notifications, 1 unread.")),
                 qPrintable(said));
        // Read, the count falls: that is the user's own doing, not news.
        f.c.read(notificationsProvider.ref()).markAllRead();
        f.backend.publish(f.userTopic(), QStringLiteral("new_dm_message"),
                          {{"channel_id", "d1"}, {"sender", QJsonObject{{"display_name", "Cy"}}}});
        // Speech from the falling count would take the second place or add a third; the last one
        // must be about Cy.
        QTRY_COMPARE(log.spoken().size(), 2);
        QVERIFY2(log.spoken().last().contains(QStringLiteral("Cy sent you a message")), qPrintable(log.spoken().last()));
    }

    // The bell opens the list, which follows the centre while open; "Mark all read" keeps
    // every entry but its tint and dot, and the badge goes.
    void bellPanel()
    {
        ViewFixture f;
        f.signIn();
        auto* bell = f.show(new NotificationBell(f.c), QSize(40, 40));
        QTest::mouseClick(bell, Qt::LeftButton);
        DialogRoute* route = DialogHost::forContext(bell)->topRoute();
        QVERIFY(route);
        auto* dialog = qobject_cast<ostrim::detail::NotificationsDialog*>(route->content());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Nothing has arrived yet, so the dialog shows its empty state and offers nothing to mark
        // as read.
        QVERIFY(dialog->showsEmpty());
        QVERIFY(dialog->markAllReadButton()->isHidden());
        QCOMPARE(bell->badgeText(), QString());

        NotificationsState s;
        s.notifications = {note("2", "new_dm_message"), note("1", "friend_request")};
        s.unreadFriendRequests = 1;
        s.unreadDmCounts = {{"d1", 3}};
        // Replaces the whole state while the dialog is open; badge and tiles must follow without
        // reopening it.
        f.c.read(notificationsProvider.ref()).set(s);
        // Two unread entries and one unread friend request give 3. The direct message count is 3
        // too, but it isn't the source: further down the badge is empty while that count still
        // stands.
        QCOMPARE(bell->badgeText(), QStringLiteral("3"));
        QVERIFY(!dialog->showsEmpty());
        QVERIFY(!dialog->markAllReadButton()->isHidden());
        QCOMPARE(dialog->tiles().size(), 2);
        // Tiles keep the order of the state's list, so "2" comes first.
        QCOMPARE(dialog->tiles().first()->notification().id, QStringLiteral("2"));
        QVERIFY(dialog->tiles().first()->showsDot());

        QTest::mouseClick(dialog->markAllReadButton(), Qt::LeftButton);
        QCOMPARE(bell->badgeText(), QString());
        QCOMPARE(dialog->tiles().size(), 2);
        for (ostrim::detail::NotificationTile* tile : dialog->tiles()) {
            QVERIFY(!tile->showsDot());
        }
        // Marking the list as read leaves the unread counts per conversation alone.
        QCOMPARE(f.c.read(notificationsProvider.ref()).value().unreadDmCounts, (QMap<QString, int>{{"d1", 3}}));
        // The route may be deleted once it closes, so a guarded pointer is used and a null counts
        // as closed.
        QPointer<DialogRoute> open(route);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!open || !open->isOpen());
    }

    // The panel is a dialog a reader names; its tiles are one stop of the Tab chain walked
    // with the arrows, each heard by its title, "unread" while it shows the dot, and its text.
    void theNotificationsAreReadTileByTile()
    {
        ViewFixture f;
        f.signIn();
        auto* bell = f.show(new NotificationBell(f.c), QSize(40, 40));
        NotificationsState s;
        AppNotification read = note("1", "friend_request");
        // One entry is read and one isn't, so both forms of the spoken title are covered.
        read.read = true;
        s.notifications = {note("2", "new_dm_message"), read};
        f.c.read(notificationsProvider.ref()).set(s);
        bell->setFocus();
        QTRY_VERIFY(bell->hasFocus());
        test::press(Qt::Key_Return);
        DialogRoute* route = DialogHost::forContext(bell)->topRoute();
        QVERIFY(route);
        auto* dialog = qobject_cast<ostrim::detail::NotificationsDialog*>(route->content());
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(dialog);
        QCOMPARE(panel->role(), QAccessible::Dialog);
        QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Notifications"));
        ostrim::detail::NotificationTile* first = dialog->tiles().first();
        // At most four Tabs may be needed to reach the first tile from wherever the dialog puts
        // the focus.
        for (int i = 0; i < 4 && !first->hasFocus(); ++i) {
            test::press(Qt::Key_Tab);
        }
        QVERIFY(first->hasFocus());
        QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(first);
        QCOMPARE(tile->role(), QAccessible::ListItem);
        QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("Title 2, unread"));
        QCOMPARE(tile->text(QAccessible::Description), QStringLiteral("Body of 2"));
        // Within the list the arrow moves the focus, so Down leads from the first tile to the
        // second, which is the last.
        test::press(Qt::Key_Down);
        QVERIFY(dialog->tiles().last()->hasFocus());
        // This entry is read, so its name is the bare title without ", unread".
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->tiles().last())->text(QAccessible::Name),
                 QStringLiteral("Title 1"));
        route->close();
    }

    void looks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("toastGlyph");
        QTest::addColumn<QString>("tileGlyph");
        QTest::addColumn<bool>("tileIsGrey");
        // The one row where the two glyphs differ: toastLook and tileLook choose separately for
        // the same type.
        QTest::newRow("direct message") << "new_dm_message" << "chat_bubble" << "notifications" << true;
        QTest::newRow("mention") << "mention" << "alternate_email" << "alternate_email" << false;
        QTest::newRow("system message") << "system_message" << "notifications" << "notifications" << true;
    }
    // A direct message has its own toast, but is a grey bell in the list.
    void looks()
    {
        QFETCH(QString, type);
        QFETCH(QString, toastGlyph);
        QFETCH(QString, tileGlyph);
        QFETCH(bool, tileIsGrey);
        QCOMPARE(ostrim::detail::toastLook(type).glyph, toastGlyph);
        QCOMPARE(ostrim::detail::tileLook(type).glyph, tileGlyph);
        // Compares which HalvoColors member is chosen, not a colour value, so the check doesn't
        // depend on a palette.
        QCOMPARE(ostrim::detail::tileLook(type).color == &HalvoColors::textSecondary, tileIsGrey);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(NotificationViewsTest)
#include "tst_notification_views.moc"
