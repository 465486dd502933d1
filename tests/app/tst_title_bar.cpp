/*
 * Tests the window's title bar at two levels. The crumb rules are checked as a table over
 * breadcrumbFor, a plain function that needs no window, and the rest runs on real widgets. For
 * those, FrameFixture puts the bar over a router's navigator; tests then change the route, the
 * selected server or the window state and read back crumbs, labels and palettes, or take pictures.
 * Window state arrives late, so checks on it retry, while checks on crumbs retry where data must
 * load first. The search button opens its palette through rootNavigatorKey, a global that a test
 * attaches to its own navigator before clicking.
 */
#include <QSignalSpy>
#include <QTest>

#include <QEnterEvent>

#include "core/grab_check.h"
#include "app/breadcrumb.h"
#include "app/caption_button.h"
#include "app/title_bar.h"
#include "app/title_breadcrumb.h"
#include "app/title_drag_area.h"
#include "app/title_search_button.h"
#include "app/window_frame.h"
#include "core/router/dialog_host.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/command_palette/window_fixture.h"
#include "features/servers/selected_server.h"
#include "core/a11y_check.h"

using namespace ostrim;
using detail::Breadcrumb;
using detail::TitleBar;
using ostrim::testing::WindowFixture;

namespace {

// Sets only the id, which the selection is matched against, and the name, which becomes the first
// crumb.
Server server(const QString& id, const QString& name)
{
    Server s;
    s.id = id;
    s.name = name;
    return s;
}

// Each pair is an id followed by a name, and one type applies to the whole list, so channels of
// different types need separate calls.
ChannelCategory category(const QList<std::pair<QString, QString>>& channels, ChannelType type = ChannelType::text)
{
    ChannelCategory c;
    for (const auto& [id, name] : channels) {
        Channel ch;
        ch.id = id;
        ch.name = name;
        ch.type = type;
        c.channels << ch;
    }
    return c;
}

// The title bar over the router's navigator, filling the window.
struct FrameFixture : WindowFixture {
    // Set in the constructor body, because building the frame needs the router of the base fixture
    // to exist already.
    WindowFrame* frame;
    explicit FrameFixture(const HalvoColors& colors = HalvoColors::dark()) : WindowFixture(colors)
    {
        frame = show(withWindowTitleBar(c, router->navigator()));
    }
    TitleBar* bar() const { return frame->titleBar(); }
    // The search runs through all descendants of the navigator, so a palette nested inside a
    // dialog counts too.
    int palettes() const { return int(router->navigator()->findChildren<detail::CommandPalette*>().size()); }
    // Sends the enter event straight to the widget, so the real pointer stays where it is and the
    // hover state can be read as soon as this returns. The three positions are the same point (4,
    // 4) in widget, window and screen coordinates.
    void hover(QWidget* w)
    {
        QEnterEvent enter(QPointF(4, 4), w->mapTo(w->window(), QPointF(4, 4)), w->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(w, &enter);
    }
    // Ends a hover begun with hover(). Without it the widget would stay highlighted in later
    // pictures of the same bar.
    void unhover(QWidget* w)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
    // The name goes into the file name, so "dark_long" gives title_bar_dark_long.png; names have
    // to differ between tests to keep the pictures apart.
    void grab(const QString& name)
    {
        QTest::qWait(30); // the hover tweens settle before the picture
        OSTRIM_VERIFY_NAMED(bar());
        OSTRIM_VERIFY_GRAB(test::grabView(bar(), QStringLiteral("title_bar_%1.png").arg(name)));
    }
};

} // namespace

class TitleBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Where a server is selected it is s1, "Alpha". A row covers one combination of route,
    // selection and loaded data.
    void breadcrumb_data()
    {
        QTest::addColumn<QString>("path"); // "-": the router gives none
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("loaded"); // the server list and the categories
        QTest::addColumn<QStringList>("crumbs");
        const QStringList none;
        QTest::newRow("home") << "/home" << true << true << QStringList{"Alpha"};
        QTest::newRow("a channel of Alpha") << "/channel/c1" << true << true << QStringList{"Alpha", "#general"};
        // c3 is only in the second category, so the lookup has to go on past the first.
        QTest::newRow("a channel of the second category") << "/channel/c3" << true << true
                                                          << QStringList{"Alpha", "#voice-room"};
        // zz is in none of the categories: the channel crumb is dropped and the server's stays.
        QTest::newRow("a channel of another server") << "/channel/zz" << true << true << QStringList{"Alpha"};
        QTest::newRow("direct messages") << "/dm/d1" << true << true << QStringList{"Alpha", "Direct messages"};
        QTest::newRow("friends") << "/friends" << true << true << QStringList{"Alpha", "Friends"};
        QTest::newRow("pull requests") << "/server/s1/pulls" << true << true << QStringList{"Alpha", "Pull requests"};
        QTest::newRow("settings") << "/settings" << true << true << QStringList{"Alpha", "Settings"};
        // With no server selected, home and channel routes give nothing, even though c1 is in the
        // loaded categories. Pages that belong to no server keep their own crumb.
        QTest::newRow("none selected: home") << "/home" << false << true << none;
        QTest::newRow("none selected: a channel") << "/channel/c1" << false << true << none;
        QTest::newRow("none selected: direct messages") << "/dm/d1" << false << true << QStringList{"Direct messages"};
        QTest::newRow("none selected: friends") << "/friends" << false << true << QStringList{"Friends"};
        QTest::newRow("none selected: settings") << "/settings" << false << true << QStringList{"Settings"};
        QTest::newRow("not loaded yet") << "/channel/c1" << true << false << none;
        QTest::newRow("a sign-in screen") << "/auth/login" << false << false << none;
        QTest::newRow("no router") << "-" << true << true << none;
        // The path has to match as a whole: an extra segment after /friends is not the friends
        // page.
        QTest::newRow("friends, not whole") << "/friends/x" << false << true << none;
        // The segment is decoded before the lookup: a%20b becomes "a b", the id of the channel
        // named "spaced".
        QTest::newRow("an encoded channel id") << "/channel/a%20b" << true << true << QStringList{"Alpha", "#spaced"};
        QTest::newRow("below a channel") << "/channel/c1/x" << true << true << QStringList{"Alpha"};
        QTest::newRow("a channel without an id") << "/channel/" << true << true << QStringList{"Alpha"};
        // A hash marks a text channel only, as the channel list marks it.
        QTest::newRow("a voice channel, without a hash") << "/channel/v1" << true << true << QStringList{"Alpha", "Lounge"};
        QTest::newRow("a game channel, without a hash") << "/channel/g1" << true << true << QStringList{"Alpha", "Match night"};
        QTest::newRow("an announcement channel") << "/channel/n1" << true << true << QStringList{"Alpha", "#news"};
    }
    void breadcrumb()
    {
        QFETCH(QString, path);
        QFETCH(bool, selected);
        QFETCH(bool, loaded);
        QFETCH(QStringList, crumbs);
        // "Zero" stands first so that taking the first server, not the one with the selected id,
        // would fail the rows.
        const QList<Server> servers{server("s0", "Zero"), server("s1", "Alpha")};
        // c1 appears twice, as "general" and as "duplicate". The rows expect #general, so the
        // first match wins.
        const QList<ChannelCategory> categories{category({{"c1", "general"}, {"c2", "random"}, {"a b", "spaced"}}),
                                                category({{"c3", "voice-room"}, {"c1", "duplicate"}}),
                                                category({{"v1", "Lounge"}}, ChannelType::voice),
                                                category({{"g1", "Match night"}}, ChannelType::game),
                                                category({{"n1", "news"}}, ChannelType::announcement)};
        // The column holds plain strings, so "-" stands in for a missing path, which is not the
        // same as an empty one.
        const std::optional<QString> p = path == QLatin1String("-") ? std::nullopt : std::optional<QString>(path);
        const std::optional<QString> id = selected ? std::optional<QString>("s1") : std::nullopt;
        // Data that has not loaded is passed as null pointers, not as empty lists.
        QCOMPARE(breadcrumbFor(p, id, loaded ? &servers : nullptr, loaded ? &categories : nullptr), crumbs);
    }

    // A long server name is cut, the channel keeps its width, and the whole stays in 360 px.
    void longCrumbsAreCutWithinTheLimit()
    {
        Breadcrumb crumbs;
        crumbs.setCrumbs({QString(80, QLatin1Char('W')), QStringLiteral("#general")});
        QCOMPARE(crumbs.sizeHint().width(), Breadcrumb::maxWidth);
        // Measures the channel crumb by itself, to compare with the width it gets beside the long
        // name.
        Breadcrumb alone;
        alone.setCrumbs({QStringLiteral("#general")});
        const QList<int> widths = crumbs.crumbWidths(Breadcrumb::maxWidth);
        QCOMPARE(widths.at(1), alone.sizeHint().width());
        // A loose bound that does not depend on the font: 80 wide letters uncut would be far
        // beyond ten times "#general".
        QVERIFY(widths.at(0) < alone.sizeHint().width() * 10);
        QVERIFY(widths.at(0) + widths.at(1) < Breadcrumb::maxWidth);
        QVERIFY(widths.at(0) > 0);
    }

    void followsTheRouteAndTheSelection()
    {
        FrameFixture f;
        f.signIn();
        const auto alpha = f.makeServer(QStringLiteral("Alpha"), {{QStringLiteral("general")}});
        f.reloadServers();
        // The server exists and is loaded, but none is selected yet, so there are no crumbs.
        QCOMPARE(f.bar()->breadcrumb()->crumbs(), QStringList());
        // The channel's name shows once the server's channels have loaded.
        f.router->go(QStringLiteral("/channel/") + alpha.channelIds.first());
        f.c.read(selectedServerIdProvider.ref()).set(alpha.serverId);
        QTRY_COMPARE(f.bar()->breadcrumb()->crumbs(), (QStringList{"Alpha", "#general"}));
        f.router->go(QStringLiteral("/friends"));
        // Compared without a retry: the server's name is already known, so the crumbs must change
        // during the go() call itself.
        QCOMPARE(f.bar()->breadcrumb()->crumbs(), (QStringList{"Alpha", "Friends"}));
        for (const bool light : {false, true}) {
            // The theme is swapped on the live window, so these pictures also cover a bar that is
            // recoloured after it was built.
            AppTheme::attach(f.window.window.get(), light ? HalvoColors::light() : HalvoColors::dark());
            f.grab(light ? QStringLiteral("light_crumbs") : QStringLiteral("dark_crumbs"));
        }
        // Clearing the selection removes only the server's crumb, as the route is still /friends.
        f.c.read(selectedServerIdProvider.ref()).set(std::nullopt);
        QTRY_COMPARE(f.bar()->breadcrumb()->crumbs(), QStringList{"Friends"});
    }

    // The middle button follows the window's own state; only the drag area maximises.
    void maximiseFollowsTheWindow()
    {
        FrameFixture f;
        QWidget* top = f.window.window.get();
        QCOMPARE(f.bar()->maximizeButton()->label(), QStringLiteral("Maximize"));
        for (QWidget* elsewhere : std::initializer_list<QWidget*>{f.bar()->breadcrumb(), f.bar()->search(), f.bar()}) {
            QTest::mouseDClick(elsewhere, Qt::LeftButton, {}, QPoint(2, 2));
            QVERIFY(!top->isMaximized());
        }
        // With no position given, the double click lands in the middle of the drag area.
        QTest::mouseDClick(f.bar()->dragArea(), Qt::LeftButton);
        QTRY_VERIFY(top->isMaximized());
        QTRY_COMPARE(f.bar()->maximizeButton()->label(), QStringLiteral("Restore"));
        // No retry is needed for the icon, since the wait for the label has shown that the bar has
        // taken in the new state.
        QCOMPARE(f.bar()->maximizeButton()->icon(), QStringLiteral("filter_none"));
        QTest::mouseClick(f.bar()->maximizeButton(), Qt::LeftButton);
        QTRY_VERIFY(!top->isMaximized());
        QCOMPARE(f.bar()->maximizeButton()->label(), QStringLiteral("Maximize"));
        QCOMPARE(f.bar()->maximizeButton()->icon(), QStringLiteral("crop_square"));
        // Maximised by the system, not by the bar.
        top->showMaximized();
        QTRY_COMPARE(f.bar()->maximizeButton()->label(), QStringLiteral("Restore"));
        top->showNormal();
        QTRY_COMPARE(f.bar()->maximizeButton()->label(), QStringLiteral("Maximize"));
    }

    void searchBoxOpensOnePalette()
    {
        FrameFixture f;
        // The key outlives the fixture, so it is cleared first. A click with no navigator attached
        // must open nothing.
        rootNavigatorKey.attach(nullptr);
        QTest::mouseClick(f.bar()->search(), Qt::LeftButton);
        QCOMPARE(f.palettes(), 0);
        rootNavigatorKey.attach(f.router->navigator());
        QTest::mouseClick(f.bar()->search(), Qt::LeftButton);
        QCOMPARE(f.palettes(), 1);
        // The title bar stays usable above the open dialog.
        QTest::mouseClick(f.bar()->search(), Qt::LeftButton);
        QCOMPARE(f.palettes(), 1);
    }

    // On the sign-in screen the search would open a palette with nothing that can act there:
    // it is not offered until a session is open.
    void theSearchIsOfferedOnlyWhereItCanAct()
    {
        FrameFixture f;
        // Attached up front for the last click, which has to open a palette once the search is
        // back.
        rootNavigatorKey.attach(f.router->navigator());
        f.router->go(QStringLiteral("/auth/login"));
        QTRY_VERIFY(!f.bar()->search()->isVisible());
        f.grab(QStringLiteral("signed_out"));
        test::grabInBothThemes(f.window.window.get(), QStringLiteral("title-bar-signed-out"));
        f.router->go(QStringLiteral("/home"));
        QTRY_VERIFY(f.bar()->search()->isVisible());
        QTest::mouseClick(f.bar()->search(), Qt::LeftButton);
        QCOMPARE(f.palettes(), 1);
    }

    // The close button only asks; without a shell to intercept, the window closes.
    void closeAndMinimiseAskTheWindow()
    {
        FrameFixture f;
        QWidget* top = f.window.window.get();
        QTest::mouseClick(f.bar()->minimizeButton(), Qt::LeftButton);
        QTRY_VERIFY(top->isMinimized());
        // Brings the window back from the minimised state before its close button is clicked.
        top->showNormal();
        QTest::mouseClick(f.bar()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!top->isVisible());
    }

    void states_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void states()
    {
        QFETCH(bool, light);
        FrameFixture f(light ? HalvoColors::light() : HalvoColors::dark());
        const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
        // Crumbs are set directly on the widget, so no sign-in, server or route is needed for the
        // long name.
        f.bar()->breadcrumb()->setCrumbs({QStringLiteral("A server whose name is far too long for the bar"),
                                          QStringLiteral("#general")});
        // Checks the width the layout really gave, where the earlier test checks the size hint.
        QVERIFY(f.bar()->breadcrumb()->width() <= Breadcrumb::maxWidth);
        f.grab(theme + QStringLiteral("_long"));
        f.hover(f.bar()->closeButton());
        QVERIFY(f.bar()->closeButton()->isHovered());
        f.grab(theme + QStringLiteral("_close_hover"));
        // The close button is released before the search is hovered, so that each picture shows
        // one highlight.
        f.unhover(f.bar()->closeButton());
        f.hover(f.bar()->search());
        f.grab(theme + QStringLiteral("_search_hover"));
        f.unhover(f.bar()->search());
        f.window.window->showMaximized();
        // Waits for the bar's own flag and not the window's, because the picture is of the bar,
        // which may learn of the change later.
        QTRY_VERIFY(f.bar()->maximized());
        f.grab(theme + QStringLiteral("_maximized"));
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The moc output is
// included below because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TitleBarTest)
#include "tst_title_bar.moc"
