/*
 * Puts a voice status bar and a user panel in a test window and checks what they show and do.
 * Voice state is written straight into the providers and read back as texts, icon and colour,
 * while the panel is worked with clicks and keys and the requests reaching the fixture's backend
 * are counted. Each test builds its own ViewFixture, so request counts and router history start
 * afresh for every data row too. Sign-in and provider values come before the widget is shown;
 * results that need the event loop are awaited with the QTRY macros.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QTest>

#include "shared/widgets/icon_menu.h"
#include "features/channels/presentation/user_panel.h"
#include "features/channels/presentation/voice_status_bar.h"
#include "features/servers/view_fixture.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_session_notifier.h"
#include "shared/widgets/user_avatar.h"

using namespace ostrim;
using ostrim::testing::ServersFixture;
using ostrim::testing::syncWait;
using ostrim::testing::ViewFixture;

// Qt Test runs the private slots as tests. A slot ending in _data only fills a table, and the slot
// it is named after then runs once per row.
class PaneBarsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The level must be above 0.02 to count as speech: 0.02 itself still reads "Voice Connected",
    // 0.021 reads "Speaking". Being muted, reconnecting or without audio each wins over a level of
    // 0.9, and a connection without a channel keeps the bar hidden.
    void voiceBar_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("hasChannel");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("reconnecting");
        QTest::addColumn<bool>("noAudio");
        QTest::newRow("idle") << false << false << false << 0.5 << false << QString() << false << false;
        QTest::newRow("connected without a channel") << true << false << false << 0.5 << false << QString() << false
                                                     << false;
        QTest::newRow("at the threshold") << true << true << false << 0.02 << true << "Voice Connected" << false << false;
        QTest::newRow("just above it") << true << true << false << 0.021 << true << "Speaking" << false << false;
        QTest::newRow("muted never speaks") << true << true << true << 0.9 << true << "Voice Connected" << false << false;
        QTest::newRow("reconnecting, though the level was loud") << true << true << false << 0.9 << true
                                                                 << "Reconnecting…" << true << false;
        QTest::newRow("no audio, though the level was loud") << true << true << false << 0.9 << true
                                                             << "No audio from the server" << false << true;
    }
    void voiceBar()
    {
        QFETCH(bool, connected);
        QFETCH(bool, hasChannel);
        QFETCH(bool, muted);
        QFETCH(double, level);
        QFETCH(bool, shown);
        QFETCH(QString, status);
        QFETCH(bool, reconnecting);
        QFETCH(bool, noAudio);
        ViewFixture f;
        // Both providers are set before the bar is built, so the rows cover the state it starts
        // with, not how it follows a later change.
        f.c.read(voiceSessionProvider.ref())
            .set({hasChannel ? std::optional<QString>("v1") : std::nullopt, "Lounge", connected, muted, false, false,
                  reconnecting, noAudio});
        f.c.read(voiceAudioLevelProvider.ref()).set(level);
        auto* bar = f.show(new detail::VoiceStatusBar(f.c), QSize(240, 44));
        QCOMPARE(bar->isVisible(), shown);
        // The rows with a hidden bar give no status to compare, so the test ends here for them.
        if (!shown) {
            return;
        }
        QCOMPARE(bar->statusText(), status);
        QCOMPARE(bar->channelName(), QStringLiteral("Lounge"));
        // The icon tells the present state and the tooltip the action a click would take, so
        // "mic_off" goes with "Unmute".
        QCOMPARE(bar->muteButton()->glyph(), muted ? QStringLiteral("mic_off") : QStringLiteral("mic"));
        QCOMPARE(bar->muteButton()->toolTip(), muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
        QCOMPARE(bar->muteButton()->shownColor(), muted ? HalvoColors::dark().danger : HalvoColors::dark().textSecondary);
    }

    void disconnectHidesTheBar()
    {
        ViewFixture f;
        f.signIn();
        f.c.read(voiceSessionProvider.ref()).set({"v1", "Lounge", true, false, false, false});
        auto* bar = f.show(new detail::VoiceStatusBar(f.c), QSize(240, 44));
        QVERIFY(bar->isVisible());
        QTest::mouseClick(bar->disconnectButton(), Qt::LeftButton);
        QTRY_VERIFY(!bar->isVisible());
        // Compared without waiting: the leave request has to be counted by the time the bar hides,
        // and exactly once.
        QCOMPARE(f.backend.count("POST", "/voice/leave"), 1);
    }

    // Nobody signs in here, so the panel has to fall back to an empty name, "Offline" and a
    // question mark for the initials.
    void panelWithoutAUser()
    {
        ViewFixture f;
        auto* panel = f.show(new detail::UserPanel(f.c), QSize(240, detail::UserPanel::kHeight));
        QCOMPARE(panel->shownName(), QString());
        QCOMPARE(panel->shownStatus(), QStringLiteral("Offline"));
        QCOMPARE(panel->avatar()->initials(), QStringLiteral("?"));
    }

    // The entry is a position in the menu, not the value sent: position 3 sends 0, position 2
    // sends 3 and position 1 sends 2.
    void choosingAStatus_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("refused");
        QTest::newRow("invisible") << 3 << 0 << "Invisible" << false;
        QTest::newRow("do not disturb") << 2 << 3 << "Do Not Disturb" << false;
        QTest::newRow("refused: the backend's status comes back") << 1 << 2 << "Online" << true;
    }

    // The avatar and the name are one button: Tab reaches it, Space or Return opens the status
    // menu, and a screen reader hears whose status it sets.
    void statusButtonFromTheKeyboard()
    {
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new detail::UserPanel(f.c), QSize(240, detail::UserPanel::kHeight));
        QTRY_COMPARE(panel->shownName(), QStringLiteral("Ada"));
        auto* status = panel->findChild<QAbstractButton*>(QStringLiteral("statusButton"));
        QVERIFY(status);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(status);
        QCOMPARE(a->role(), QAccessible::PushButton);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Ada, Online"));
        // Focus is dropped first so that setting it is a real change, with the reason a press of
        // Tab would give.
        status->clearFocus();
        status->setFocus(Qt::TabFocusReason);
        QTest::keyClick(status, Qt::Key_Space);
        QTRY_VERIFY(panel->statusMenu() && panel->statusMenu()->isVisible());
        QTest::keyClick(panel->statusMenu(), Qt::Key_Escape);
        // A closed menu may be deleted or only hidden, so a null pointer passes as well. Return
        // must then be able to open it again.
        QTRY_VERIFY(!panel->statusMenu() || !panel->statusMenu()->isVisible());
        QTest::keyClick(status, Qt::Key_Return);
        QTRY_VERIFY(panel->statusMenu() && panel->statusMenu()->isVisible());
    }
    void choosingAStatus()
    {
        QFETCH(int, entry);
        QFETCH(int, sent);
        QFETCH(QString, label);
        QFETCH(bool, refused);
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new detail::UserPanel(f.c), QSize(240, detail::UserPanel::kHeight));
        QCOMPARE(panel->shownName(), QStringLiteral("Ada"));
        QCOMPARE(panel->shownStatus(), QStringLiteral("Online"));
        // The failure has to be in place before an entry is triggered, since that is what sends
        // the PATCH.
        if (refused) {
            f.backend.inject({QStringLiteral("PATCH"), QStringLiteral("/users/me"), 1, 500});
        }
        QTest::mouseClick(panel->avatar(), Qt::LeftButton);
        QTRY_VERIFY(panel->statusMenu() && panel->statusMenu()->isVisible());
        // With four entries, the positions 1 to 3 from the table are in range for at() below.
        QCOMPARE(panel->statusMenu()->actions().size(), 4);
        // It opens over the panel, moved up so it fits in the window.
        QVERIFY(panel->statusMenu()->geometry().bottom() <= f.window.window->geometry().bottom() + 1);
        panel->statusMenu()->actions().at(entry)->trigger();
        QTRY_COMPARE(f.backend.count("PATCH", "/users/me"), 1);
        QCOMPARE(f.lastBody("PATCH", "/users/me"), (QJsonObject{{"status", sent}}));
        QTRY_COMPARE(panel->shownStatus(), label);
        if (refused) {
            // "Online" is also what the panel showed at the start, so the label alone tells
            // little; the GET shows that the user was fetched again after the refusal.
            QTRY_COMPARE(f.backend.count("GET", "/users/me"), 1);
        }
    }

    void settingsButtonOpensSettingsOnce()
    {
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new detail::UserPanel(f.c), QSize(240, detail::UserPanel::kHeight));
        QTest::mouseClick(panel->settingsButton(), Qt::LeftButton);
        QTest::mouseClick(panel->settingsButton(), Qt::LeftButton);
        QCOMPARE(f.location(), QStringLiteral("/settings"));
        // Two entries are the starting page and one settings page. A second push from the second
        // click would make three.
        QCOMPARE(f.router->history().size(), 2);
    }
};

QTEST_MAIN(PaneBarsTest)
#include "tst_pane_bars.moc"
