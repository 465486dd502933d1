/*
 * Drives the game room's widgets against a local backend and checks what they show, which requests
 * they send and where the keyboard focus goes. RoomFixture puts a server, a game channel and a
 * linked player into the backend before a test opens a GameRoomView on it; the tests then click,
 * press keys or inject answers, wait for the view to catch up, and read it through its accessors
 * and object names. Refreshing replaces the roster and detail widgets, so pointers to them must be
 * fetched again after one. Other tests skip the view and build a detail, a list of matches, a
 * match card or the live-tracking dialog directly.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>

#include "core/theme/halvo_colors.h"
#include "features/game_room/game_format.h"
#include "shared/widgets/line_text.h"
#include "core/a11y_check.h"
#include "core/network/log_capture.h"
#include "features/game_room/game_room_providers.h"
#include "features/game_room/presentation/cs2_match_card.h"
#include "features/game_room/presentation/game_room_view.h"
#include "features/game_room/presentation/game_pill.h"
#include "features/game_room/presentation/game_skeletons.h"
#include "features/game_room/presentation/stat_badges.h"
#include "features/game_room/presentation/gsi_setup_dialog.h"
#include "features/game_room/presentation/player_detail.h"
#include "features/game_room/presentation/recent_matches.h"
#include "features/game_room/presentation/roster_view.h"
#include "features/github/github_test_support.h"
#include "features/steam/presentation/steam_connect_screen.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/user_avatar.h"
#include "tools/devbackend/dev_game_room.h"
#include "tools/devbackend/dev_servers.h"
#include "tools/devbackend/dev_steam.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using namespace ostrim::testing;
using namespace std::chrono_literals;

namespace {

// A server with a game channel where the signed-in user (Ada) and Bo are members; Bo has
// linked Steam with statistics of his own.
struct RoomFixture : ViewFixture {
    // These members are initialised in the order they are declared, after the base that backend
    // comes from: the server needs bo, and the channel needs the server's id. Reordering them
    // would use an id before it is set.
    dev::DevBackend::Account bo = backend.createUser("bo@example.com", "bo", "battery staple", "Bo");
    dev::ServersModule& servers = backend.module<dev::ServersModule>();
    dev::GameRoomModule& room = backend.module<dev::GameRoomModule>();
    dev::SteamModule& steam = backend.module<dev::SteamModule>();
    QString serverId = servers.addServer(bo.id, QStringLiteral("Arena"));
    QString channelId = servers.addChannel(serverId, servers.addCategory(serverId, "Games"), "CS2", "game");

    RoomFixture()
    {
        // Bo creates the server, so the signed-in user has to be added as its second member. That
        // user stays without a Steam link until a test calls linkPlayer, and therefore has no row
        // in the roster.
        servers.addMember(serverId, account.id);
        linkPlayer(bo.id, "76561198000000101", {{"presence", "online"}, {"premier", 15034}, {"sources", okSources()}});
        QVERIFY(window.show());
    }

    static QJsonObject okSources() { return {{"steam", "ok"}, {"leetify", "ok"}, {"faceit", "ok"}}; }

    // Links in two steps: the Steam module ties the user to the Steam id, and the game room module
    // keeps the statistics under that id, not under the user's. Two players in one test therefore
    // need different Steam ids.
    void linkPlayer(const QString& userId, const QString& steamId, const QJsonObject& stats)
    {
        steam.link(userId, steamId, backend.store().users.value(userId).value("username").toString());
        room.setStats(steamId, stats);
    }

    // A null server means the fixture's own, while an empty but non-null one is handed on as no
    // server; hence isNull and not isEmpty. The long default interval keeps the clock's refresh
    // out of tests that count requests.
    GameRoomView* open(int width, QString server = {}, std::chrono::milliseconds refresh = 60s)
    {
        auto* view = new GameRoomView(c, server.isNull() ? serverId : server, channelId, nullptr, refresh);
        view->setFixedSize(width, 700);
        show(view);
        return view;
    }

    // Waits up to five seconds for the first load. The QTRY macros leave the function with a plain
    // return and so cannot be used where a pointer is returned; qFatal ends the whole run instead
    // of letting callers use a null body.
    static RosterBody* roster(GameRoomView* view)
    {
        if (!QTest::qWaitFor([view] { return view->rosterBody() != nullptr; }, 5000)) {
            qFatal("the roster did not load");
        }
        return view->rosterBody();
    }

    // The pane also exists while it loads, so waiting for detailView() alone is not enough: the
    // cast has to succeed, which means the answer has arrived and its content is shown.
    static PlayerDetailContent* detail(GameRoomView* view)
    {
        if (!QTest::qWaitFor([view] { return view->detailView() && qobject_cast<PlayerDetailContent*>(view->detailView()->shown()); },
                             5000)) {
            qFatal("the detail did not load");
        }
        return qobject_cast<PlayerDetailContent*>(view->detailView()->shown());
    }

    // Searches the body that is current at the time of the call, so it can be used again after a
    // refresh. Gives null for a user without a row; callers that use the result at once need a
    // player who is linked.
    PlayerRow* row(GameRoomView* view, const QString& userId)
    {
        for (PlayerRow* r : roster(view)->rows()) {
            if (r->player().userId == userId) {
                return r;
            }
        }
        return nullptr;
    }

    int requests(const QString& part) const { return int(sent("GET", part).size()); }
    // Compares the whole path. The detail's path begins with the roster's, so counting by a part
    // such as "/game-room" would mix the two.
    int requestsTo(const QString& path) const
    {
        const QList<dev::RecordedRequest> all = backend.requests();
        return int(std::count_if(all.cbegin(), all.cend(), [&](const dev::RecordedRequest& r) { return r.path == path; }));
    }
    QString rosterPath() const { return QStringLiteral("/servers/") + serverId + QStringLiteral("/game-room"); }
    QString detailPath(const QString& userId) const { return rosterPath() + QStringLiteral("/players/") + userId; }
};

QStringList texts(const QList<ostrim::detail::Chip*>& pills)
{
    QStringList out;
    for (ostrim::detail::Chip* p : pills) {
        out << p->text();
    }
    return out;
}

GameRoomPlayerDetail detailFrom(const QJsonObject& json) { return GameRoomPlayerDetail::fromJson(json); }

QJsonObject parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

} // namespace

// The game room against the local backend: its layouts, loading and refreshing, the roster,
// the player detail, the match card and the live-tracking dialog.
class GameRoomViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutAServerShowsOnlyAHint()
    {
        RoomFixture f;
        // Empty but not null, so open() passes it through instead of the fixture's server id.
        GameRoomView* view = f.open(900, QStringLiteral(""));
        QCoreApplication::processEvents();
        QVERIFY(view->findChild<QWidget*>("noServerText")->isVisible());
        QVERIFY(!view->rosterArea());
        view->_refresh();
        QTest::qWait(50); // a while in which nothing may be sent
        QCOMPARE(f.requests("/game-room"), 0);
    }

    // An id that cannot stand in a path fails the holder; nothing is sent.
    void refusedIdsEndInTheErrorView()
    {
        RoomFixture f;
        // As a path segment ".." means the parent, so an address built with it would lead
        // somewhere else.
        GameRoomView* view = f.open(900, QStringLiteral(".."));
        QTRY_VERIFY(view->findChild<ApiErrorView*>());
        QCOMPARE(f.requests("/servers/"), 0);
    }

    void laysOutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // Both sides of the limit: 1100 is the first width that shows roster and detail next to
        // each other.
        QTest::newRow("1099: the detail alone") << 1099 << false;
        QTest::newRow("1100: side by side") << 1100 << true;
    }
    void laysOutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        RoomFixture f;
        GameRoomView* view = f.open(width);
        f.row(view, f.bo.id)->click();
        PlayerDetailContent* detail = RoomFixture::detail(view);
        QCoreApplication::processEvents();
        QCOMPARE(view->isWide(), wide);
        QCOMPARE(view->rosterArea()->isVisible(), wide);
        // A detail that stands alone needs a way back; in the wide layout the button is absent,
        // not merely hidden. The row in turn is marked as selected just when both are in view.
        QCOMPARE(detail->backButton() != nullptr, !wide);
        QCOMPARE(f.row(view, f.bo.id)->isSelected(), wide);
        if (wide) {
            QCOMPARE(view->findChild<QWidget*>("detailPane")->width(), GameRoomView::detailWidth);
            // Row, detail pane and one pixel more must fit the width: a row that asked for more
            // would push the pane out of the window.
            QVERIFY(f.row(view, f.bo.id)->width() + GameRoomView::detailWidth + 1 <= width);
        } else {
            // Back to the roster; the selection goes and so does the detail.
            QTest::mouseClick(detail->backButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(view->rosterArea()->isVisible());
            QVERIFY(!view->detailView());
        }
    }

    // Switching layouts keeps the selection and the loaded detail (no new request).
    void switchingLayoutsKeepsTheDetail()
    {
        RoomFixture f;
        GameRoomView* view = f.open(1200);
        f.row(view, f.bo.id)->click();
        RoomFixture::detail(view);
        // Counted once the detail has loaded, as the base for the comparison at the end. Going
        // from 1200 to 900 crosses the limit of 1100, where the detail gains a back button; it
        // must do so from the data already held.
        const int requests = f.requestsTo(f.detailPath(f.bo.id));
        view->setFixedSize(900, 700);
        QCoreApplication::processEvents();
        QVERIFY(!view->isWide());
        QCOMPARE(view->selectedUserId(), f.bo.id);
        QVERIFY(RoomFixture::detail(view)->backButton());
        QTest::qWait(50); // a while in which nothing may be sent
        QCOMPARE(f.requestsTo(f.detailPath(f.bo.id)), requests);
    }

    // Every tick asks for both again; what is shown stays until the answers are in.
    void refreshesKeepWhatIsShown()
    {
        RoomFixture f;
        GameRoomView* view = f.open(1200, {}, 250ms);
        f.row(view, f.bo.id)->click();
        RoomFixture::detail(view);
        // The clock may tick at any point from here on, so the counts are compared with "more
        // than"; an exact number would depend on timing.
        const int rosters = f.requestsTo(f.rosterPath());
        const int details = f.requestsTo(f.detailPath(f.bo.id));
        f.backend.inject({"GET", "/game-room", 2, 0, {}, {}, 300});
        QTRY_VERIFY(f.requestsTo(f.rosterPath()) > rosters && f.requestsTo(f.detailPath(f.bo.id)) > details);
        QVERIFY(view->rosterBody());
        QVERIFY(qobject_cast<PlayerDetailContent*>(view->detailView()->shown()));
        // The skeletons belong to a load with nothing to show yet. One turning up here would mean
        // that a refresh cleared the content first.
        QVERIFY(view->findChildren<RosterSkeleton*>().isEmpty());
        QVERIFY(view->findChildren<DetailSkeleton*>().isEmpty());
        // Looks again once the answers are in, as the widgets are rebuilt at that point.
        f.waitForAnswers("GET", "/game-room");
        QVERIFY(view->rosterBody());
        QVERIFY(view->findChildren<DetailSkeleton*>().isEmpty());
    }

    void detailRefreshesOnlyItself()
    {
        RoomFixture f;
        GameRoomView* view = f.open(1200);
        f.row(view, f.bo.id)->click();
        PlayerDetailContent* detail = RoomFixture::detail(view);
        // An answer or request still under way would blur the counts, so both are taken when
        // things are quiet. The press must then add exactly one request for the detail and none
        // for the roster.
        f.waitForAnswers("GET", "/game-room");
        const int rosters = f.requestsTo(f.rosterPath());
        const int details = f.requestsTo(f.detailPath(f.bo.id));
        QTest::mouseClick(detail->findChild<QAbstractButton*>("refreshDetail"), Qt::LeftButton);
        QTRY_COMPARE(f.requestsTo(f.detailPath(f.bo.id)), details + 1);
        QTest::qWait(50); // a while in which the roster is not asked for
        QCOMPARE(f.requestsTo(f.rosterPath()), rosters);
    }

    void failuresAndRetries()
    {
        RoomFixture f;
        // Injected before the view opens, so the first load meets the 403. The answer's own text
        // is not shown: for a refusal the view has a fixed sentence.
        f.backend.inject({"GET", "/game-room", 1, 403, R"({"error":"Members only"})"});
        GameRoomView* view = f.open(900);
        QTRY_VERIFY(view->findChild<ApiErrorView*>());
        auto* error = view->findChild<ApiErrorView*>();
        QCOMPARE(error->message(), QStringLiteral("You don't have permission to do that here."));
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        // The injected failure was for one request, so the retry reaches the real room. It has two
        // members but one row, as only Bo has linked Steam.
        RosterBody* body = RoomFixture::roster(view);
        QCOMPARE(body->rows().size(), 1);
        // A failed refresh replaces the roster with the error, until a refresh succeeds.
        f.backend.inject({"GET", "/game-room", 1, 500, "{}"});
        view->_refresh();
        QTRY_VERIFY(!view->rosterBody() && view->findChild<ApiErrorView*>());
        view->_refresh();
        RoomFixture::roster(view);
    }

    // The roster and the detail are built anew at every refresh (pressed or by the clock):
    // the keyboard stays on the control it was on, or, after a retry, goes to the first
    // control of what replaced the error.
    void refreshesKeepTheKeyboardFocus_data()
    {
        // Names a control by its object name, except "row" and "retry", which the test looks up by
        // type.
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("press");
        QTest::newRow("the roster's refresh, pressed") << "refreshButton" << true;
        QTest::newRow("the detail's refresh, pressed") << "refreshDetail" << true;
        QTest::newRow("a player's row, the clock's refresh") << "row" << false;
        QTest::newRow("Try again, then the roster") << "retry" << true;
    }
    void refreshesKeepTheKeyboardFocus()
    {
        QFETCH(QString, control);
        QFETCH(bool, press);
        RoomFixture f;
        // Cy provides a row that is not the selected one: Bo's detail is open, and the focus has
        // to stay on a row that has nothing to do with it.
        const auto cy = f.backend.createUser("cy@example.com", "cy", "battery staple", "Cy");
        f.servers.addMember(f.serverId, cy.id);
        f.linkPlayer(cy.id, "76561198000000102", {{"presence", "online"}, {"premier", 9000}, {"sources", RoomFixture::okSources()}});
        if (control == QLatin1String("retry")) {
            f.backend.inject({"GET", "/game-room", 1, 500, "{}"});
        }
        GameRoomView* view = f.open(1200);
        QWidget* focused = nullptr;
        if (control == QLatin1String("retry")) {
            QTRY_VERIFY(view->findChild<ApiErrorView*>());
            focused = view->findChild<ApiErrorView*>()->retryButton();
        } else {
            f.row(view, f.bo.id)->click();
            RoomFixture::detail(view);
            // Waits for answers under way, since a late one would rebuild the widgets and take the
            // chosen control with it.
            f.waitForAnswers("GET", "/game-room");
            focused = control == QLatin1String("row") ? static_cast<QWidget*>(f.row(view, cy.id))
                                                       : view->findChild<QWidget*>(control);
        }
        QVERIFY(focused);
        QVERIFY(test::tabTo(focused, 40));
        // A QPointer turns null when its widget is destroyed. Waiting for that proves that the
        // content was really replaced; otherwise the old control could keep the focus and the test
        // would pass without a refresh.
        QPointer<QWidget> before = focused;
        if (press) {
            QTest::keyClick(focused, Qt::Key_Space);
        } else {
            view->_refresh();
        }
        QTRY_VERIFY(!before);
        f.waitForAnswers("GET", "/game-room");
        QTRY_VERIFY(view->rosterBody());
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        // After a retry the old control has no counterpart, so any control of the new roster will
        // do. A row must belong to the same player as before, and the other controls are known
        // again by their object name.
        if (control == QLatin1String("retry")) {
            QVERIFY(view->rosterBody()->isAncestorOf(now));
        } else if (control == QLatin1String("row")) {
            QCOMPARE(now, static_cast<QWidget*>(f.row(view, cy.id)));
        } else {
            QCOMPARE(now->objectName(), control);
        }
        QVERIFY(test::showsFocusRing(now));
    }

    // Narrow, the detail takes the roster's place: the keyboard goes from the row pressed into
    // the detail (its first control, once loaded), and from the detail's back button to the row.
    void theNarrowLayoutHandsTheKeyboardOver()
    {
        RoomFixture f;
        GameRoomView* view = f.open(900);
        PlayerRow* row = f.row(view, f.bo.id);
        QVERIFY(test::tabTo(row, 40));
        QTest::keyClick(row, Qt::Key_Return);
        PlayerDetailContent* detail = RoomFixture::detail(view);
        QVERIFY(!view->rosterArea()->isVisible());
        // The focus can move there only once the loaded detail exists, which is why this check
        // waits. The row that was pressed is hidden with the roster area and could not keep it.
        QTRY_COMPARE(QApplication::focusWidget(), detail->backButton());
        QVERIFY(test::showsFocusRing(detail->backButton()));

        QTest::keyClick(detail->backButton(), Qt::Key_Space);
        QTRY_VERIFY(!view->detailView());
        // The row is looked up by user id, so it does not matter whether the roster was rebuilt
        // while the detail was open.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.row(view, f.bo.id)));
        QVERIFY(test::showsFocusRing(f.row(view, f.bo.id)));
    }

    void emptyAnswerShowsTheEmptyRoom()
    {
        RoomFixture f;
        // A 200 with no body counts as an answer without players and not as a failure. The header
        // says 0 of 0 although the server has two members, because the numbers come from the
        // answer.
        f.backend.inject({"GET", "/game-room", 1, 200, ""});
        GameRoomView* view = f.open(900);
        RosterBody* body = RoomFixture::roster(view);
        QVERIFY(body->rows().isEmpty());
        QVERIFY(body->findChild<QWidget*>("emptyRoster"));
        QCOMPARE(body->findChild<ostrim::detail::LineText*>("linkCounts")->text(), QStringLiteral("0 of 0 members linked"));
    }

    void headerSaysWhatIsMissing_data()
    {
        QTest::addColumn<bool>("meLinked");
        QTest::addColumn<bool>("steamKey");
        QTest::addColumn<bool>("faceitKey");
        QTest::addColumn<QStringList>("pills");
        QTest::newRow("all there") << true << true << true << QStringList();
        // A missing link adds no pill: it brings a second line and a button to the header, while
        // missing keys show as pills.
        QTest::newRow("not linked") << false << true << true << QStringList();
        QTest::newRow("no keys")
            << false << false << false
            << QStringList{"NO STEAM API KEY ON THIS SERVER", "FACEIT NOT CONFIGURED ON THIS SERVER"};
        QTest::newRow("no FACEIT") << true << true << false << QStringList{"FACEIT NOT CONFIGURED ON THIS SERVER"};
    }
    void headerSaysWhatIsMissing()
    {
        QFETCH(bool, meLinked);
        QFETCH(bool, steamKey);
        QFETCH(bool, faceitKey);
        QFETCH(QStringList, pills);
        RoomFixture f;
        if (meLinked) {
            f.linkPlayer(f.account.id, "76561198000000102", {{"sources", RoomFixture::okSources()}});
        }
        // The argument between the two keys is false in every row, and no expected pill speaks of
        // it.
        f.room.setSources(f.serverId, steamKey, false, faceitKey);
        GameRoomHeader* header = RoomFixture::roster(f.open(900))->header();
        QCOMPARE(header->findChild<ostrim::detail::LineText*>("linkCounts")->text(),
                 QStringLiteral("%1 of 2 members linked").arg(meLinked ? 2 : 1));
        // The second line exists only when it has something to say: one missing link or key is
        // enough.
        QCOMPARE(header->secondLine() != nullptr, !meLinked || !steamKey || !faceitKey);
        QCOMPARE(header->findChild<QAbstractButton*>("linkSteamButton") != nullptr, !meLinked);
        QCOMPARE(texts(header->findChildren<ostrim::detail::Chip*>()), pills);
    }

    // The header's buttons open the two dialogs.
    void headerOpensTheDialogs()
    {
        RoomFixture f;
        GameRoomHeader* header = RoomFixture::roster(f.open(900))->header();
        // The signed-in user has no link in this fixture, which is what makes the button exist.
        header->findChild<QAbstractButton*>("linkSteamButton")->click();
        QTRY_VERIFY(f.topDialog() && f.topDialog()->content()->findChild<SteamConnectScreen*>());
        f.topDialog()->close();
        // The first dialog must be gone before the next press, or topDialog() could still give the
        // old one.
        QTRY_VERIFY(!f.topDialog());
        header->findChild<QAbstractButton*>("liveTrackingButton")->click();
        QTRY_VERIFY(f.topDialog() && f.topDialog()->content()->findChild<GsiSetupDialog*>());
    }

    // Who plays what comes from the activity map as well as from the roster's status.
    void rowsFollowGameActivity()
    {
        RoomFixture f;
        f.linkPlayer(f.account.id, "76561198000000102", {{"presence", "in_game"}, {"sources", RoomFixture::okSources()}});
        const QString carl = f.backend.createUser("carl@example.com", "carl", "battery staple", "Carl").id;
        f.servers.addMember(f.serverId, carl);
        f.linkPlayer(carl, "76561198000000103", {{"private", true}});
        GameRoomView* view = f.open(900);
        // Waits until the server's topic is joined, so the activity set below finds the view
        // listening.
        QTRY_VERIFY(f.backend.joinedTopics().contains(QStringLiteral("server:") + f.serverId));
        PlayerRow* bo = f.row(view, f.bo.id);
        QVERIFY(!bo->pill());
        QCOMPARE(bo->avatar()->statusColor(), HalvoColors::dark().statusOnline);
        f.room.setActivity(f.bo.id, QStringLiteral("Counter-Strike 2"));
        // The row is looked up on each try because the change may replace it; the pointer taken
        // above is only good until then.
        QTRY_VERIFY(f.row(view, f.bo.id)->pill());
        QCOMPARE(f.row(view, f.bo.id)->pill()->text(), QStringLiteral("IN CS2"));
        f.room.setActivity(f.bo.id, QString());
        QTRY_VERIFY(!f.row(view, f.bo.id)->pill());
        // This pill comes from the roster's in_game status, so clearing Bo's activity leaves it
        // alone. Carl's profile is private and gives no status to show, so his avatar has no dot
        // at all.
        QVERIFY(f.row(view, f.account.id)->pill());
        QCOMPARE(f.row(view, f.account.id)->pill()->text(), QStringLiteral("IN GAME"));
        QVERIFY(!f.row(view, carl)->avatar()->statusDotRect());
    }

    void rowBadgesWithoutStatistics()
    {
        RoomFixture f;
        PlayerRow* row = f.row(f.open(900), f.bo.id);
        auto* faceit = row->findChild<FaceitLevelBadge*>();
        // The level uses the short dash and has no colour, the numbers use the long one. Bo's
        // statistics hold Premier but nothing from FACEIT or Leetify, so those badges keep their
        // place with a dash.
        QCOMPARE(faceit->levelText(), QStringLiteral("–"));
        QCOMPARE(faceit->levelColor(), std::nullopt);
        QCOMPARE(faceit->eloColumn()->value(), QStringLiteral("—"));
        QCOMPARE(faceit->eloColumn()->caption(), QStringLiteral("FACEIT ELO"));
        QCOMPARE(row->findChild<PremierBadge*>()->value(), QStringLiteral("15,034"));
        QCOMPARE(row->findChild<LeetifyRatingBadge*>()->value(), QStringLiteral("—"));
        QStringList headlines;
        for (StatValue* v : row->findChildren<StatValue*>()) {
            // findChildren searches at all depths, so the headline numbers are picked by their
            // captions.
            if (v->caption() == u"K/D" || v->caption() == u"HS" || v->caption() == u"WIN") {
                headlines << v->value();
            }
        }
        QCOMPARE(headlines, (QStringList{"—", "—", "—"}));
    }

    // Ranks and numbers of every width (no Premier rating, a rating of five digits, a
    // FACEIT level read through Leetify) stand in columns from row to row.
    void rosterNumbersStandInColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1200;
        QTest::newRow("narrow") << 700;
    }
    void rosterNumbersStandInColumns()
    {
        QFETCH(int, width);
        RoomFixture f;
        const auto cy = f.backend.createUser("cy@example.com", "cy", "battery staple", "Cy");
        f.servers.addMember(f.serverId, cy.id);
        f.linkPlayer(cy.id, "76561198000000102",
                     {{"presence", "offline"}, {"faceit", QJsonObject{{"level", 10}, {"elo", 2890}, {"via", "leetify"}}},
                      {"leetify_rating", -0.85}, {"sources", RoomFixture::okSources()}});
        f.linkPlayer(f.account.id, "76561198000000103", {{"presence", "online"}, {"premier", 4999}, {"sources", RoomFixture::okSources()}});
        GameRoomView* view = f.open(width);
        QTRY_COMPARE(RoomFixture::roster(view)->rows().size(), 3);
        test::settleLayouts();
        const QList<PlayerRow*> rows = RoomFixture::roster(view)->rows();
        // Collects the left edge of the nth item over all rows, in each row's own coordinates; a
        // set drops duplicates, so one entry means one column. The number of items is taken from
        // the first row, and the others must have as many.
        for (qsizetype n = 0; n < rows.first()->numberItems().size(); ++n) {
            QSet<int> lefts;
            for (PlayerRow* row : rows) {
                QWidget* item = row->numberItems().at(n);
                lefts.insert(item->mapTo(row, QPoint(0, 0)).x());
            }
            QVERIFY2(lefts.size() == 1, qPrintable(QStringLiteral("column %1").arg(n)));
        }
        test::grabInBothThemes(f.window.window.get(), QStringLiteral("roster-columns-") + QString::number(width));
    }

    // Which reason each empty block gives.
    void detailSaysWhyBlocksAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("reason"); // null: no reason; "absent": no such section
        const QByteArray privateLeetify = R"({"player":{"sources":{"leetify":"private","faceit":"ok","steam":"ok"}}})";
        QTest::newRow("private Leetify") << privateLeetify << "Skills · Leetify" << "Steam profile is private.";
        // FACEIT as a source is ok here, but its stats section is not: the section's status
        // decides what is said about the maps.
        QTest::newRow("FACEIT stats did not answer")
            << QByteArray(R"({"player":{"sources":{"faceit":"ok"}},"faceit":{"sections":{"stats":"unavailable"}}})")
            << "Maps · FACEIT" << "FACEIT didn't answer — try Refresh.";
        // The empty lifetime object is enough for the statistics to count as answered, so the
        // reason speaks of missing maps and not of FACEIT failing.
        QTest::newRow("no maps yet") << QByteArray(R"({"player":{"sources":{"faceit":"ok"}},"faceit":{"lifetime":{}}})")
                                     << "Maps · FACEIT" << "No map data yet.";
        QTest::newRow("Steam without a key") << QByteArray(R"({"player":{"sources":{"steam":"no_key"}}})") << "Steam lifetime"
                                             << "Steam is not configured on this server.";
        QTest::newRow("Steam ok without counters") << QByteArray(R"({"player":{"sources":{"steam":"ok"}}})") << "Steam lifetime"
                                                   << "absent";
        QTest::newRow("no matches anywhere")
            << QByteArray(R"({"player":{"sources":{"steam":"ok","leetify":"ok","faceit":"ok"}},"faceit":{"sections":{"matches":"ok"}}})")
            << "Recent matches" << "No recent matches yet.";
        // Here "faceit" is an object without "sections" or matches, which reads as unavailable;
        // the row above states "ok" and so may say that there are none.
        QTest::newRow("FACEIT matches did not answer")
            << QByteArray(R"({"player":{"sources":{"leetify":"ok","faceit":"ok"}},"faceit":{}})") << "Recent matches"
            << "FACEIT didn't answer — try Refresh.";
    }
    void detailSaysWhyBlocksAreEmpty()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, section);
        QFETCH(QString, reason);
        RoomFixture f;
        auto* content = f.show(new PlayerDetailContent(f.c, detailFrom(QJsonDocument::fromJson(answer).object()), {}, {}));
        Section* s = content->section(section);
        if (reason == u"absent") {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        QCOMPARE(s->reason(), reason.isNull() ? std::nullopt : std::optional<QString>(reason));
        // A block that gives a reason has no content next to it.
        QVERIFY(!s->child());
    }

    void detailPicksItsNumbers()
    {
        RoomFixture f;
        // Several values appear twice with different numbers, so the test can tell which source
        // won: Premier 15000 against 9000, level 8 against 4.
        const GameRoomPlayerDetail d = detailFrom(parse(R"({
            "player": {"premier": 15000, "sources": {"faceit": "ok"}, "faceit": {"level": 4, "elo": 1200, "via": "leetify"},
                       "headline": {"winrate_pct": 44.9, "winrate_source": "faceit"}},
            "leetify": {"premier": 9000, "total_matches": 300, "wingman": 11,
                        "competitive": [{"map_name": "de_nuke", "rank": 12}, {"map_name": "de_dust2"}]},
            "faceit": {"level": 8, "lifetime": {"current_streak": 3, "longest_streak": 11, "recent_results": [true, false]},
                       "maps": [{"map":"de_a"},{"map":"de_b"},{"map":"de_c"},{"map":"de_d"},{"map":"de_e"},
                                {"map":"de_f"},{"map":"de_g"},{"map":"de_h"},{"map":"de_i"},{"map":"de_j"}]}})"));
        auto* content = f.show(new PlayerDetailContent(f.c, d, {}, {}));
        // Premier from the roster entry, the level from the FACEIT profile and its Elo from the badge.
        auto* strip = content->findChild<QWidget*>("rankStrip");
        QCOMPARE(strip->findChild<PremierBadge*>()->value(), QStringLiteral("15,000"));
        QCOMPARE(strip->findChild<FaceitLevelBadge*>()->levelText(), QStringLiteral("8"));
        QCOMPARE(strip->findChild<FaceitLevelBadge*>()->eloColumn()->value(), QStringLiteral("1200"));
        QCOMPARE(strip->findChild<FaceitLevelBadge*>()->eloColumn()->caption(), QStringLiteral("FACEIT ELO"));
        QCOMPARE(strip->findChild<StatValue*>("wingman")->value(), QStringLiteral("11"));
        // de_dust2 has no rank and gets no pill; de_nuke is shown as "NUKE 12".
        QCOMPARE(texts(strip->findChild<QWidget*>("competitiveRanks")->findChildren<ostrim::detail::Chip*>()),
                 QStringList{"NUKE 12"});
        QMap<QString, StatTile*> tiles;
        for (StatTile* t : content->section("Overview")->findChildren<StatTile*>()) {
            tiles.insert(t->label(), t);
        }
        // The FACEIT lifetime has no "matches", so the count falls back to Leetify's 300, and the
        // source line says so. Subscripting the map with a label that is not there would insert a
        // null pointer, so the labels must match.
        QCOMPARE(tiles["Matches"]->value(), QStringLiteral("300"));
        QCOMPARE(tiles["Matches"]->sourceLine(), QStringLiteral("LEETIFY"));
        QCOMPARE(tiles["Streak"]->value(), QStringLiteral("3 / 11"));
        QCOMPARE(tiles["Streak"]->sourceLine(), QStringLiteral("FACEIT · NOW / BEST"));
        // 44.9 is just under 45, where winrateColor turns to the danger colour.
        QCOMPARE(tiles["Win rate"]->valueTint(), Tint::of(&HalvoColors::danger));
        QCOMPARE(tiles["ADR"]->sourceLine(), QString());
        QCOMPARE(content->findChild<QWidget*>("resultDots")->findChildren<QWidget*>().size(), 2);
        // Ten maps, eight rows (a header row and a divider above them).
        auto* grid = static_cast<QGridLayout*>(content->findChild<QWidget*>("mapsTable")->layout());
        QCOMPARE(grid->rowCount(), 10);
    }

    void matchCountFallsBack()
    {
        // The count comes from the first source that has a number, in the order FACEIT lifetime,
        // Leetify, Steam; a lifetime without "matches" is passed over. Value and source are joined
        // into one text so that a single comparison covers both.
        const auto count = [](const char* text) {
            const GameRoomPlayerDetail d = detailFrom(parse(text));
            const game::SourcedCount c = game::matchCount(d.steam, d.leetify, d.faceit);
            return game::fmt(c.value) + QLatin1Char(' ') + c.source;
        };
        QCOMPARE(count(R"({"faceit":{"lifetime":{"matches":5}},"leetify":{"total_matches":6}})"), QStringLiteral("5 faceit"));
        QCOMPARE(count(R"({"faceit":{"lifetime":{}},"leetify":{"total_matches":6},"steam":{"matches_played":7}})"),
                 QStringLiteral("6 leetify"));
        QCOMPARE(count(R"({"steam":{"matches_played":7}})"), QStringLiteral("7 steam"));
        QCOMPARE(count("{}"), QStringLiteral("— none"));
    }

    void recentMatchesFromFaceitThenLeetify()
    {
        RoomFixture f;
        const GameRoomPlayerDetail faceit = detailFrom(parse(R"({"faceit":{"matches":[
            {"kd":0.8,"result":"win","score":"13 / 4","game_mode":"5v5"},{"result":"loss"},{"kd":1.3}]}})"));
        Section* fromFaceit = f.show(makeRecentMatches(f.c, faceit.player.sources, faceit.leetify, faceit.faceit));
        QCOMPARE(fromFaceit->title(), QStringLiteral("Recent matches · FACEIT"));
        QCOMPARE(texts(fromFaceit->findChildren<ostrim::detail::Chip*>("sectionPill")), QStringList{"3 MATCHES"});
        // The pill counts all three matches, the caption only the two that have a K/D.
        QCOMPARE(fromFaceit->findChild<ostrim::detail::LineText*>("trendCaption")->text(), QStringLiteral("K/D over the last 2"));
        auto* line = fromFaceit->findChild<Sparkline*>();
        // The answer lists 0.8 before 1.3 and the line runs the other way round, so the first
        // match listed ends at the right. The baseline is 1 for K/D and 0 for the signed Leetify
        // rating.
        QCOMPARE(line->values(), (QList<double>{1.3, 0.8}));
        QCOMPARE(line->baseline(), 1.0);
        const QList<FaceitMatchRow*> rows = fromFaceit->findChildren<FaceitMatchRow*>();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->scoreText(), QStringLiteral("13 / 4"));
        QCOMPARE(rows[0]->resultTint(), Tint::of(&HalvoColors::success));
        QCOMPARE(rows[1]->scoreText(), QStringLiteral("—"));
        QVERIFY(!rows[0]->openButton());
        QCOMPARE(texts(rows[0]->findChildren<ostrim::detail::Chip*>()), QStringList{"5V5"});
        QVERIFY(rows[1]->findChildren<ostrim::detail::Chip*>().isEmpty());
        // The times line up, whether a row has a mode or not.
        QSet<int> times;
        for (FaceitMatchRow* row : rows) {
            auto* when = row->findChild<ostrim::detail::LineText*>("matchWhen");
            times.insert(when->mapTo(row, QPoint(0, 0)).x());
        }
        QCOMPARE(times.size(), 1);

        // An empty FACEIT list counts as no matches, so Leetify takes over. A score with one side
        // missing is shown as a dash, not as half a score.
        const GameRoomPlayerDetail leetify = detailFrom(parse(R"({"faceit":{"matches":[]},"leetify":{"recent_matches":[
            {"leetify_rating":-0.021,"score":[13]},{"leetify_rating":0.0523,"score":[13,7],"outcome":"loss"}]}})"));
        Section* fromLeetify = f.show(makeRecentMatches(f.c, leetify.player.sources, leetify.leetify, leetify.faceit));
        QCOMPARE(fromLeetify->title(), QStringLiteral("Recent matches · Leetify"));
        QCOMPARE(fromLeetify->findChild<Sparkline*>()->baseline(), 0.0);
        QCOMPARE(fromLeetify->findChild<Sparkline*>()->values(), (QList<double>{0.0523, -0.021}));
        const QList<LeetifyMatchRow*> lrows = fromLeetify->findChildren<LeetifyMatchRow*>();
        QCOMPARE(lrows[0]->scoreText(), QStringLiteral("—"));
        QCOMPARE(lrows[1]->scoreText(), QStringLiteral("13 : 7"));
        QCOMPARE(lrows[1]->resultTint(), Tint::of(&HalvoColors::danger));
        // Ratings of single matches arrive as fractions and are shown times 100 with a sign and
        // two decimals: 0.0523 gives +5.23.
        QCOMPARE(game::leetifyMatchRating(-0.021), QStringLiteral("-2.10"));
        QCOMPARE(game::leetifyMatchRating(0.0523), QStringLiteral("+5.23"));

        const GameRoomPlayerDetail one = detailFrom(parse(R"({"faceit":{"matches":[{"kd":1.0}]}})"));
        Section* single = f.show(makeRecentMatches(f.c, one.player.sources, one.leetify, one.faceit));
        QCOMPARE(texts(single->findChildren<ostrim::detail::Chip*>("sectionPill")), QStringList{"1 MATCHES"});
        QVERIFY(!single->findChild<Sparkline*>());
    }

    // A value that reads as "NaN" or "Infinity" is no point of the line: those matches count
    // as having none, for the caption too.
    void theTrendLeavesOutWhatNoLineRunsThrough()
    {
        RoomFixture f;
        const GameRoomPlayerDetail faceit = detailFrom(parse(R"({"faceit":{"matches":[
            {"kd":0.9},{"kd":"NaN"},{"kd":"Infinity"},{"kd":1.2},{"kd":"-Infinity"}]}})"));
        Section* fromFaceit = f.show(makeRecentMatches(f.c, faceit.player.sources, faceit.leetify, faceit.faceit));
        // The strings are read as doubles, so "NaN" and "Infinity" become values that are present
        // but not finite. Left in, they would spoil the range that the points are scaled by. What
        // remains of five matches is 0.9 and 1.2, in reverse order.
        QCOMPARE(fromFaceit->findChild<Sparkline*>()->values(), (QList<double>{1.2, 0.9}));
        QCOMPARE(fromFaceit->findChild<ostrim::detail::LineText*>("trendCaption")->text(), QStringLiteral("K/D over the last 2"));
        const GameRoomPlayerDetail leetify = detailFrom(parse(R"({"leetify":{"recent_matches":[
            {"leetify_rating":"NaN"},{"leetify_rating":0.05}]}})"));
        Section* fromLeetify = f.show(makeRecentMatches(f.c, leetify.player.sources, leetify.leetify, leetify.faceit));
        QVERIFY(!fromLeetify->findChild<Sparkline*>());
        // With one finite value left there is no line, yet both matches keep their rows.
        QCOMPARE(fromLeetify->findChildren<LeetifyMatchRow*>().size(), 2);
    }

    // Links from the statistics services open only when they are http or https.
    void linksOpenOnlyOnTheWeb()
    {
        RoomFixture f;
        GameRoomPlayerDetail d;
        d.player.profileUrl = QStringLiteral("https://steamcommunity.com/profiles/1");
        d.player.leetifyUrl = QStringLiteral("javascript:alert(1)");
        d.player.faceitUrl = QStringLiteral("file:///etc/passwd");
        d.player.csrepUrl = QStringLiteral("http://csrep.gg/player/1");
        FaceitMatch safe;
        safe.faceitUrl = QStringLiteral("https://www.faceit.com/en/cs2/room/1");
        FaceitMatch unsafe;
        unsafe.faceitUrl = QStringLiteral("data:text/html,hi");
        d.faceit = FaceitProfile{};
        d.faceit->matches = {safe, unsafe};
        auto* content = f.show(new PlayerDetailContent(f.c, d, {}, {}));
        // Presses each link, including those with other schemes. Whether a button exists for them
        // is not checked here; what counts is what reaches the launcher.
        for (QAbstractButton* link : content->findChildren<QAbstractButton*>("linkOut")) {
            link->click();
        }
        for (QAbstractButton* open : content->findChildren<QAbstractButton*>("openOnFaceit")) {
            open->click();
        }
        // The whole list is compared, so a refused address that got through would show as an extra
        // entry. The order follows the presses: the player's links, then the matches.
        QCOMPARE(f.launcher->opened, (QList<QUrl>{QUrl("https://steamcommunity.com/profiles/1"), QUrl("http://csrep.gg/player/1"),
                                                  QUrl("https://www.faceit.com/en/cs2/room/1")}));
    }

    void matchCardFollowsItsMessage()
    {
        RoomFixture f;
        QVERIFY(Cs2MatchCard::canRender(QJsonObject{{"kind", "cs2_match"}}));
        QVERIFY(!Cs2MatchCard::canRender(QJsonObject{{"kind", "event"}}));
        auto* card = f.show(new Cs2MatchCard(f.c, messageWith("m1", parse(R"({"kind":"cs2_match","round":4})"))));
        QCOMPARE(card->findChild<ostrim::detail::LineText*>("matchBadge")->text(), QStringLiteral("LIVE"));
        QCOMPARE(card->findChild<ostrim::detail::LineText*>("matchRound")->text(), QStringLiteral("Round 5"));
        QVERIFY(card->width() <= Cs2MatchCard::maxWidth);
        // Gives the same card a new state of its message. Once the match is over the round label
        // is gone from the widget tree, not just hidden, and the star marks the player's own side.
        card->setMessage(messageWith("m1", parse(R"({"kind":"cs2_match","status":"over","result":"loss","team":"T"})")));
        QCOMPARE(card->findChild<ostrim::detail::LineText*>("matchBadge")->text(), QStringLiteral("LOSS"));
        QVERIFY(!card->findChild<ostrim::detail::LineText*>("matchRound"));
        QCOMPARE(card->findChild<ostrim::detail::LineText*>("teamLabelT")->text(), QStringLiteral("T ★"));
        QCOMPARE(card->findChild<ostrim::detail::LineText*>("teamLabelCT")->text(), QStringLiteral("CT"));
    }

    // The config is shown and copied on request, and never written to the log.
    void liveTrackingShowsAndCopiesTheConfig()
    {
        RoomFixture f;
        f.linkPlayer(f.account.id, "76561198000000102", {});
        // Starts before the dialog opens, so that the setup request and its answer fall within the
        // captured lines.
        LogCapture log(QString{});
        openDialog(f.window.window.get(), makeGsiSetupDialog(f.c, f.channelId));
        auto* dialog = f.topDialog()->content()->findChild<GsiSetupDialog*>();
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->filename(), QStringLiteral("gamestate_integration_ostrim.cfg"));
        const QString token = f.room.trackingToken(f.account.id, f.channelId);
        // contains() is true for an empty string, so without this check the next comparison could
        // pass on a missing token.
        QVERIFY(!token.isEmpty());
        const QString config = dialog->findChild<QPlainTextEdit*>("configText")->toPlainText();
        QVERIFY(config.contains(token));
        OSTRIM_VERIFY_NAMED(dialog);
        auto* copy = dialog->findChild<ostrim::detail::KitButton*>("copyConfigButton");
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), config);
        QCOMPARE(copy->label(), QStringLiteral("Copied"));
        // Runs the setup a second time: the label must still say "Copied", as the new answer does
        // not undo the copy.
        syncWait(dialog->_setup());
        QCOMPARE(copy->label(), QStringLiteral("Copied"));
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(token), qPrintable(line));
        }
    }

    void liveTrackingWithoutAConfig()
    {
        RoomFixture f;
        // A known text on the clipboard shows whether the button wrote to it: without a config the
        // press must change neither the clipboard nor the label.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        f.backend.inject({"POST", "/steam/gsi/setup", 1, 200, R"({"filename":"x.cfg"})"});
        openDialog(f.window.window.get(), makeGsiSetupDialog(f.c, f.channelId));
        auto* dialog = f.topDialog()->content()->findChild<GsiSetupDialog*>();
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->findChild<QPlainTextEdit*>("configText")->toPlainText(), QString());
        auto* copy = dialog->findChild<ostrim::detail::KitButton*>("copyConfigButton");
        copy->click();
        QCOMPARE(copy->label(), QStringLiteral("Copy config"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void liveTrackingFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("linkFirst");
        QTest::addColumn<QString>("text");
        QTest::newRow("not linked") << 409 << QByteArray(R"({"error":"Link your Steam account first."})") << true
                                    << "Link your Steam account first.";
        // Carries the same text as the 409, which shows that the status decides what is said and
        // whether linking Steam is offered.
        QTest::newRow("forbidden, whatever it says")
            << 403 << QByteArray(R"({"error":"Link your Steam account first."})") << false
            << "You don't have permission to do that here.";
        QTest::newRow("no text") << 500 << QByteArray("{}") << false << "Could not set up live tracking. Please try again.";
    }
    void liveTrackingFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, linkFirst);
        QFETCH(QString, text);
        RoomFixture f;
        // The user is linked, so the failure comes from the injected answer alone, and a second
        // attempt reaches the real setup and succeeds.
        f.linkPlayer(f.account.id, "76561198000000102", {});
        f.backend.inject({"POST", "/steam/gsi/setup", 1, status, body});
        openDialog(f.window.window.get(), makeGsiSetupDialog(f.c, f.channelId));
        auto* dialog = f.topDialog()->content()->findChild<GsiSetupDialog*>();
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->needsSteamLink(), linkFirst);
        QCOMPARE(dialog->error(), text);
        QCoreApplication::processEvents();
        if (!linkFirst) {
            dialog->findChild<QAbstractButton*>("tryAgainButton")->click();
            // Checked without waiting: the dialog must be loading as soon as the press returns.
            QVERIFY(dialog->isLoading());
            QTRY_VERIFY(!dialog->isLoading());
            QCOMPARE(dialog->error(), std::nullopt);
            QVERIFY(dialog->findChild<QPlainTextEdit*>("configText")->isVisible());
        }
    }

    // Without a link the dialog hands over to the Steam dialog.
    void liveTrackingHandsOverToSteam()
    {
        RoomFixture f;
        openDialog(f.window.window.get(), makeGsiSetupDialog(f.c, f.channelId, f.window.window.get()));
        QPointer<GsiSetupDialog> dialog = f.topDialog()->content()->findChild<GsiSetupDialog*>();
        // Nobody linked the signed-in user here, so the backend itself refuses the setup and no
        // answer is injected.
        QTRY_VERIFY(dialog->needsSteamLink());
        dialog->findChild<QAbstractButton*>("linkSteamButton")->click();
        QTRY_VERIFY(f.topDialog() && f.topDialog()->content()->findChild<SteamConnectScreen*>());
        // One route means that the tracking dialog made way for the Steam dialog instead of
        // staying open under it.
        QCOMPARE(DialogHost::of(f.window.window.get())->routes().size(), 1);
    }
};

QTEST_MAIN(GameRoomViewTest)
#include "tst_game_room_view.moc"
