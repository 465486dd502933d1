/*
 * Drives the server list sidebar the way a user does, with clicks, wheel turns, hover and keys,
 * against a development backend whose answers a test can script. A test first stocks the backend
 * with servers and injected answers, then signs in, then builds the sidebar, and reads the result
 * back from the tiles that exist at that moment. The list arrives asynchronously, so checks that
 * depend on it poll with the QTRY macros before tiles are touched. The sidebar reports a choice
 * through a callback that stores it in the fixture, which lets tests tell a reported choice from a
 * change of selection or route.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "features/notifications/notifications_notifier.h"
#include "features/notifications/presentation/notification_bell.h"
#include "features/servers/presentation/add_server_dialog.h"
#include "features/servers/presentation/server_icon.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "features/servers/view_fixture.h"
#include "tools/devbackend/dev_store.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/lazy_list.h"
#include "core/a11y_check.h"
#include "shared/widgets/user_avatar.h"

using namespace ostrim;
using ostrim::testing::syncWait;
using ostrim::testing::ViewFixture;
using ostrim::test::press;

namespace {

// Adds to the view fixture what the rail tests share: building the rail, finding tiles, filling a
// long list and scrolling it. The helpers that look into the rail dereference it, so they may be
// called only after showRail().
struct RailFixture : ViewFixture {
    // Two layers of optional: the outer one is empty until the rail reports anything, the inner
    // one is empty when the report was for direct messages. A plain optional could not tell "no
    // report" from "direct messages chosen".
    std::optional<std::optional<QString>> selected; // what the rail last reported
    // Null until showRail() sets it.
    ServerListSidebar* rail = nullptr;

    // The selection is passed in once and the callback only records the answer, so a click never
    // changes which tile is selected here. The callback captures this fixture, which therefore has
    // to outlive the rail's last report. The fixed height of 600 px limits how many tiles fit in
    // view, on which the long-list tests rely.
    void showRail(std::optional<QString> selectedId)
    {
        rail = show(new ServerListSidebar(c, selectedId, [this](std::optional<QString> id) { selected = id; }),
                    QSize(ServerListSidebar::kWidth, 600));
    }
    // An index past the end gives null, not an assertion, so QTRY_VERIFY(tile(0)) can poll while
    // the list is still loading.
    detail::ServerIcon* tile(int i) { return rail->serverIcons().value(i); }
    detail::ServerIcon* tileNamed(const QString& name)
    {
        // Searches only the tiles that are built, so null can also mean that the server is in the
        // list but far out of view. The comma and space in the prefix matter: "Server 1" matches
        // "Server 1, unread" but not "Server 10".
        for (auto* icon : rail->serverIcons()) {
            // The name, with ", unread" while the dot shows.
            if (icon->accessibleName() == name || icon->accessibleName().startsWith(name + QStringLiteral(", "))) {
                return icon;
            }
        }
        return nullptr;
    }
    // The user is in `count` servers, signed in with the list loaded.
    void joinMany(int count)
    {
        for (int i = 1; i <= count; ++i) {
            servers().addServer(account.id, QStringLiteral("Server %1").arg(i));
        }
        signIn();
        // Waits for the full count as well as for a value, because listed() dereferences the list
        // without a check.
        QTRY_VERIFY(serverList().valueOrNull() && serverList().valueOrNull()->size() == count);
    }
    // Turns the wheel over the tiles until they stand at their end.
    void wheelToEnd()
    {
        QWidget* view = tileArea()->viewport();
        QScrollBar* bar = tileArea()->verticalScrollBar();
        // A maximum of 0 is taken as "range not known yet", since value 0 would otherwise already
        // count as the end. The maximum is read again on each turn because it can change as tiles
        // are laid out, and the limit of 2000 keeps a view that never scrolls from hanging the
        // test.
        for (int notch = 0; notch < 2000 && (bar->value() < bar->maximum() || bar->maximum() == 0); ++notch) {
            const QPointF at(view->width() / 2.0, view->height() / 2.0);
            // An angle delta of -120 is one notch downwards of an ordinary wheel. The event goes
            // straight to the viewport, so the real pointer's place has no influence.
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &wheel);
        }
    }
    // The server at a place of the list the rail shows.
    const Server& listed(int index) { return serverList().valueOrNull()->at(index); }
    // What scrolls the tiles.
    QAbstractScrollArea* tileArea() const { return rail->findChild<QAbstractScrollArea*>(); }
    // Whether the tile is in the rail's view, whole.
    bool inView(const QWidget* tile) const
    {
        // The tile's rectangle is translated into viewport coordinates, because its own position
        // is relative to its parent, which moves as the view scrolls. A tile cut by the edge
        // fails, and so does null, so the result can be polled before the tile exists.
        QWidget* view = tileArea()->viewport();
        return tile && tile->isVisible() && view->rect().contains(QRect(tile->mapTo(view, QPoint()), tile->size()));
    }
    // Sends the enter event directly, without moving the pointer. No leave event follows, so the
    // widget stays hovered for the rest of the test.
    void hover(QWidget* w)
    {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(w, &enter);
    }
};

} // namespace

// Qt Test runs each private slot, and a slot with a twin ending in _data once per row of that
// twin. QFETCH finds a column by its name and type, so both must agree between the pair. Each run
// builds its own fixture, so no row depends on an earlier one.
class ServerRailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A server the list repeats shows one tile, where it first appears, through every refresh.
    void aServerListedTwiceShowsOnce()
    {
        RailFixture f;
        const QString alpha = f.servers().addServer(f.account.id, QStringLiteral("Alpha"));
        const QString beta = f.servers().addServer(f.account.id, QStringLiteral("Beta"));
        // The records are taken from the store as this account sees them, so the scripted answer
        // has the same fields as a genuine one.
        const QJsonObject a = f.backend.store().serverFor(alpha, f.account.id);
        const QJsonObject b = f.backend.store().serverFor(beta, f.account.id);
        const QJsonObject answer{{"servers", QJsonArray{a, b, a, b}}};
        // The count of 3 covers the three loads below: the one after signing in and one for each
        // of the two reconnects. With fewer, a later refresh would get the backend's own list,
        // which repeats nothing.
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/servers"), 3, 200,
                          QJsonDocument(answer).toJson(QJsonDocument::Compact)});
        f.signIn();
        f.showRail(std::nullopt);
        for (int refresh = 0; refresh < 3; ++refresh) {
            if (refresh > 0) {
                // Each return of the connection loads the list again.
                f.reconnect();
                // Without this wait the checks below could pass at once on the two tiles left from
                // the previous load, before the repeated list had been handled.
                QTRY_VERIFY(f.allAnswered());
            }
            QTRY_COMPARE(f.rail->serverIcons().size(), 2);
            QCOMPARE(f.tile(0)->accessibleName(), QStringLiteral("Alpha"));
            QCOMPARE(f.tile(1)->accessibleName(), QStringLiteral("Beta"));
            // The picture is thrown away; rendering it makes the window lay out and paint with the
            // repeated list in place before the next refresh.
            f.window.window->grab();
        }
    }

    // The rows fix an order of precedence for the pill: 40 when selected, otherwise 20 when
    // hovered, otherwise 8 when unread, otherwise 0. The dot is independent of hover, but
    // selecting or muting the server hides it. A server that is both unread and hovered thus gets
    // 20 and keeps its dot.
    void pillAndDot_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<int>("pill");
        QTest::addColumn<bool>("dot");
        QTest::newRow("plain") << false << false << false << false << 0 << false;
        QTest::newRow("unread") << false << true << false << false << 8 << true;
        QTest::newRow("unread, hovered") << false << true << false << true << 20 << true;
        QTest::newRow("selected with unread") << true << true << false << false << 40 << false;
        QTest::newRow("selected, hovered") << true << false << false << true << 40 << false;
        QTest::newRow("muted with unread") << false << true << true << false << 0 << false;
        QTest::newRow("hovered") << false << false << false << true << 20 << false;
    }
    void pillAndDot()
    {
        QFETCH(bool, selected);
        QFETCH(bool, unread);
        QFETCH(bool, muted);
        QFETCH(bool, hovered);
        QFETCH(int, pill);
        QFETCH(bool, dot);
        RailFixture f;
        const QString id = f.servers().addServer(f.account.id, QStringLiteral("Alpha"));
        f.signIn();
        if (muted) {
            f.c.read(prefsProvider.ref()).set(Prefs::mutedServers, QStringList{id});
        }
        // The rows without unread messages go through the same call with a count of 0, so they
        // also show that a known channel with nothing unread gives neither pill nor dot.
        f.c.read(notificationsProvider.ref()).setServerChannelUnreads({{"c1", unread ? 2 : 0}}, id);
        f.showRail(selected ? std::optional(id) : std::nullopt);
        QTRY_VERIFY(f.tile(0));
        if (hovered) {
            f.hover(f.tile(0));
        }
        // Read straight after the hover without polling, since these are the values the tile is
        // heading for.
        QCOMPARE(f.tile(0)->pillTarget(), pill);
        QCOMPARE(f.tile(0)->showsDot(), dot);
        QCOMPARE(f.tile(0)->accessibleName(), dot ? QStringLiteral("Alpha, unread") : QStringLiteral("Alpha"));
        // Only selection and hover change the corner. The "unread" row has a pill of 8 and still
        // expects 18.
        QCOMPARE(f.tile(0)->cornerTarget(), selected || hovered ? 12.0 : 18.0);
    }

    // Having no server selected means that direct messages are shown, so the button then behaves
    // like a selected tile: pill 40 and no dot, although one message is unread in both rows.
    void directMessagesButton_data()
    {
        QTest::addColumn<bool>("serverSelected");
        QTest::addColumn<int>("pill");
        QTest::addColumn<bool>("dot");
        QTest::newRow("home shown: unread messages show no dot") << false << 40 << false;
        QTest::newRow("a server shown: unread messages show the dot") << true << 8 << true;
    }
    void directMessagesButton()
    {
        QFETCH(bool, serverSelected);
        QFETCH(int, pill);
        QFETCH(bool, dot);
        RailFixture f;
        f.signIn();
        NotificationsState unread;
        unread.unreadDmCounts = {{"d1", 1}};
        f.c.read(notificationsProvider.ref()).set(unread);
        // No server has this id and the list is empty. The button needs only to know that some
        // server is selected, not that its tile exists, which is why no wait for tiles follows.
        f.showRail(serverSelected ? std::optional<QString>("somewhere") : std::nullopt);
        QCOMPARE(f.rail->directMessagesButton()->pillTarget(), pill);
        QCOMPARE(f.rail->directMessagesButton()->showsDot(), dot);
    }

    void tileShowsTheInitialOrAPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // Leading spaces are skipped and the letter is raised to upper case, so "  alpha beta  "
        // gives "A". A name with nothing but spaces has no letter to take and falls back to "?".
        QTest::newRow("first letter of the first word") << "  alpha beta  " << "A";
        QTest::newRow("blank name") << "   " << "?";
    }
    void tileShowsTheInitialOrAPicture()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        RailFixture f;
        f.servers().addServer(f.account.id, name);
        f.signIn();
        f.showRail(std::nullopt);
        QTRY_VERIFY(f.tile(0));
        QCOMPARE(f.tile(0)->content().initial, initial);
        // The tooltip keeps the name with its spaces; trimming applies to the initial alone.
        QCOMPARE(test::shownToolTip(f.tile(0)), name);
    }

    // What the tooltip that comes up shows is the name as written.
    void tooltipsArePlainText_data()
    {
        // Qt tooltips switch to rich text when the string looks like markup, so a name passed on
        // unescaped could lose its tags or have its entities decoded. "&amp;" has to stay five
        // characters long, and "<b>" has to be readable as text.
        QTest::addColumn<QString>("name");
        QTest::newRow("ampersand and quotes, no tag") << "R&D \"Lab\"";
        QTest::newRow("apostrophe and entity-like text") << "Tom's &amp; <3";
        QTest::newRow("markup") << "<b>Bold</b> & co";
    }
    void tooltipsArePlainText()
    {
        QFETCH(QString, name);
        RailFixture f;
        f.servers().addServer(f.account.id, name);
        f.signIn();
        f.showRail(std::nullopt);
        QTRY_VERIFY(f.tile(0));
        QCOMPARE(test::shownToolTip(f.tile(0)), name);
    }

    void failedLoadShowsNoTilesAndAFailedReloadKeepsThem()
    {
        RailFixture f;
        f.servers().addServer(f.account.id, QStringLiteral("Alpha"));
        // Only the first load fails; the one after the reconnect gets the real list.
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/servers"), 1, 500});
        f.signIn();
        f.showRail(std::nullopt);
        // Waiting for the error gives the next check its meaning: before the answer arrives the
        // rail has no tiles either.
        QTRY_VERIFY(f.serverList().state().hasError());
        QVERIFY(f.rail->serverIcons().isEmpty());
        // The fixed buttons do not depend on the list, so the user can still reach messages,
        // notifications and settings when it fails to load.
        QVERIFY(f.rail->directMessagesButton()->isVisible() && f.rail->addButton()->isVisible());
        QVERIFY(f.rail->bell()->isVisible() && f.rail->avatar()->isVisible());
        f.reconnect();
        QTRY_COMPARE(f.rail->serverIcons().size(), 1);
        // A reload that fails leaves the list drawn.
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/servers"), 1, 500});
        // Forces a reload without dropping the connection. The error has to arrive beside the old
        // value, not replace it, or the tile would vanish.
        f.c.invalidate(serversProvider.ref());
        QTRY_VERIFY(f.serverList().state().hasError());
        QCOMPARE(f.rail->serverIcons().size(), 1);
    }

    void choicesAreReportedNotMade()
    {
        RailFixture f;
        const QString id = f.servers().addServer(f.account.id, QStringLiteral("Alpha"));
        f.signIn();
        f.showRail(std::nullopt);
        QTRY_VERIFY(f.tile(0));
        QTest::mouseClick(f.tile(0), Qt::LeftButton);
        // Compared with both layers filled: something was reported, and it was this server.
        QCOMPARE(f.selected, std::optional<std::optional<QString>>(id));
        QTest::mouseClick(f.rail->directMessagesButton(), Qt::LeftButton);
        QVERIFY(f.selected && !*f.selected);
        QCOMPARE(f.location(), QStringLiteral("/home")); // the shell routes, not the rail
        QTest::mouseClick(f.rail->avatar(), Qt::LeftButton);
        QCOMPARE(f.location(), QStringLiteral("/settings"));
        // Two entries, the start page and the settings: the tile and direct messages clicks added
        // none, and the avatar click added its page without replacing the one before.
        QCOMPARE(f.router->history().size(), 2);
    }

    // A new list keeps the tiles of the servers it still names, in its own order on screen,
    // and makes tiles only for the new ones.
    void aNewListMovesOnlyWhatChanged()
    {
        RailFixture f;
        QStringList ids;
        QList<QJsonObject> records;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            ids << f.servers().addServer(f.account.id, QString::fromLatin1(name));
            records << f.backend.store().serverFor(ids.last(), f.account.id);
        }
        // Builds a scripted answer from positions in the records. {3, 0, 2, 4} gives D, A, C, E,
        // so against the first answer B goes, E is new and D moves to the front.
        auto answerOf = [&](const QList<int>& picks) {
            QJsonArray list;
            for (int i : picks) {
                list.append(records.at(i));
            }
            return QJsonDocument(QJsonObject{{"servers", list}}).toJson(QJsonDocument::Compact);
        };
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/servers"), 1, 200, answerOf({0, 1, 2, 3})});
        f.signIn();
        f.showRail(std::nullopt);
        QTRY_COMPARE(f.rail->serverIcons().size(), 4);
        // Remembers which widget stood for which server. The pointers are only compared later and
        // never followed, because the one for B may be gone by then.
        QHash<QString, QWidget*> before;
        for (auto* icon : f.rail->serverIcons()) {
            before.insert(icon->accessibleName(), icon);
        }
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/servers"), 1, 200, answerOf({3, 0, 2, 4})});
        f.reconnect();
        // Two separate waits: B's absence shows that the new list has been taken in, E's presence
        // that its tile has been built.
        QTRY_COMPARE(f.tileNamed(QStringLiteral("B")), nullptr);
        QTRY_VERIFY(f.tileNamed(QStringLiteral("E")));
        QStringList onScreen;
        // A negative value marks the first tile, which has to start at 0. Each later one must
        // stand exactly one cell and 8 px lower, which also proves that serverIcons() lists tiles
        // from top to bottom.
        int lastY = -1;
        for (auto* icon : f.rail->serverIcons()) {
            onScreen << icon->accessibleName();
            // Each tile followed by 8 px.
            QVERIFY2(lastY < 0 ? icon->y() == 0 : icon->y() == lastY + detail::ServerIcon::kCellHeight + 8,
                     qPrintable(icon->accessibleName()));
            lastY = icon->y();
        }
        QCOMPARE(onScreen, (QStringList{"D", "A", "C", "E"}));
        for (const char* kept : {"A", "C", "D"}) {
            // An equal pointer means the tile was moved, not rebuilt. The cast only gives QCOMPARE
            // two operands of the same type.
            QCOMPARE(static_cast<QWidget*>(f.tileNamed(QString::fromLatin1(kept))), before.value(QString::fromLatin1(kept)));
        }
    }

    // A rail of hundreds of servers builds the tiles in and near its view only; the last
    // server's tile, however it is reached, shows its dot, is read with it and opens it.
    void aFarServerIsReached_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("scrolled to") << "scroll";
        QTest::newRow("by the keyboard") << "keys";
        QTest::newRow("chosen before the rail is shown") << "chosen";
    }
    void aFarServerIsReached()
    {
        QFETCH(QString, how);
        RailFixture f;
        f.joinMany(400);
        // Names and id are copied here, because listed() returns a reference into the current
        // list, which a reload may replace.
        const QString first = f.listed(0).name;
        const QString last = f.listed(399).name;
        const QString lastId = f.listed(399).id;
        f.c.read(notificationsProvider.ref()).setServerChannelUnreads({{"c1", 3}}, lastId);
        f.showRail(how == "chosen" ? std::optional(lastId) : std::nullopt);
        // A rail given a selection opens at that tile, otherwise at the top, so a different tile
        // is awaited in each case.
        QTRY_VERIFY(f.tileNamed(how == "chosen" ? last : first));
        // 40 is a loose upper limit for a view 600 px high. A rail that built a tile per server
        // would have 400.
        QVERIFY2(f.rail->serverIcons().size() < 40, qPrintable(QString::number(f.rail->serverIcons().size())));
        if (how == "scroll") {
            QCOMPARE(f.tileNamed(last), nullptr);
            f.wheelToEnd();
        } else if (how == "keys") {
            // The tile must not exist yet, otherwise the key presses would prove nothing about
            // reaching a server whose tile has still to be built.
            QCOMPARE(f.tileNamed(last), nullptr);
            KeyboardList::focusRow(f.rail->directMessagesButton());
            // End goes to the avatar at the bottom. From there Up passes the bell, then the add
            // button, and the third Up has to enter the server list at its last row, which must be
            // built and scrolled to before it can take the focus.
            press(Qt::Key_End);
            QCOMPARE(QApplication::focusWidget(), f.rail->avatarButton());
            press(Qt::Key_Up);
            press(Qt::Key_Up);
            QCOMPARE(QApplication::focusWidget(), f.rail->addButton());
            press(Qt::Key_Up);
        }
        QTRY_VERIFY(f.inView(f.tileNamed(last)));
        detail::ServerIcon* far = f.tileNamed(last);
        QVERIFY(f.rail->serverIcons().size() < 40);
        QCOMPARE(far->isSelected(), how == "chosen");
        // The server has 3 unread messages in every row, but the selected tile suppresses the dot,
        // and its spoken name loses ", unread" with it.
        QCOMPARE(far->showsDot(), how != "chosen");
        QCOMPARE(test::accessible(far)->text(QAccessible::Name), how == "chosen" ? last : last + QStringLiteral(", unread"));
        if (how == "keys") {
            QCOMPARE(QApplication::focusWidget(), far);
            QVERIFY(KeyboardList::showsFocusMark(far));
            press(Qt::Key_Return);
        } else {
            QTest::mouseClick(far, Qt::LeftButton);
        }
        QCOMPARE(f.selected, std::optional<std::optional<QString>>(lastId));
        if (how == "chosen") {
            // Tab lands on the chosen tile, far down as it is.
            KeyboardList::of(far)->refresh();
            // The click above only reported a choice, so the rail's selection is still this tile,
            // and the refreshed list has to offer it as the place where Tab enters.
            QCOMPARE(KeyboardList::of(far)->tabStop(), far);
        }
    }

    // The tile the keyboard is on keeps the focus while the rail scrolls far from it, and the
    // arrows go on from it to its neighbour, scrolled back into view.
    void theKeyboardsTileOutlivesAScrollAway()
    {
        RailFixture f;
        f.joinMany(300);
        f.showRail(std::nullopt);
        QTRY_VERIFY(f.tileNamed(f.listed(0).name));
        KeyboardList::focusRow(f.rail->directMessagesButton());
        press(Qt::Key_Down);
        // A QPointer turns null when its widget is deleted, so the check after scrolling can tell
        // a surviving tile from a dangling address.
        QPointer<QWidget> first = f.tileNamed(f.listed(0).name);
        QCOMPARE(QApplication::focusWidget(), first.data());
        f.wheelToEnd();
        QTRY_VERIFY(f.tileNamed(f.listed(299).name));
        QVERIFY(first);
        QCOMPARE(QApplication::focusWidget(), first.data());
        // Keeping the focused tile must not keep everything scrolled past: the other distant tiles
        // are still let go.
        QVERIFY(f.rail->serverIcons().size() < 40);
        // The neighbour was far out of view too. The checks that follow do not poll, so it has to
        // be built, focused and scrolled into view by the time press() returns.
        press(Qt::Key_Down);
        detail::ServerIcon* second = f.tileNamed(f.listed(1).name);
        QVERIFY(second);
        QCOMPARE(QApplication::focusWidget(), second);
        QVERIFY(f.inView(second));
    }

    void joinedServerComesLastAndUnselected()
    {
        RailFixture f;
        const QString mine = f.servers().addServer(f.account.id, QStringLiteral("Mine"));
        f.servers().addServer(f.other.id, QStringLiteral("Theirs"), QStringLiteral("their-code"));
        f.signIn();
        f.showRail(mine);
        QTRY_COMPARE(f.rail->serverIcons().size(), 1);
        // Once the join has completed, the second tile is expected without polling: the list is
        // updated as part of the join, not by a later reload.
        syncWait(f.serverList().joinServer(QStringLiteral("their-code")));
        QCOMPARE(f.rail->serverIcons().size(), 2);
        QCOMPARE(f.tile(1)->accessibleName(), QStringLiteral("Theirs"));
        QVERIFY(!f.tile(1)->isSelected());
        QVERIFY(f.tile(0)->isSelected());
    }

    void bellCountsNotificationsAndRequests_data()
    {
        QTest::addColumn<int>("notifications");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << 0 << QString();
        // The badge is the sum of both counts: 1 + 1 gives "2", while 99 + 1 = 100 is past two
        // digits and gives "99+".
        QTest::newRow("one request and its notification") << 1 << 1 << "2";
        QTest::newRow("a hundred") << 99 << 1 << "99+";
    }
    void bellCountsNotificationsAndRequests()
    {
        QFETCH(int, notifications);
        QFETCH(int, requests);
        QFETCH(QString, badge);
        RailFixture f;
        f.signIn();
        NotificationsState s;
        for (int i = 0; i < notifications; ++i) {
            s.notifications << AppNotification{QString::number(i), "mention", "Mentioned", "", {}, false};
        }
        // One notification already read is added in every row. If it were counted, the row "none"
        // would show a badge of 1.
        s.notifications << AppNotification{"read", "mention", "Mentioned", "", {}, true};
        s.unreadFriendRequests = requests;
        f.c.read(notificationsProvider.ref()).set(s);
        f.showRail(std::nullopt);
        QCOMPARE(f.rail->bell()->badgeText(), badge);
        const int count = notifications + requests;
        // The spoken name is not capped: where the badge says "99+", it says 100.
        QCOMPARE(f.rail->bell()->accessibleName(),
                 count ? QStringLiteral("Notifications, %1 unread").arg(count) : QStringLiteral("Notifications"));
    }

    // The rail is one stop of the Tab chain: Tab lands on the chosen tile, the arrows walk
    // the tiles, the add button, the bell and the settings, and Return or Space acts.
    void keyboardWalksTheRail_data()
    {
        // The whole walk runs in both themes, because the contrast of the focus mark depends on
        // the theme's colours.
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void keyboardWalksTheRail()
    {
        QFETCH(bool, light);
        RailFixture f;
        AppTheme::attach(f.window.window.get(), light ? HalvoColors::light() : HalvoColors::dark());
        const QString alpha = f.servers().addServer(f.account.id, QStringLiteral("Alpha"));
        const QString beta = f.servers().addServer(f.account.id, QStringLiteral("Beta"));
        f.signIn();
        // One field is created before the rail and one after it. Qt's default Tab order follows
        // creation, so they show where Tab enters the rail and where it leaves.
        auto* before = f.window.add(new QLineEdit);
        f.showRail(beta);
        auto* after = f.window.add(new QLineEdit);
        after->show();
        QTRY_COMPARE(f.rail->serverIcons().size(), 2);
        detail::ServerIcon* alphaTile = f.tileNamed(QStringLiteral("Alpha"));
        detail::ServerIcon* betaTile = f.tileNamed(QStringLiteral("Beta"));
        // Tiles that arrive with the list are shown a moment later, as the layout gets to them.
        QTRY_VERIFY(alphaTile->isVisible() && betaTile->isVisible());
        // The arrows follow the rail's order, whichever the list gives.
        const bool alphaFirst = f.tile(0) == alphaTile;
        before->setFocus(Qt::OtherFocusReason);

        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), betaTile);
        QVERIFY(KeyboardList::showsFocusMark(betaTile));
        // The mark on the accent fill of the chosen tile stands out from that fill.
        QTRY_VERIFY(test::markContrast(betaTile, QPoint(5, 24), QPoint(10, 24)) >= 3.0);
        QAccessibleInterface* tile = test::accessible(betaTile);
        QCOMPARE(tile->role(), QAccessible::ListItem);
        QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("Beta"));
        // Its tooltip repeats the name: a reader that speaks the name and then the description
        // would say "Beta. Beta."
        QCOMPARE(tile->text(QAccessible::Description), QString());
        QVERIFY(tile->state().selected && tile->state().focused);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after); // past the whole rail

        // Going backwards also enters at the chosen tile, not at the rail's last button, so the
        // stop is the same from both sides.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), betaTile);
        press(alphaFirst ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), alphaTile);
        QVERIFY(test::markContrast(alphaTile, QPoint(5, 24), QPoint(10, 24)) >= 3.0);
        press(Qt::Key_Return);
        // Return reports Alpha, but Beta stays the selected tile, since the selection comes from
        // outside.
        QCOMPARE(f.selected, std::optional<std::optional<QString>>(alpha));
        press(Qt::Key_Home);
        QCOMPARE(QApplication::focusWidget(), f.rail->directMessagesButton());
        press(Qt::Key_Space);
        QVERIFY(f.selected && !*f.selected);
        press(Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), f.rail->avatarButton());
        QCOMPARE(test::accessible(f.rail->avatarButton())->role(), QAccessible::PushButton);
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.rail->bell());
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.rail->addButton());
        QCOMPARE(test::accessible(f.rail->addButton())->role(), QAccessible::PushButton);
        press(Qt::Key_Return);
        DialogHost* host = DialogHost::forContext(f.rail);
        QTRY_VERIFY(host && host->topRoute());
        QVERIFY(qobject_cast<detail::AddServerDialog*>(host->topRoute()->content()));
        QCOMPARE(test::accessible(host->topRoute()->content())->role(), QAccessible::Dialog);
        QCOMPARE(test::accessible(host->topRoute()->content())->text(QAccessible::Name), QStringLiteral("Add a Server"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!host->topRoute());
        // Closing the dialog hands the focus back to the button that opened it, so the walk can go
        // on from there.
        QTRY_COMPARE(QApplication::focusWidget(), f.rail->addButton());
        press(Qt::Key_Home);
        press(Qt::Key_End);
        press(Qt::Key_Return);
        QCOMPARE(f.location(), QStringLiteral("/settings"));
        OSTRIM_VERIFY_NAMED(f.rail);
    }

    // Clicked, "Add a Server" lets go of its hover while the dialog's backdrop is over it,
    // though the pointer never moved, and lights again once the dialog has closed.
    void theAddButtonLetsGoUnderTheDialog()
    {
        RailFixture f;
        f.signIn();
        f.showRail(std::nullopt);
        detail::ServerIcon* add = f.rail->addButton();
        const QPoint middle = add->rect().center();
        QTest::mouseMove(add, middle);
        QTRY_VERIFY(add->isHovered());
        // The click is sent to the native window with mapped coordinates, so Qt itself works out
        // which widget is under the pointer. Sent to the widget directly, it would bypass the
        // tracking that decides what is hovered.
        QTest::mouseClick(add->window()->windowHandle(), Qt::LeftButton, {}, add->mapTo(add->window(), middle));
        DialogHost* host = DialogHost::forContext(f.rail);
        QTRY_VERIFY(host && host->topRoute());
        // No mouse event is sent from here on, so losing the hover and regaining it after the
        // close can come only from the dialog appearing and going.
        QTRY_VERIFY(!add->isHovered());
        QTest::keyClick(host->topRoute()->content(), Qt::Key_Escape);
        QTRY_VERIFY(!host->topRoute());
        QTRY_VERIFY(add->isHovered());
    }

    void addButtonOpensTheDialog()
    {
        RailFixture f;
        f.signIn();
        f.showRail(std::nullopt);
        QTest::mouseClick(f.rail->addButton(), Qt::LeftButton);
        DialogHost* host = DialogHost::forContext(f.rail);
        // No polling here: the dialog has to be up when the click returns.
        QVERIFY(host && host->topRoute());
        QVERIFY(qobject_cast<detail::AddServerDialog*>(host->topRoute()->content()));
    }
};

// Creates a QApplication, which widgets require. The moc output is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(ServerRailTest)
#include "tst_server_rail.moc"
