/*
 * Exercises the conversation pane in a real window: its empty, filled and failed appearances,
 * navigation by mouse and keyboard, unread counts, live presence and the user search dialog. The
 * tests mostly change provider state, through the notifier or by setting a value, and then check
 * the tiles the panel built from it; clicks and key presses go the other way and are checked
 * through the router's location. Loading and navigation can settle later, so many checks poll, and
 * injected failures are queued before the sign-in that may start the load.
 */
#include <QTest>

#include "shared/widgets/lazy_list.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/shell/presentation/dm_list_panel.h"
#include "features/shell/presentation/dm_parts.h"
#include "features/friends/presentation/user_search_dialog.h"
#include "features/notifications/notifications_notifier.h"
#include "features/servers/view_fixture.h"
#include "shared/keyboard_test_support.h"
#include "tools/devbackend/dev_store.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/user_avatar.h"

using namespace ostrim;
using ostrim::testing::syncWait;
using ostrim::testing::ViewFixture;

class DmListPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyThenAConversationThatNavigates()
    {
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new DmListPanel(f.c), QSize(240, 400));
        QTRY_VERIFY(f.c.read(dmsProvider.ref()).state().isData());
        // Having data is not enough to show the list: with no conversations another area takes its
        // place.
        QVERIFY(panel->shownArea() != panel->list());
        // Opened through the notifier and not the panel, so the tile appears because the panel
        // follows the provider.
        const DmInfo dm = syncWait(f.c.read(dmsProvider.ref()).openDm(f.other.id));
        QTRY_COMPARE(panel->builtTiles().size(), 1);
        QCOMPARE(panel->builtTiles().first()->dm().name, QStringLiteral("Bo"));
        QTest::mouseClick(panel->builtTiles().first(), Qt::LeftButton);
        QCOMPARE(f.location(), "/dm/" + dm.id);
        QVERIFY(panel->builtTiles().first()->isActive());
        QTest::mouseClick(panel->friendsRow(), Qt::LeftButton);
        QCOMPARE(f.location(), QStringLiteral("/friends"));
        QVERIFY(panel->friendsRow()->isActive());
        // The highlight follows the location, so moving to the friends page must also take it off
        // the conversation.
        QVERIFY(!panel->builtTiles().first()->isActive());
    }

    // The Friends entry and the conversations are one stop after the header's button: the
    // arrows walk them, Return opens, the open one is reported as selected.
    void keyboardWalksTheConversations()
    {
        using test::press;
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new DmListPanel(f.c), QSize(240, 400));
        const DmInfo dm = syncWait(f.c.read(dmsProvider.ref()).openDm(f.other.id));
        QTRY_COMPARE(panel->builtTiles().size(), 1);
        auto* newDm = panel->findChild<QWidget*>(QStringLiteral("newDmButton"));
        // Starts on the header's button, from which a single Tab has to land on the Friends entry.
        newDm->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), panel->friendsRow());
        press(Qt::Key_Down);
        detail::DmTile* tile = panel->builtTiles().first();
        QCOMPARE(QApplication::focusWidget(), tile);
        // Compares the colours at x = 9 and x = 12, halfway down the focused tile. The points
        // depend on where the mark is drawn, so moving or resizing it means choosing new ones.
        QVERIFY(test::markContrast(tile, QPoint(9, tile->height() / 2), QPoint(12, tile->height() / 2)) >= 3.0);
        press(Qt::Key_Return);
        QCOMPARE(f.location(), "/dm/" + dm.id);
        QAccessibleInterface* row = test::accessible(tile);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Bo"));
        // Polled, as the selected state follows the navigation that Return started.
        QTRY_VERIFY(row->state().selected);
        press(Qt::Key_Up);
        press(Qt::Key_Space);
        QCOMPARE(f.location(), QStringLiteral("/friends"));
        // One step back leaves the whole group for the header's button, whichever entry had the
        // focus.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), newDm);
    }

    void aTileShowsItsUnreadCountUntilItIsOpened()
    {
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new DmListPanel(f.c), QSize(240, 400));
        const DmInfo dm = syncWait(f.c.read(dmsProvider.ref()).openDm(f.other.id));
        QTRY_COMPARE(panel->builtTiles().size(), 1);
        detail::DmTile* tile = panel->builtTiles().first();
        auto& notifications = f.c.read(notificationsProvider.ref());
        // A copy is changed and set as a whole; editing it alone would not reach the tile.
        NotificationsState counted = notifications.value();
        counted.unreadDmCounts.insert(dm.id, 100);
        notifications.set(counted);
        QCOMPARE(tile->unreadCount(), 100);
        // The accessible name speaks the exact number, although the badge text for 100 is "99+".
        QVERIFY2(tile->accessibleName().endsWith(QLatin1String(", 100 unread")), qPrintable(tile->accessibleName()));
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(f.location(), "/dm/" + dm.id);
        // Opening the conversation removes the count from the shared state, not just from this
        // tile.
        QVERIFY(!notifications.value().unreadDmCounts.contains(dm.id));
        // While it is open a new count shows no badge.
        counted.unreadDmCounts.insert(dm.id, 3);
        // `counted` is still the earlier copy, in which 3 has replaced the 100, so this puts back
        // a count for the conversation that is now open.
        notifications.set(counted);
        QCOMPARE(tile->unreadCount(), 0);
    }

    void aTileFollowsTheCounterpartsLivePresence()
    {
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new DmListPanel(f.c), QSize(240, 400));
        syncWait(f.c.read(dmsProvider.ref()).openDm(f.other.id));
        QTRY_COMPARE(panel->builtTiles().size(), 1);
        UserAvatar* avatar = panel->builtTiles().first()->avatar();
        QCOMPARE(avatar->initials(), QStringLiteral("BO"));
        auto& presence = f.c.read(userPresenceProvider.ref());
        PresenceMap map = presence.value();
        map.insert(f.other.id, UserStatus::dnd);
        presence.set(map);
        // The avatar is fetched again through the panel, which keeps the check valid if the tile
        // was rebuilt for the new presence.
        QCOMPARE(panel->builtTiles().first()->avatar()->statusColor(), HalvoColors::dark().statusDnd);
    }

    void aFailedLoadShowsTheErrorWithARetry()
    {
        ViewFixture f;
        dev::Injection failure;
        failure.method = QStringLiteral("GET");
        failure.pathContains = QStringLiteral("/dms");
        f.backend.inject(failure);
        f.signIn();
        auto* panel = f.show(new DmListPanel(f.c), QSize(240, 400));
        QTRY_VERIFY(f.c.read(dmsProvider.ref()).state().hasError());
        auto* error = panel->shownArea()->findChild<ApiErrorView*>();
        // findChild looks at descendants and leaves out the object itself, so the case where the
        // shown area is the error view needs its own cast.
        if (!error) {
            error = qobject_cast<ApiErrorView*>(panel->shownArea());
        }
        QVERIFY(error && error->isVisible());
        QVERIFY(error->retryButton() && error->retryButton()->isVisible());

        // A conversation the backend already has, opened now, whose follow-up fetch of the
        // rest fails too: the pane still says the list could not load, and the next
        // connection brings it back.
        const QString earlier = dev::Store::newId();
        f.backend.store().channels.insert(earlier, {{"id", earlier}, {"server_id", QJsonValue::Null}, {"type", "dm"}});
        // These are the same two people openDm is called for below, so the backend has to return
        // this conversation instead of creating one.
        f.backend.store().recipients.insert(earlier, {f.account.id, f.other.id});
        // Enough failures to cover the follow-up fetch and further attempts, so the error cannot
        // clear before the checks on it.
        failure.count = 10;
        f.backend.inject(failure);
        const DmInfo dm = syncWait(f.c.read(dmsProvider.ref()).openDm(f.other.id));
        QTRY_VERIFY(f.backend.count(QStringLiteral("GET"), QStringLiteral("/dms")) >= 2);
        // Waits until no request is open and the state has left loading; an error seen earlier
        // could be the one from the first load.
        QTRY_VERIFY(f.allAnswered() && !f.c.read(dmsProvider.ref()).state().isLoading());
        f.settle();
        QVERIFY(f.allAnswered() && f.c.read(dmsProvider.ref()).state().hasError());
        QVERIFY(panel->shownArea() != panel->list());
        QVERIFY(panel->shownArea()->findChild<ApiErrorView*>() || qobject_cast<ApiErrorView*>(panel->shownArea()));
        // Leaves a picture next to the test program for viewing by eye; nothing compares it.
        panel->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/dm-list-error.png"));
        // Unused failures would otherwise still be queued and hit the reload that the reconnection
        // starts.
        f.backend.clearInjections();
        f.reconnect();
        QTRY_COMPARE(panel->builtTiles().size(), 1);
        QCOMPARE(panel->builtTiles().first()->dm().id, earlier);
        QCOMPARE(dm.id, earlier);
    }

    void bothButtonsOpenTheUserSearch()
    {
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new DmListPanel(f.c), QSize(240, 400));
        // The second button belongs to the area shown when there are no conversations, so the
        // empty state has to be in place before the buttons are looked up.
        QTRY_VERIFY(panel->shownArea() != panel->list() && f.c.read(dmsProvider.ref()).state().isData());
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(panel->findChild<QAbstractButton*>("newDmButton")),
                                        static_cast<QAbstractButton*>(panel->newMessageButton())}) {
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
            DialogHost* host = DialogHost::forContext(panel);
            QTRY_VERIFY(host->topRoute() && qobject_cast<UserSearchDialog*>(host->topRoute()->content()));
            host->topRoute()->close();
            // The first dialog must be gone before the next click, or the check for the second
            // button would find it and pass without a new one opening.
            QTRY_VERIFY(!host->topRoute());
        }
    }
};

QTEST_MAIN(DmListPanelTest)
#include "tst_dm_list_panel.moc"
