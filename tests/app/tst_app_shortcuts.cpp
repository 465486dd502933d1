/*
 * Sends key events into a small window and checks what the global shortcuts change: the pane
 * layout, the router's location, the open dialogs, the selected server and the voice requests that
 * reach the test backend. A fixture stacks a focusable view above the router's navigator and wraps
 * both in the app's shortcuts, so a key that the focused widget leaves alone can travel up to
 * them. Keys are delivered in three ways: to a named widget, through the native window, or as
 * hand-made events that can be marked as repeats. Tests then read the result back from the state
 * container, the router or the recorded requests. Those that depend on servers or channels sign in
 * first and then create and load them before pressing anything.
 */
#include <QSignalSpy>
#include <QTest>

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/grab_check.h"
#include "app/app_shortcuts.h"
#include "app/shortcut_sheet.h"
#include "core/a11y_check.h"
#include "core/layout/pane_layout_provider.h"
#include "core/router/dialog_host.h"
#include "core/shortcuts/app_intents.h"
#include "core/shortcuts/global_shortcuts.h"
#include "core/storage/sync_wait.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/command_palette/window_fixture.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/servers/selected_server.h"
#include "features/voice/scripted_room.h"
#include "features/voice/voice_session_notifier.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/key_cap.h"
#include "tools/devbackend/dev_voice.h"

using namespace ostrim;
using ostrim::testing::syncWait;
using ostrim::testing::WindowFixture;

namespace {

// A focused view; as a screen with its own binding would, it may claim Ctrl+B the standard
// way (its ShortcutOverride) and take it.
class FocusTarget : public QWidget {
public:
    // Switches on both halves of the claim, the ShortcutOverride and the key press itself. While
    // it is false the view handles no key of its own.
    bool takesCtrlB = false;
    int ctrlBs = 0;
    FocusTarget()
    {
        setFocusPolicy(Qt::StrongFocus);
        // One pixel is enough to hold the focus, and it leaves the rest of the column to the
        // navigator.
        setFixedHeight(1);
    }

protected:
    bool event(QEvent* e) override
    {
        // Accepting a ShortcutOverride tells Qt that the widget wants the key as an ordinary key
        // press instead of a shortcut. Only the key is compared, so the modifiers play no part in
        // the claim.
        if (e->type() == QEvent::ShortcutOverride && takesCtrlB && static_cast<QKeyEvent*>(e)->key() == Qt::Key_B) {
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (takesCtrlB && e->key() == Qt::Key_B) {
            ++ctrlBs;
            e->accept();
            return;
        }
        // The base class ignores a key it has no use for, and an ignored key press goes on to the
        // parent widget. Swallowing it here would keep the global keys from being reached through
        // this view.
        QWidget::keyPressEvent(e);
    }
};

// The global keys around a focused view and the router's navigator.
struct ShortcutsFixture : WindowFixture {
    // Made without a parent; adding it to the column below hands it to the frame, which then owns
    // it.
    FocusTarget* focus = new FocusTarget;
    // Null until the constructor has wrapped the frame and shown it.
    GlobalShortcuts* shortcuts = nullptr;

    // Kept so that a test can put another widget next to the navigator, inside the part of the
    // window that the shortcuts surround.
    QVBoxLayout* column = nullptr;

    explicit ShortcutsFixture(const HalvoColors& colors = HalvoColors::dark()) : WindowFixture(colors)
    {
        auto* frame = new QWidget;
        column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(focus);
        // The stretch of 1 gives the navigator all the spare height, so dialogs and sheets have
        // room to open.
        column->addWidget(router->navigator(), 1);
        // The frame is complete before it is wrapped and shown. The focus is set last, once the
        // view is part of a shown window.
        shortcuts = show(makeAppShortcuts(c, frame));
        focus->setFocus();
    }

    // Builds the events by hand because QTest's key clicks cannot mark a key as auto-repeated.
    // They go straight to the focused widget, or to the fixture's view if nothing has the focus,
    // without the ShortcutOverride that a real key sends first. A test of a widget's claim on a
    // key therefore needs type() instead. The release carries the same repeat flag, so a held key
    // does not look as if it had been let go.
    void press(Qt::Key key, Qt::KeyboardModifiers mods, bool autoRepeat = false)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : focus;
        QKeyEvent event(QEvent::KeyPress, key, mods, QString(), autoRepeat);
        QApplication::sendEvent(target, &event);
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
        QApplication::sendEvent(target, &release);
    }

    // A key pressed on the keyboard: through the window, to whatever has the focus.
    void type(Qt::Key key, Qt::KeyboardModifiers mods)
    {
        // Going through the QWindow makes Qt offer a ShortcutOverride to the focused widget before
        // the key press, just as for a real keyboard. The native window must exist by then, which
        // it does once the constructor has shown it.
        QTest::keyClick(window.window->windowHandle(), key, mods);
    }

    // Returns a copy, so a layout saved before a key press stays as it was and can be compared
    // with a later call.
    PaneLayout layout() { return c.read(paneLayoutProvider.ref()).current(); }
    int dialogs() { return int(DialogHost::of(router->navigator())->routes().size()); }
    int voicePatches() const
    {
        int n = 0;
        for (const dev::RecordedRequest& r : backend.requests()) {
            // The comparison counts as 0 or 1. The sum covers the whole list of recorded requests,
            // so tests compare it with a running total and not with the number of recent presses.
            n += r.method == QLatin1String("PATCH") && r.path == QLatin1String("/voice/state");
        }
        return n;
    }
};

// A server with channels A, B in its first category and C in its second, selected.
struct ThreeChannels {
    QString serverId;
    // In display order across both categories: 0 is A, 1 is B, 2 is C. Tests turn names and steps
    // into channels by these positions.
    QStringList ids;
};
// Callers sign in first. The order inside matters too: the server is made, the server list is read
// again, its channels are loaded, and only then is it selected, so that cycling finds a known list
// of channels.
ThreeChannels selectThreeChannelServer(ShortcutsFixture& f)
{
    const auto made = f.makeServer(QStringLiteral("Alpha"), {{QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("C")}});
    f.reloadServers();
    f.loadedChannels(made.serverId);
    f.c.read(selectedServerIdProvider.ref()).set(made.serverId);
    return {made.serverId, made.channelIds};
}

} // namespace

// Each test builds its own fixture, so no layout, route or selection carries over from one test or
// data row to the next. A slot with a matching _data slot runs once for each row.
class GlobalShortcutsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ctrl always, Shift and Alt exactly as the key names them, never Meta.
    void modifiersMustMatchExactly_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        // These two columns say whether the key flips the setting, not which value it ends up
        // with.
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<bool>("members");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << ctrl << true << false;
        QTest::newRow("B alone") << int(Qt::Key_B) << 0 << false << false;
        QTest::newRow("Ctrl+Shift+B") << int(Qt::Key_B) << (ctrl | shift) << false << false;
        QTest::newRow("Ctrl+Alt+B") << int(Qt::Key_B) << (ctrl | alt) << false << false;
        QTest::newRow("Ctrl+Meta+B") << int(Qt::Key_B) << (ctrl | int(Qt::MetaModifier)) << false << false;
        QTest::newRow("Ctrl+Shift+M") << int(Qt::Key_M) << (ctrl | shift) << false << true;
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << ctrl << false << false;
        QTest::newRow("Ctrl+Alt+Shift+M") << int(Qt::Key_M) << (ctrl | shift | alt) << false << false;
    }
    void modifiersMustMatchExactly()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, sidebar);
        QFETCH(bool, members);
        ShortcutsFixture f;
        const PaneLayout before = f.layout();
        QTest::keyClick(f.focus, Qt::Key(key), Qt::KeyboardModifiers(mods));
        // Comparing with != works as an exclusive or: with the sidebar open before (false) and a
        // flip expected (true), the result must be true; with no flip expected it must equal the
        // old value. The test thus does not depend on the default layout.
        QCOMPARE(f.layout().sidebarCollapsed, before.sidebarCollapsed != sidebar);
        QCOMPARE(f.layout().membersVisible, before.membersVisible != members);
    }

    // Stored too, on a sign-in screen as anywhere.
    void aScreenThatClaimsAKeyKeepsIt()
    {
        ShortcutsFixture f;
        f.router->go(QStringLiteral("/auth/login"));
        f.focus->takesCtrlB = true;
        // Typed through the window, since the claim is made in the ShortcutOverride that press()
        // leaves out.
        f.type(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(f.focus->ctrlBs, 1);
        QVERIFY(!f.layout().sidebarCollapsed);
        // A field inside the screen passes the key to the screen, not to the global keys.
        auto* field = new QLineEdit(f.focus);
        field->setFocus();
        f.type(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(f.focus->ctrlBs, 2);
        QVERIFY(!f.layout().sidebarCollapsed);
        f.focus->takesCtrlB = false;
        f.focus->setFocus();
        // The same key on the same view, now unclaimed, reaches the global keys and collapses the
        // sidebar.
        f.type(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(f.layout().sidebarCollapsed);
        // The toggle must also reach the preferences store, under the key that the pane layout's
        // notifier uses.
        QCOMPARE(f.prefsStore.boolValue(PaneLayoutNotifier::sidebarCollapsedKey), std::optional<bool>(true));
        // With the focus nowhere below the keys, the window's own key events still count.
        f.focus->clearFocus();
        QKeyEvent event(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
        QApplication::sendEvent(f.window.window.get(), &event);
        // A second toggle, so the sidebar that was collapsed above is open again.
        QVERIFY(!f.layout().sidebarCollapsed);
    }

    // A focused text field or list binds some global keys itself (Ctrl+K deletes to the end
    // of the line, a scroll area takes the arrows whatever the modifiers): the global key
    // wins and the widget is left as it was; its other keys stay its own.
    void globalKeysWinOverTheFocusedWidget_data()
    {
        QTest::addColumn<QString>("widget"); // "line", "plain" or "list"
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        const int ctrl = Qt::ControlModifier;
        const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QTest::newRow("field, Ctrl+K") << "line" << int(Qt::Key_K) << ctrl;
        QTest::newRow("field, Ctrl+Alt+Down") << "line" << int(Qt::Key_Down) << ctrlAlt;
        QTest::newRow("composer, Ctrl+K") << "plain" << int(Qt::Key_K) << ctrl;
        QTest::newRow("composer, Ctrl+Alt+Up") << "plain" << int(Qt::Key_Up) << ctrlAlt;
        QTest::newRow("list, Ctrl+Alt+Down") << "list" << int(Qt::Key_Down) << ctrlAlt;
        QTest::newRow("list, Ctrl+Alt+Up") << "list" << int(Qt::Key_Up) << ctrlAlt;
        QTest::newRow("list, Ctrl+PageDown") << "list" << int(Qt::Key_PageDown) << ctrl;
    }
    void globalKeysWinOverTheFocusedWidget()
    {
        QFETCH(QString, widget);
        QFETCH(int, key);
        QFETCH(int, mods);
        ShortcutsFixture f;
        f.signIn();
        const ThreeChannels server = selectThreeChannelServer(f);
        // Starts at B, the middle channel, so that both directions have a neighbour and no step
        // needs to wrap.
        f.router->go(QStringLiteral("/channel/") + server.ids.at(1));
        const QString text = QStringLiteral("hello there");
        QWidget* w = nullptr;
        // Reduces whichever widget is under test to one string, so a single comparison before and
        // after the key covers its text, cursor, selected row or scroll position.
        std::function<QString()> state;
        if (widget == QLatin1String("line")) {
            auto* line = new QLineEdit(text);
            // With the cursor at the start, a deletion to the end of the line would empty the
            // field, turning the state from "hello there0" into "0".
            line->setCursorPosition(0);
            state = [line] { return line->text() + QString::number(line->cursorPosition()); };
            w = line;
        } else if (widget == QLatin1String("plain")) {
            auto* plain = new QPlainTextEdit(text + QStringLiteral("\nsecond line\nthird line"));
            QTextCursor at = plain->textCursor();
            // Position 3 lies inside the first line, so a deletion to its end would leave "hel"
            // there and could not go unnoticed.
            at.setPosition(3);
            plain->setTextCursor(at);
            state = [plain] { return plain->toPlainText() + QString::number(plain->textCursor().position()); };
            w = plain;
        } else {
            auto* list = new QListWidget;
            // Sixty rows in a height of 120 pixels leave plenty to scroll on both sides of row 20.
            // An arrow or page key that the list took would show in its current row or its scroll
            // bar.
            for (int i = 0; i < 60; ++i) {
                list->addItem(QStringLiteral("row %1").arg(i));
            }
            list->setFixedHeight(120);
            list->setCurrentRow(20);
            list->scrollToItem(list->item(20));
            state = [list] {
                return QStringLiteral("%1 %2").arg(list->currentRow()).arg(list->verticalScrollBar()->value());
            };
            w = list;
        }
        f.column->insertWidget(0, w);
        w->setFocus();
        // A widget added to a layout that is already visible is shown only when events are
        // processed, so the focus has to be waited for.
        QTRY_COMPARE(QApplication::focusWidget(), w);
        const QString before = state();

        f.type(Qt::Key(key), Qt::KeyboardModifiers(mods));
        if (key == Qt::Key_K) {
            QTRY_COMPARE(f.dialogs(), 1);
            QVERIFY(f.router->navigator()->findChild<detail::CommandPalette*>());
        } else {
            // From B at index 1, Up leads to A at 0, while Down and PageDown lead to C at 2.
            const int step = key == Qt::Key_Up ? 0 : 2;
            QCOMPARE(f.location(), QStringLiteral("/channel/") + server.ids.at(step));
        }
        QCOMPARE(state(), before);

        // Keys that are no global key stay the widget's own.
        if (key == Qt::Key_K) {
            // The palette is open at this point, so the rows for Ctrl+K end here; the others have
            // only changed the channel.
            return;
        }
        // Takes the focus back in case the change of channel moved it.
        w->setFocus();
        if (widget == QLatin1String("list")) {
            f.type(Qt::Key_Down, Qt::NoModifier);
            // The plain arrow still belongs to the list, which moves from row 20 to 21.
            QCOMPARE(static_cast<QListWidget*>(w)->currentRow(), 21);
        } else {
            f.type(Qt::Key_End, Qt::NoModifier);
            // End moves the cursor of the single-line field from 0 to 11, the length of "hello
            // there", so the state has to differ.
            QVERIFY(state() != before);
        }
    }

    void cycleChannel_data()
    {
        QTest::addColumn<QString>("from"); // "A", "B", "C", "dm", "other", "home"
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QStringList>("steps"); // the channel after each press
        const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("next from B, then wraps") << "B" << int(Qt::Key_Down) << ctrlAlt << QStringList{"C", "A"};
        QTest::newRow("previous from A wraps") << "A" << int(Qt::Key_PageUp) << ctrl << QStringList{"C"};
        QTest::newRow("page down") << "A" << int(Qt::Key_PageDown) << ctrl << QStringList{"B"};
        // The arrows on the keypad carry an extra modifier, which cycling must disregard. The
        // digits in jumpToServer are stricter and do not count from the keypad.
        QTest::newRow("keypad arrow counts") << "A" << int(Qt::Key_Down) << (ctrlAlt | int(Qt::KeypadModifier))
                                             << QStringList{"B"};
        // When the current location is not one of the selected server's channels, there is no
        // position to step from: next enters the list at its first channel, previous at its last.
        QTest::newRow("next from a direct message") << "dm" << int(Qt::Key_Down) << ctrlAlt << QStringList{"A"};
        QTest::newRow("previous from a direct message") << "dm" << int(Qt::Key_Up) << ctrlAlt << QStringList{"C"};
        QTest::newRow("next from another server's channel") << "other" << int(Qt::Key_Down) << ctrlAlt
                                                            << QStringList{"A"};
        QTest::newRow("previous from home") << "home" << int(Qt::Key_Up) << ctrlAlt << QStringList{"C", "B"};
    }
    void cycleChannel()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QStringList, steps);
        ShortcutsFixture f;
        f.signIn();
        const ThreeChannels server = selectThreeChannelServer(f);
        // Made after Alpha was selected and never selected itself, so opening its channel puts a
        // foreign channel on screen while the cycling still belongs to Alpha.
        const auto other = f.makeServer(QStringLiteral("Other"), {{QStringLiteral("elsewhere")}});
        const QStringList names{"A", "B", "C"};
        if (from == QLatin1String("dm")) {
            f.router->go(QStringLiteral("/dm/some-dm"));
        } else if (from == QLatin1String("other")) {
            f.router->go(QStringLiteral("/channel/") + other.channelIds.first());
        } else if (from == QLatin1String("home")) {
            f.router->go(QStringLiteral("/home"));
        } else {
            f.router->go(QStringLiteral("/channel/") + server.ids.at(names.indexOf(from)));
        }
        // The presses build on each other: from B the first leads to C and the second wraps round
        // to A, with the location checked after each.
        for (const QString& step : steps) {
            f.press(Qt::Key(key), Qt::KeyboardModifiers(mods));
            QCOMPARE(f.location(), QStringLiteral("/channel/") + server.ids.at(names.indexOf(step)));
        }
    }

    // Holding the keys steps on; the other keys fire once per press.
    void onlyChannelCyclingRepeats()
    {
        ShortcutsFixture f;
        f.signIn();
        const ThreeChannels server = selectThreeChannelServer(f);
        f.router->go(QStringLiteral("/channel/") + server.ids.at(0));
        f.press(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, true);
        f.press(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, true);
        // Both presses were marked as repeats and both must count: A to B, then B to C at index 2.
        QCOMPARE(f.location(), QStringLiteral("/channel/") + server.ids.at(2));

        const PaneLayout before = f.layout();
        // The same kind of repeated press must do nothing for the sidebar, which would otherwise
        // flicker while the keys are held.
        f.press(Qt::Key_B, Qt::ControlModifier, true);
        QCOMPARE(f.layout().sidebarCollapsed, before.sidebarCollapsed);

        // In a call (a scripted room: muting needs one).
        const std::shared_ptr<testing::RoomScript> rooms = testing::useScriptedRooms(f.c, f.account.id);
        // The backend's voice settings, the voice channel and the scripted room are all in place
        // before the join below, which has to succeed for the rest of the test to mean anything.
        f.backend.module<dev::VoiceModule>().configure(QStringLiteral("wss://voice.test/rtc"), QStringLiteral("key"),
                                                       QStringLiteral("secret"));
        const QString voiceCategory = f.servers().addCategory(server.serverId, QStringLiteral("Voice"));
        const QString lounge =
            f.servers().addChannel(server.serverId, voiceCategory, QStringLiteral("Lounge"), QStringLiteral("voice"));
        VoiceSessionNotifier& voice = f.c.read(voiceSessionProvider.ref());
        QCOMPARE(testing::syncWait(voice.join(lounge, QStringLiteral("Lounge"))), VoiceSessionNotifier::JoinOutcome::joined);
        QVERIFY(voice.room());
        // Mute and deafen: one toggle per press, however long the keys are held, each said
        // once it is set, as nothing on screen where the focus is shows it.
        test::AccessibleEventLog log;
        // The total expected so far: 1 after the press of D and still 1 after its repeats, then 2
        // after H. Waiting for the new total before sending the repeats keeps a slow first request
        // from being mistaken for a repeated one.
        int patches = 0;
        for (const Qt::Key voiceKey : {Qt::Key_D, Qt::Key_H}) {
            f.press(voiceKey, Qt::ControlModifier | Qt::ShiftModifier);
            ++patches;
            QTRY_COMPARE(f.voicePatches(), patches);
            f.press(voiceKey, Qt::ControlModifier | Qt::ShiftModifier, true);
            f.press(voiceKey, Qt::ControlModifier | Qt::ShiftModifier, true);
            QTest::qWait(100); // the held repeats would have toggled by now
            QCOMPARE(f.voicePatches(), patches);
        }
        QVERIFY(f.c.read(voiceSessionProvider.ref()).value().muted);
        QVERIFY(f.c.read(voiceSessionProvider.ref()).value().deafened);
        // The order follows the loop, D for mute and then H for deafen. Comparing the whole list
        // also catches a message spoken twice.
        QTRY_COMPARE(log.spoken(), (QStringList{QStringLiteral("Muted."), QStringLiteral("Deafened.")}));
    }

    void voiceKeysNeedAVoiceChannel()
    {
        ShortcutsFixture f;
        f.signIn();
        f.press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        f.press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        // The first two presses met a session as it is after sign-in. This one says it is
        // connected but names no channel, which shows that the connected flag alone must not be
        // enough for a request.
        VoiceSession connectedNowhere;
        connectedNowhere.connected = true;
        f.c.read(voiceSessionProvider.ref()).set(connectedNowhere);
        f.press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::qWait(100); // a while in which nothing may be sent
        QCOMPARE(f.voicePatches(), 0);
        QVERIFY(!f.c.read(voiceSessionProvider.ref()).value().deafened);
    }

    void jumpToServer_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        // Counted from zero in the server list, so Ctrl+1 is 0 and Ctrl+3 is 2.
        QTest::addColumn<int>("selected"); // -1: nothing changes
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << 0;
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << ctrl << 2;
        QTest::newRow("Ctrl+4, beyond the list") << int(Qt::Key_4) << ctrl << -1;
        // Nine is a digit like the others and does not stand for the last server. With three
        // servers it selects nothing.
        QTest::newRow("Ctrl+9") << int(Qt::Key_9) << ctrl << -1;
        QTest::newRow("keypad digit") << int(Qt::Key_1) << (ctrl | int(Qt::KeypadModifier)) << -1;
        QTest::newRow("Ctrl+Shift+2") << int(Qt::Key_2) << (ctrl | int(Qt::ShiftModifier)) << -1;
    }
    void jumpToServer()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, selected);
        ShortcutsFixture f;
        f.signIn();
        for (const char* name : {"One", "Two", "Three"}) {
            f.makeServer(QLatin1String(name), {});
        }
        f.reloadServers();
        // The expected ids come from the list as the app has loaded it, so the test does not
        // assume that servers are listed in the order they were made.
        const QList<Server> servers = *f.serverList().valueOrNull();
        QCOMPARE(servers.size(), 3);
        // Starts away from /home, so that both the jump to it and the absence of a jump can be
        // seen in the location.
        f.router->go(QStringLiteral("/friends"));
        QTest::keyClick(f.focus, Qt::Key(key), Qt::KeyboardModifiers(mods));
        if (selected < 0) {
            QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), std::nullopt);
            QCOMPARE(f.location(), QStringLiteral("/friends"));
        } else {
            QCOMPARE(f.c.read(selectedServerIdProvider.ref()).value(), servers.at(selected).id);
            // A jump does more than select the server: it also leaves the current screen for
            // /home.
            QCOMPARE(f.location(), QStringLiteral("/home"));
        }
    }

    void searchOpensForTheChannelOnScreen_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("searched"); // empty: nothing opens
        QTest::newRow("friends") << "/friends" << "";
        QTest::newRow("home") << "/home" << "";
        QTest::newRow("a channel") << "/channel/c-1" << "c-1";
        QTest::newRow("a direct message") << "/dm/d-7" << "d-7";
        // The id in the path is percent-encoded and must reach the search decoded, so "a%20b"
        // becomes "a b".
        QTest::newRow("an encoded id") << "/channel/a%20b" << "a b";
    }
    void searchOpensForTheChannelOnScreen()
    {
        QFETCH(QString, location);
        QFETCH(QString, searched);
        ShortcutsFixture f;
        f.signIn();
        QStringList opened;
        // The hook lives outside the fixture and is replaced to record the ids instead of opening
        // a search. A failed QVERIFY inside it leaves only the lambda, but still marks the test as
        // failed.
        channelSearchOpener() = [&opened](QWidget* context, state::Container&, const QString& id) {
            QVERIFY(context);
            opened << id;
        };
        f.router->go(location);
        QTest::keyClick(f.focus, Qt::Key_F, Qt::ControlModifier);
        // Cleared before the comparison, because QCOMPARE returns from the test on failure and the
        // hook would then keep a reference to a list that no longer exists.
        channelSearchOpener() = nullptr;
        QCOMPARE(opened, searched.isEmpty() ? QStringList() : QStringList{searched});
    }

    // Ctrl+K, Ctrl+slash and Ctrl+comma pressed again over what they opened open nothing more.
    void dialogsAndSettingsOpenOnce()
    {
        ShortcutsFixture f;
        f.signIn();
        QTest::keyClick(f.focus, Qt::Key_K, Qt::ControlModifier);
        QTRY_COMPARE(f.dialogs(), 1);
        auto* palette = f.router->navigator()->findChild<detail::CommandPalette*>();
        QVERIFY(palette);
        // The field keeps Ctrl+K for itself on some platforms; the palette's frame passes it on.
        QTest::keyClick(palette, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(f.dialogs(), 1);
        QTest::keyClick(palette->searchField(), Qt::Key_Escape);
        QTRY_COMPARE(f.dialogs(), 0);

        f.focus->setFocus();
        QTest::keyClick(f.focus, Qt::Key_Slash, Qt::ControlModifier);
        QTRY_COMPARE(f.dialogs(), 1);
        // The second press goes to whatever the open sheet has given the focus to, so it tests the
        // key from inside the dialog and not from the view behind it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(f.dialogs(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(f.dialogs(), 0);

        f.router->go(QStringLiteral("/channel/c-1"));
        f.focus->setFocus();
        QTest::keyClick(f.focus, Qt::Key_Comma, Qt::ControlModifier);
        QTest::keyClick(f.focus, Qt::Key_Comma, Qt::ControlModifier);
        // The channel and one settings page. A second page from the repeated Ctrl+comma would make
        // it 3.
        QCOMPARE(f.router->history().size(), 2);
        QCOMPARE(f.location(), QStringLiteral("/settings"));

        f.router->go(QStringLiteral("/auth/login"));
        QTest::keyClick(f.focus, Qt::Key_Comma, Qt::ControlModifier);
        // Going to the sign-in screen starts the history afresh with one entry, and Ctrl+comma
        // must not add settings on top of it.
        QCOMPARE(f.router->history().size(), 1);
        // Nor the palette: signed out it would offer only the pane toggles.
        QTest::keyClick(f.focus, Qt::Key_K, Qt::ControlModifier);
        QTest::qWait(30); // a palette would have come by now
        QCOMPARE(f.dialogs(), 0);
    }

    void shortcutSheet_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void shortcutSheet()
    {
        QFETCH(bool, light);
        // The colours are fixed when the fixture is built, so each theme needs a window of its
        // own.
        ShortcutsFixture f(light ? HalvoColors::light() : HalvoColors::dark());
        QTest::keyClick(f.focus, Qt::Key_Slash, Qt::ControlModifier);
        QTRY_COMPARE(f.dialogs(), 1);
        auto* sheet = f.router->navigator()->findChild<detail::ShortcutSheet*>();
        QVERIFY(sheet);
        // A reader meets it as a dialog named by its title.
        QCOMPARE(QAccessible::queryAccessibleInterface(sheet)->role(), QAccessible::Dialog);
        QCOMPARE(QAccessible::queryAccessibleInterface(sheet)->text(QAccessible::Name), QStringLiteral("Keyboard shortcuts"));
        QVERIFY(sheet->width() <= detail::ShortcutSheet::maxWidth);
        QStringList labels;
        for (auto* l : sheet->findChildren<QLabel*>()) {
            labels << l->text();
        }
        for (const char* heading : {"Keyboard shortcuts", "NAVIGATE", "LAYOUT", "VOICE", "COMPOSER"}) {
            // Passes the heading as the message, so a failure says which one is missing.
            QVERIFY2(labels.contains(QLatin1String(heading)), heading);
        }
        QStringList caps;
        for (auto* k : sheet->findChildren<KeyCap*>()) {
            caps << k->label();
        }
        // The count and the positions below depend on the order in which the sheet creates its key
        // caps. Adding, removing or moving a shortcut there means adjusting these numbers as well.
        QCOMPARE(caps.size(), 12);
        // The escapes are the up and down arrows; the one in the next check is the Shift symbol,
        // which the caps show in place of the word.
        QCOMPARE(caps.at(2), QStringLiteral("Ctrl Alt \u2191 \u2193"));
        QCOMPARE(caps.at(5), QStringLiteral("Ctrl \u21E7 M"));
        QTest::qWait(50); // the sheet paints before the picture
        OSTRIM_VERIFY_NAMED(f.window.window.get());
        OSTRIM_VERIFY_GRAB(
            test::grabView(f.window.window.get(), QStringLiteral("shortcut_sheet_%1.png").arg(light ? "light" : "dark")));
        // A click outside dismisses it.
        QTest::mouseClick(sheet->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(f.dialogs(), 0);
    }
};

QTEST_MAIN(GlobalShortcutsTest)
#include "tst_app_shortcuts.moc"
