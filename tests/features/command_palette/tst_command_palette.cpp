/*
 * Tests the command palette from its plain functions up to the whole window. Scoring, grouping and
 * capping are checked on hand-made items; the other tests open the palette over a WindowFixture,
 * type into its search field and compare rows, selection, spoken text and the router's location.
 * Servers, channels and conversations are set up before the palette opens, and keys go to the
 * search field, which keeps the focus while the highlight moves. The open palettes are counted
 * through the dialog host's routes, and paletteOpenProvider has to agree with whether one is open.
 */
#include <QSignalSpy>
#include <QTest>

#include <QLineEdit>

#include "shared/keyboard_test_support.h"
#include "core/router/dialog_host.h"
#include "features/command_palette/palette_items.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/command_palette/window_fixture.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/servers/selected_server.h"
#include "core/a11y_check.h"

using namespace ostrim;
using detail::CommandPalette;
using ostrim::testing::syncWait;
using ostrim::testing::WindowFixture;

namespace {

// The fields after the title stay empty, as the tests of grouping and ranking look only at kind
// and title.
PaletteItem item(PaletteItemKind kind, const QString& title) { return PaletteItem{kind, title, {}, {}, {}}; }

QStringList titles(const QList<PaletteItem>& items)
{
    QStringList out;
    for (const PaletteItem& i : items) {
        out << i.title;
    }
    return out;
}

// Returns null when no palette is found, so callers verify the result before using it. The wait
// lets the window be exposed before keys, focus or positions are tested.
CommandPalette* openPalette(WindowFixture& f)
{
    showCommandPalette(f.router->navigator(), f.c);
    auto* palette = f.router->navigator()->findChild<CommandPalette*>();
    if (palette) {
        (void)QTest::qWaitForWindowExposed(palette);
    }
    return palette;
}

// Counts routes, not child widgets, because a route is what the dialog host holds as open. The
// cast gives null for any other dialog, which then adds 0 to the sum.
int openPalettes(WindowFixture& f)
{
    int n = 0;
    for (DialogRoute* route : DialogHost::of(f.router->navigator())->routes()) {
        n += qobject_cast<CommandPalette*>(route->content()) != nullptr;
    }
    return n;
}

void key(CommandPalette* palette, Qt::Key k) { QTest::keyClick(palette->searchField(), k); }

} // namespace

// Every test that needs a window makes its own fixture, so an open palette, the selected server or
// the router's history cannot leak into the next test or row.
class CommandPaletteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A lower score is a better match. In the rows with one letter, two parts can be told apart: 4
    // when the match lies inside a word, and an eighth of the extra length, rounded down. A match
    // at the start, or after a blank, a hash sign or a dash, does not pay the 4.
    void fuzzyScores_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("score"); // -1: no match
        QTest::newRow("gen in general") << "gen" << "general" << 2;
        QTest::newRow("ts in Toggle sidebar") << "ts" << "Toggle sidebar" << 13;
        QTest::newRow("sb in Toggle sidebar") << "sb" << "Toggle sidebar" << 8;
        // The title has 20 characters, so 19 extra ones give 19 / 8 = 2, and the only "s" ends
        // "members", which adds 4.
        QTest::newRow("s in Toggle members panel") << "s" << "Toggle members panel" << 6;
        // All letters must be found in order; "Server" has no "t", so there is no score at all.
        QTest::newRow("set in Server") << "set" << "Server" << -1;
        QTest::newRow("case does not matter") << "GEN" << "general" << 2;
        QTest::newRow("empty query") << "" << "anything" << 0;
        QTest::newRow("first match inside a word") << "e" << "general" << 4;
        QTest::newRow("after a hash sign") << "g" << "#general" << 0;
        // The match follows a dash and costs nothing itself; the nine extra characters give 9 / 8
        // = 1.
        QTest::newRow("after a dash") << "r" << "dev-random" << 1;
        QTest::newRow("a blank is a character") << " " << "a b" << 4;
        // Nine UTF-16 code units (five characters): the eighth of the extra length is 1.
        QTest::newRow("lengths in UTF-16 units") << "a" << QString::fromUtf8("😀😀😀😀a") << 5;
        QTest::newRow("integer division") << "a" << "abcdefghijklmnopq" << 2;
    }
    void fuzzyScores()
    {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(int, score);
        // An empty optional becomes -1, which stays apart from 0, the score of an empty query and
        // of a perfect match.
        const std::optional<int> got = fuzzyScore(query, title);
        QCOMPARE(got.value_or(-1), score);
    }

    // The kinds are added in turns, so grouping has to pull them apart while keeping the order
    // within each kind.
    void groupingKeepsKindOrderSourceOrderAndCaps()
    {
        QList<PaletteItem> items;
        for (int i = 0; i < 15; ++i) {
            items << item(PaletteItemKind::server, QStringLiteral("s%1").arg(i));
            items << item(PaletteItemKind::channel, QStringLiteral("c%1").arg(i));
            items << item(PaletteItemKind::person, QStringLiteral("p%1").arg(i));
        }
        items << item(PaletteItemKind::command, QStringLiteral("x"));
        const QList<PaletteItem> grouped = groupAndCap(items);
        // Of 15 channels, people and servers each, 12, 8 and 12 stay, and the one command follows:
        // 33 rows. So channels fill 0 to 11, people 12 to 19, servers 20 to 31, and the command is
        // last.
        QCOMPARE(grouped.size(), 12 + 8 + 12 + 1);
        QCOMPARE(grouped.at(0).title, QStringLiteral("c0"));
        QCOMPARE(grouped.at(11).title, QStringLiteral("c11"));
        QCOMPARE(grouped.at(12).title, QStringLiteral("p0"));
        QCOMPARE(grouped.at(19).title, QStringLiteral("p7"));
        QCOMPARE(grouped.at(20).title, QStringLiteral("s0"));
        QCOMPARE(grouped.at(31).title, QStringLiteral("s11"));
        QCOMPARE(grouped.last().title, QStringLiteral("x"));
    }

    // Twenty matching channels: the twelve best-scored stay, still above a better server.
    void queryShowsTheBestChannelsAboveTheOtherKinds()
    {
        QList<PaletteItem> items;
        // Added worst first, so the source order cannot pass for the ranking. Each title starts
        // with the query and has k * 8 further characters, which makes its score k.
        for (int k = 19; k >= 0; --k) {
            items << item(PaletteItemKind::channel, QStringLiteral("c") + QString(k * 8, QLatin1Char('x')));
        }
        items << item(PaletteItemKind::server, QStringLiteral("c"));
        items << item(PaletteItemKind::command, QStringLiteral("nothing here"));
        const QList<PaletteItem> shown = paletteResults(items, QStringLiteral("c"));
        // Twelve channels and the server remain; "nothing here" has no "c" and drops out.
        QCOMPARE(shown.size(), 13);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(shown.at(i).kind, PaletteItemKind::channel);
            // The best channel is the bare "c" with one character and the twelfth has 1 + 11 * 8 =
            // 89, so the cut falls on the longest titles.
            QCOMPARE(shown.at(i).title.size(), 1 + i * 8);
        }
        QCOMPARE(shown.last().kind, PaletteItemKind::server);
        // No query: no scoring, no reordering.
        QCOMPARE(paletteResults(items, QString()).first().title.size(), 1 + 19 * 8);
    }

    void emptyQueryListsEveryKindWithItsHeader()
    {
        WindowFixture f;
        f.signIn();
        const auto alpha = f.makeServer(QStringLiteral("Alpha"), {{QStringLiteral("general"), QStringLiteral("random")}});
        f.reloadServers();
        f.cacheChannels(f.loadedChannels(alpha.serverId));
        // The conversation is what puts "Bo" under People; a user without one sees no such
        // section.
        syncWait(f.c.read(dmsProvider.ref()).openDm(f.other.id));
        f.showNavigator();

        CommandPalette* palette = openPalette(f);
        QVERIFY(palette);
        QCOMPARE(palette->sectionLabels(), (QStringList{"CHANNELS", "PEOPLE", "SERVERS", "COMMANDS"}));
        // Rows follow the order of the headers, and the footer counts rows only: two channels, one
        // person, one server and four commands make 8.
        QCOMPARE(titles(palette->results()),
                 (QStringList{"general", "random", "Bo", "Alpha", "Toggle sidebar", "Toggle members panel",
                              "Open settings", "Edit profile"}));
        QCOMPARE(palette->selectedIndex(), 0);
        QCOMPARE(palette->footerCount(), QStringLiteral("8"));
        QVERIFY(palette->searchField()->hasFocus());
        // Above the centre of its area, not centred.
        QVERIFY(palette->y() < (palette->parentWidget()->height() - palette->height()) / 3);
        for (const bool light : {false, true}) {
            AppTheme::attach(f.window.window.get(), light ? HalvoColors::light() : HalvoColors::dark());
            QTest::qWait(50); // the restyle repaints before the picture
            OSTRIM_VERIFY_NAMED(f.window.window.get());
            f.window.window->grab().save(QStringLiteral("%1/palette_%2.png")
                                             .arg(QCoreApplication::applicationDirPath(), light ? "light" : "dark"));
        }
        // Both letters must occur in order, not side by side: "general" and "Toggle members panel"
        // match, "random" has no "l" after its "a". "Bo" does not match either, so the People
        // header goes with it.
        QTest::keyClicks(palette->searchField(), QStringLiteral("al"));
        QCOMPARE(palette->sectionLabels(), (QStringList{"CHANNELS", "SERVERS", "COMMANDS"}));
        QCOMPARE(titles(palette->results()), (QStringList{"general", "Alpha", "Toggle members panel"}));
    }

    // Each channel row shows the glyph and the name the channel pane shows; as a query leaves
    // fewer rows the box keeps its top edge.
    void channelsLookAsInTheChannelPaneAndTheBoxKeepsItsTop()
    {
        WindowFixture f;
        f.signIn();
        const QString server = f.servers().addServer(f.account.id, QStringLiteral("Alpha"));
        const QString lobby = f.servers().addCategory(server, QStringLiteral("Lobby"));
        f.servers().addChannel(server, lobby, QStringLiteral("general"));
        f.servers().addChannel(server, lobby, QStringLiteral("Lounge"), QStringLiteral("voice"));
        f.servers().addChannel(server, lobby, QStringLiteral("news"), QStringLiteral("announcement"));
        f.servers().addChannel(server, lobby, QStringLiteral("cs2"), QStringLiteral("game"));
        const QString branches = f.servers().addCategory(server, QStringLiteral("Branches"));
        // The row for this channel is expected as "login-fix" with its own glyph, so the prefix of
        // the stored name is not shown.
        f.servers().addChannel(server, branches, QStringLiteral("branch-login-fix"));
        f.reloadServers();
        f.cacheChannels(f.loadedChannels(server));
        f.showNavigator();

        CommandPalette* palette = openPalette(f);
        QVERIFY(palette);
        QStringList shown;
        for (const PaletteItem& i : palette->results()) {
            if (i.kind == PaletteItemKind::channel) {
                // Glyph and name are joined so that one comparison checks both, and their order
                // too.
                shown << i.icon + QLatin1Char(' ') + i.title;
            }
        }
        QCOMPARE(shown, (QStringList{"tag general", "volume_up Lounge", "campaign news", "sports_esports cs2",
                                     "call_split login-fix"}));
        test::grabInBothThemes(f.window.window.get(), QStringLiteral("palette-channels"));

        // Taken in window coordinates, so the comparison holds even if a widget between the window
        // and the palette moves.
        const int top = palette->mapTo(f.window.window.get(), QPoint(0, 0)).y();
        const int tall = palette->height();
        QTest::keyClicks(palette->searchField(), QStringLiteral("login"));
        // The box may shrink only after the event loop has run, so the height is awaited before
        // the top edge is compared.
        QTRY_VERIFY(palette->height() < tall);
        QCOMPARE(titles(palette->results()).first(), QStringLiteral("login-fix"));
        QCOMPARE(palette->mapTo(f.window.window.get(), QPoint(0, 0)).y(), top);
        // The keys are added to what is there, making the query "loginzzz", which no row matches.
        QTest::keyClicks(palette->searchField(), QStringLiteral("zzz"));
        QTRY_VERIFY(palette->results().isEmpty());
        QTRY_COMPARE(palette->mapTo(f.window.window.get(), QPoint(0, 0)).y(), top);
    }

    // A kind without entries has no header; Up and Down wrap; typing selects the first row. The
    // focus stays in the field; a screen reader hears the rows as items of the results, the
    // one Return runs selected.
    void selectionWrapsAndTypingResetsIt()
    {
        WindowFixture f;
        f.signIn();
        f.showNavigator();
        CommandPalette* palette = openPalette(f);
        QVERIFY(palette);
        QCOMPARE(palette->sectionLabels(), QStringList{"COMMANDS"});
        // Taken from the list rather than written as a number, so the wrap test still holds when
        // commands are added.
        const int count = int(palette->results().size());
        // The first row is selected at the start, so Up goes to the last one and the next Down
        // returns to 0.
        key(palette, Qt::Key_Up);
        QCOMPARE(palette->selectedIndex(), count - 1);
        key(palette, Qt::Key_Down);
        QCOMPARE(palette->selectedIndex(), 0);
        key(palette, Qt::Key_Down);
        key(palette, Qt::Key_Down);
        QCOMPARE(palette->selectedIndex(), 2);
        QVERIFY(palette->searchField()->hasFocus());
        QAccessibleInterface* results = QAccessible::queryAccessibleInterface(palette->resultList());
        QCOMPARE(results->role(), QAccessible::List);
        QCOMPARE(results->childCount(), count);
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* row = results->child(i);
            QCOMPARE(row->role(), QAccessible::ListItem);
            QCOMPARE(row->text(QAccessible::Name), palette->results().at(i).title);
            // Two further Downs left row 2 selected, so exactly that row may report itself as
            // selected.
            QCOMPARE(row->state().selected, i == 2);
        }
        OSTRIM_VERIFY_NAMED(palette);
        // Row 2 was selected before this key; the typed letter has to move the selection back to
        // 0, where the best match stands.
        QTest::keyClicks(palette->searchField(), QStringLiteral("t"));
        QCOMPARE(palette->selectedIndex(), 0);
    }

    void noMatchesShowsTheQueryAndEnterDoesNothing()
    {
        WindowFixture f;
        f.signIn();
        f.showNavigator();
        CommandPalette* palette = openPalette(f);
        QVERIFY(palette);
        QTest::keyClicks(palette->searchField(), QStringLiteral("zq"));
        QCOMPARE(palette->emptyText(), QStringLiteral("No matches for \"zq\""));
        QCOMPARE(palette->footerCount(), QStringLiteral("0"));
        // With no row to run, Return must neither close the palette nor change the page.
        key(palette, Qt::Key_Return);
        QCOMPARE(openPalettes(f), 1);
        QCOMPARE(f.location(), QStringLiteral("/home"));
    }

    // The palette is a dialog a reader names; the row the arrows reach and an empty result are
    // said, as neither is where the focus is (the field keeps it).
    void theHighlightAndNoMatchesAreSpoken()
    {
        WindowFixture f;
        f.signIn();
        f.showNavigator();
        CommandPalette* palette = openPalette(f);
        QVERIFY(palette);
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(palette);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Search or jump to"));
        // Created after the palette is open, so what is said while opening does not count.
        test::AccessibleEventLog log;
        key(palette, Qt::Key_Down);
        const QString second = palette->results().at(1).title;
        // The spoken text is the row's title followed by its section, since the header is not a
        // row the arrows can reach.
        QTRY_COMPARE(log.spoken(), QStringList{second + QStringLiteral(", Commands.")});
        QTest::keyClicks(palette->searchField(), QStringLiteral("zq"));
        // Said once the typing pauses, not over it.
        QCOMPARE(log.spoken().size(), 1);
        QTRY_COMPARE(log.spoken().size(), 2);
        QCOMPARE(log.spoken().last(), QStringLiteral("No matches for \"zq\"."));
    }

    // Each row types the full title of an entry and runs it by Return or by a click, so both ways
    // are covered for pages that replace and for pages that are pushed.
    void runningEntries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<QString>("location"); // "<channel>" and "<server>" stand for the made ids
        QTest::addColumn<bool>("selectsBeta");
        QTest::newRow("a channel of another server, by Enter") << "beta-chat" << false << "/channel/<channel>" << false;
        QTest::newRow("a server, by a click") << "Beta" << true << "/home" << true;
        QTest::newRow("open settings") << "Open settings" << false << "/settings" << false;
        QTest::newRow("edit profile does the same") << "Edit profile" << true << "/settings" << false;
    }
    void runningEntries()
    {
        QFETCH(QString, query);
        QFETCH(bool, byClick);
        QFETCH(QString, location);
        QFETCH(bool, selectsBeta);
        WindowFixture f;
        f.signIn();
        const auto alpha = f.makeServer(QStringLiteral("Alpha"), {{QStringLiteral("general")}});
        const auto beta = f.makeServer(QStringLiteral("Beta"), {{QStringLiteral("beta-chat")}});
        f.reloadServers();
        f.cacheChannels(f.loadedChannels(beta.serverId));
        // Alpha is selected beforehand, so a change to Beta can come only from the entry that was
        // run.
        f.c.read(selectedServerIdProvider.ref()).set(alpha.serverId);
        // The start page is none of the expected locations, so an entry that does nothing cannot
        // pass.
        f.router->go(QStringLiteral("/friends"));
        f.showNavigator();

        CommandPalette* palette = openPalette(f);
        QVERIFY(palette);
        QTest::keyClicks(palette->searchField(), query);
        // The wanted title need not be first: "Beta" also matches the channel "beta-chat", and
        // channels stand above servers. An index of -1 would mean that the query filtered the
        // entry out.
        const int row = int(titles(palette->results()).indexOf(query));
        QVERIFY(row >= 0);
        if (byClick) {
            const QPoint at = palette->rowRect(row).center();
            // QTest delivers the click to the widget it is given, so the child really under the
            // point is looked up and the point is converted to its coordinates.
            QWidget* target = palette->childAt(at);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(palette, at));
        } else {
            // Typing left the selection on row 0, so as many Downs as the row's index reach it.
            for (int i = 0; i < row; ++i) {
                key(palette, Qt::Key_Down);
            }
            key(palette, Qt::Key_Return);
        }
        QTRY_COMPARE(openPalettes(f), 0);
        // The id is known only once the channel has been made. Locations without the placeholder
        // stay as they are.
        location.replace(QStringLiteral("<channel>"), beta.channelIds.first());
        QCOMPARE(f.location(), location);
        // Opening a channel of Beta leaves Alpha selected; only the server entry changes the
        // selection.
        QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), selectsBeta ? beta.serverId : alpha.serverId);
        // Settings are pushed over the page below; the others replace it.
        QCOMPARE(f.router->history().size(), location == QLatin1String("/settings") ? 2 : 1);
        QVERIFY(!f.c.read(paletteOpenProvider.ref()).value());
    }

    // The sign-in screens have no settings page to open (the router's redirect would stack
    // another sign-in page), so the palette there offers neither settings nor the profile.
    void theSignInScreenListsOnlyWhatWorksThere()
    {
        WindowFixture f;
        f.router->go(QStringLiteral("/auth/login"));
        f.showNavigator();
        CommandPalette* palette = openPalette(f);
        QVERIFY(palette);
        QCOMPARE(titles(palette->results()), (QStringList{"Toggle sidebar", "Toggle members panel"}));
        QTest::keyClicks(palette->searchField(), QStringLiteral("Open settings"));
        // Typing the exact title of a command that is not offered must not bring it back.
        QVERIFY(palette->results().isEmpty());
        key(palette, Qt::Key_Return);
        QTest::qWait(50); // a palette or page that opened would show by now
        QCOMPARE(openPalettes(f), 1);
        QCOMPARE(f.router->history().size(), 1);
        QCOMPARE(f.location(), QStringLiteral("/auth/login"));
    }

    // One palette at a time, with the provider following it: true while it is open, false once
    // Escape has closed it.
    void neverTwoPalettes()
    {
        WindowFixture f;
        f.showNavigator();
        QVERIFY(openPalette(f));
        // Asked for directly rather than through the helper, which would find the first palette
        // and hide whether a second was made.
        showCommandPalette(f.router->navigator(), f.c);
        QCOMPARE(openPalettes(f), 1);
        QVERIFY(f.c.read(paletteOpenProvider.ref()).value());
        QTest::keyClick(f.router->navigator()->findChild<CommandPalette*>()->searchField(), Qt::Key_Escape);
        QTRY_COMPARE(openPalettes(f), 0);
        QVERIFY(!f.c.read(paletteOpenProvider.ref()).value());
        // The closing has to clear the open state fully, or this second opening would be refused.
        QVERIFY(openPalette(f));
        QCOMPARE(openPalettes(f), 1);
    }
};

// Makes the main function with an application object, which the widgets need. The moc output is
// included below because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(CommandPaletteTest)
#include "tst_command_palette.moc"
