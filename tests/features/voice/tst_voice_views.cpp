// The voice views offscreen over scripted calls and devices: the channel view's states,
// sounds, menus and shares; the source picker, the video and its brightness; the devices
// panel with its microphone test; the meters' arithmetic.

#include <QDir>
#include <QTest>

#include "core/grab_check.h"
#include "core/router/dialog_host.h"
#include "features/voice/notification_sound_service.h"
#include "features/voice/presentation/screen_share_views.h"
#include "features/voice/presentation/thin_slider.h"
#include "features/voice/presentation/mini_level_bar.h"
#include "features/voice/presentation/voice_user_menu.h"
#include "features/voice/presentation/voice_control_button.h"
#include "features/voice/presentation/voice_user_tile.h"
#include "features/voice/presentation/voice_channel_view.h"
#include "features/voice/presentation/voice_devices_panel.h"
#include "features/voice/scripted_devices.h"
#include "shared/widgets/settings_views.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/overlay_test_support.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/widget_test_support.h"
#include "voice_call_fixture.h"
#include "voice_tiles.h"
#include "core/a11y_check.h"
#include "shared/keyboard_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;
using namespace std::chrono_literals;

namespace {

// The addresses as voiceSounds() lists them. Tests compare the whole list in order, so a sound too
// many or one out of turn fails as much as a wrong one.
const QString kJoin = QStringLiteral("qrc:/sounds/voice_join.wav");
const QString kLeave = QStringLiteral("qrc:/sounds/voice_leave.wav");

// A call fixture with a shown window to put the views in, dialogs over it.
struct ViewsFixture : VoiceCallFixture {
    // Members are built after the VoiceCallFixture base and in the order written here, so the
    // base's c exists by the time useScriptedDevices() takes it. The window starts out dark.
    test::ThemedWindow window{HalvoColors::dark(), QSize(900, 760)};
    std::shared_ptr<ScriptedMediaDevices> devices = useScriptedDevices(c, {});
    // The host has to be on the window before a view opens a dialog: theShareControl() finds the
    // picker through DialogHost::of() on this same window.
    ViewsFixture() { DialogHost::install(window.window.get()); }

    // Puts a view in the window at a fixed size and shows the window only if it is not visible
    // yet, so a test may add several views one after another. It ends the run with qFatal because
    // QVERIFY returns without a value and cannot be used in a function that returns one.
    template <class W>
    W* show(W* view, QSize size = QSize(760, 640))
    {
        view->setFixedSize(size);
        window.add(view);
        if (!window.window->isVisible() && !window.show()) {
            qFatal("the window did not show");
        }
        return view;
    }
    // Nothing is clicked here: opening the view starts the join by itself. Both conditions are
    // awaited, so a caller gets a view that is in the call and has no join still running; a join
    // that takes longer than ten seconds ends the run.
    VoiceChannelView* openLounge()
    {
        auto* view = show(new VoiceChannelView(c, lounge, QStringLiteral("Lounge")));
        if (!QTest::qWaitFor([&] { return view->isConnectedHere() && !view->isJoining(); }, 10000)) {
            qFatal("the view did not join");
        }
        return view;
    }
    // The lounge with Bo in it too, both rows shown.
    VoiceChannelView* openLoungeWithOther()
    {
        // Bo goes into the channel before the view opens, so he is already among the people when
        // the view joins.
        voiceState().join(other.id, lounge);
        VoiceChannelView* view = openLounge();
        // Two tiles in the list are not enough: both must be visible, since callers send them
        // focus, keys and menu events.
        const auto shown = [view] {
            const auto tiles = view->userTiles();
            return tiles.size() == 2 && tiles.first()->isVisible() && tiles.last()->isVisible();
        };
        if (!QTest::qWaitFor(shown, 10000)) {
            qFatal("the rows did not show");
        }
        return view;
    }
    QStringList sounds() { return c.read(notificationSoundServiceProvider.ref()).value()->voiceSounds(); }
    QList<ostrim::detail::ToastHost*> toasts() const { return test::toastsOnShow(window.window.get()); }
    // Null while no toast shows, so tests wait with QTRY_VERIFY(f.lastToast()) before they read
    // its message, kind or lifetime.
    ostrim::detail::ToastHost* lastToast()
    {
        const auto all = toasts();
        return all.isEmpty() ? nullptr : all.last();
    }
    // Checks the accessible names before it takes the picture, so a test that grabs a view covers
    // its names as well.
    void grab(QWidget* w, const QString& name)
    {
        OSTRIM_VERIFY_NAMED(w);
        OSTRIM_VERIFY_GRAB(test::grabView(w, name));
    }
};

} // namespace

// Tests that need a call build their own ViewsFixture, so rooms, sounds, toasts and stored
// settings do not carry over from one test or data row to the next. A slot ending in _data
// supplies the rows of the slot with the same name.
class VoiceViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aTileShowsInitialsAsEverywhereElse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Two names give the first letter of each, Bob Tanaka as BT. A single name gives its first
        // two letters in capitals, bob as BO.
        QTest::newRow("two names") << "Bob Tanaka" << "BT";
        QTest::newRow("one name") << "bob" << "BO";
    }
    // A person in the voice view has the two letters the member list and the messages give them.
    void aTileShowsInitialsAsEverywhereElse()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        ostrim::detail::VoiceUserTile tile({.userId = QStringLiteral("u9"), .name = name});
        QCOMPARE(tile.shownInitials(), initials);
    }

    void aTilesChipsTakeTheThemeOfTheViewTheyAreIn_data()
    {
        QTest::addColumn<bool>("muted"); // else sharing
        QTest::addColumn<bool>("switched");
        QTest::newRow("muted, the tile made before it is put in a light view") << true << false;
        QTest::newRow("sharing, the tile made before it is put in a light view") << false << false;
        QTest::newRow("muted, the theme switched to light while shown") << true << true;
        QTest::newRow("sharing, the theme switched to light while shown") << false << true;
    }
    // "Muted" and "Sharing" beside a person's name are drawn in the colours of the theme the
    // tile is shown in, wherever it was made and whatever theme it was shown in before.
    void aTilesChipsTakeTheThemeOfTheViewTheyAreIn()
    {
        QFETCH(bool, muted);
        QFETCH(bool, switched);
        QWidget window;
        // The window begins in the theme the tile must not keep: dark when the switch comes later,
        // else already light, so that only the tile's making lies outside a light view.
        AppTheme::attach(&window, switched ? HalvoColors::dark() : HalvoColors::light());
        auto* layout = new QVBoxLayout(&window);
        // The tile is made without a parent, so it belongs to no themed window yet; the layout
        // then moves it into this one. Exactly one of muted and streaming is set, so one of the
        // two chips is expected.
        auto* tile = new ostrim::detail::VoiceUserTile(
            {.userId = QStringLiteral("u9"), .name = QStringLiteral("Bob"), .muted = muted, .streaming = !muted});
        layout->addWidget(tile);
        window.resize(320, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The switch comes only after the window is exposed, so the tile has already been shown in
        // the dark theme when the light one arrives.
        if (switched) {
            AppTheme::attach(&window, HalvoColors::light());
        }
        const QString label = muted ? QStringLiteral("Muted") : QStringLiteral("Sharing");
        QWidget* chip = nullptr;
        // The chip is found by its accessible name, the same word a person reads on it. If several
        // widgets carried the name, the last one found would be used.
        for (QWidget* w : tile->findChildren<QWidget*>()) {
            chip = w->accessibleName() == label ? w : chip;
        }
        QVERIFY(chip);
        const QColor want = muted ? HalvoColors::light().danger : HalvoColors::light().accent;
        const QColor stale = muted ? HalvoColors::dark().danger : HalvoColors::dark().accent;
        // The picture is cut out of the window at the chip's place, which gives the chip as drawn
        // on the tile and not by itself.
        const QImage shown = window.grab(QRect(chip->mapTo(&window, QPoint(0, 0)), chip->size())).toImage();
        // A pixel matches when red, green and blue are each within 8 of the colour: 200 against
        // 208 counts, 200 against 209 does not. That leaves room for small rounding and blending
        // at the edges of letters.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
                   && std::abs(a.blue() - b.blue()) <= 8;
        };
        int wanted = 0;
        int stalePixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                wanted += near(shown.pixelColor(x, y), want) ? 1 : 0;
                stalePixels += near(shown.pixelColor(x, y), stale) ? 1 : 0;
            }
        }
        // More than five matching pixels show that the light colour is really drawn and not met by
        // chance at an edge. Not one pixel may be near the dark theme's colour, so a chip drawn
        // partly in the old colour fails too.
        QVERIFY2(wanted > 5, qPrintable(QStringLiteral("%1 pixels of the light colour").arg(wanted)));
        QCOMPARE(stalePixels, 0);
    }

    // One opening gives one room and one join sound, and swaps the bars: the control bar shows and
    // the join bar is hidden.
    void openingJoinsWithASound()
    {
        ViewsFixture f;
        VoiceChannelView* view = f.openLounge();
        QCOMPARE(f.sounds(), QStringList{kJoin});
        QCOMPARE(f.script->rooms.size(), 1);
        QVERIFY(view->controlBar()->isVisible());
        QVERIFY(!view->joinBar()->isVisible());
        f.grab(view, QStringLiteral("voice-view-connected.png"));
    }

    // In a call the view's one strip above the people tells the call's state beside the
    // microphone's level; out of it no strip shows at all (none holding a lone glyph), and the
    // audio settings are at hand in both, beside the call's buttons or beside Join Voice.
    void oneStripTellsTheCallAndNoneShowsOutOfIt()
    {
        ViewsFixture f;
        VoiceChannelView* view = f.openLounge();
        // Looks through the whole view, because the button has a different place in the call and
        // out of it. A hidden button of that name does not count, so each state must show one of
        // its own.
        auto settingsShown = [view] {
            for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
                if (b->accessibleName() == QLatin1String("Audio Settings") && b->isVisible()) {
                    return true;
                }
            }
            return false;
        };
        auto* state = view->findChild<QWidget*>(QStringLiteral("voiceCallState"));
        auto* level = view->findChild<QWidget*>(QStringLiteral("voiceLevelStrip"));
        QVERIFY(state && level);
        QTRY_VERIFY(state->isVisible() && level->isVisible());
        // The level strip's rectangle is put into the view's coordinates, and the centre of the
        // call state must fall inside it. This proves the two share one strip without fixing where
        // in it the state sits.
        const QRect strip(level->mapTo(view, QPoint()), level->size());
        QVERIFY(strip.contains(state->mapTo(view, state->rect().center())));
        QCOMPARE(strip.top(), 0); // nothing above it
        QVERIFY(settingsShown());
        f.grab(view, QStringLiteral("voice-view-strip.png"));

        QAbstractButton* leave = nullptr;
        // The search stays inside the control bar, so the button pressed is the one among the
        // call's buttons.
        for (QAbstractButton* b : view->controlBar()->findChildren<QAbstractButton*>()) {
            if (b->accessibleName() == QLatin1String("Disconnect")) {
                leave = b;
            }
        }
        QVERIFY(leave);
        QTest::mouseClick(leave, Qt::LeftButton);
        QTRY_VERIFY(view->joinBar()->isVisible());
        QVERIFY(!level->isVisible());
        // Whatever shows first sits where the view starts: the main area, not a strip.
        int top = view->height();
        // top starts at the view's height and falls to the smallest y of a visible child, so a
        // view with nothing visible would fail the check for 0. Children a pixel high or less are
        // passed over. One that starts at 0 must be taller than half the view, which at a height
        // of 640 means more than 320.
        for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && child->height() > 1) {
                top = std::min(top, child->y());
                if (child->y() == 0) {
                    QVERIFY2(child->height() > view->height() / 2, qPrintable(child->objectName()));
                }
            }
        }
        QCOMPARE(top, 0);
        QVERIFY(settingsShown());
        f.grab(view, QStringLiteral("voice-view-left.png"));
    }

    // The call is joined before the view exists, so the view has to take over the running call:
    // still one room, and no join sound.
    void theCallItIsInIsAttachedToNotJoinedAgain()
    {
        ViewsFixture f;
        f.joined();
        auto* view = f.show(new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge")));
        // Checked without waiting: the view must know the call as soon as it is shown, with no
        // spell of connecting in between.
        QVERIFY(view->isConnectedHere());
        QVERIFY(view->badgeText().startsWith(QLatin1String("Connected")));
        // A second join would come a little later. Settling first gives it time to appear,
        // otherwise the checks for one room and no sound could pass too early.
        ServersFixture::settle();
        QCOMPARE(f.script->rooms.size(), 1);
        QVERIFY(f.sounds().isEmpty());
    }

    // Moving from one channel to another is heard as a single join: the studio is left with one
    // request, but no leave sound is played for it.
    void anotherChannelsViewLeavesTheCallWithoutASound()
    {
        ViewsFixture f;
        f.joined(f.studio);
        // Clears what joining the studio sent, so the count of leaves covers only the move.
        f.backend.clearRequests();
        VoiceChannelView* view = f.openLounge();
        QCOMPARE(f.posts("/voice/leave"), 1);
        QCOMPARE(f.sounds(), QStringList{kJoin});
        QCOMPARE(f.voiceState().channelOf(f.account.id), f.lounge);
        QVERIFY(view->isConnectedHere());
    }

    void aSecondJoinWhileOneRunsDoesNothing()
    {
        ViewsFixture f;
        // Holding connect keeps the first join under way for as long as the test needs. Without it
        // the join could finish before the second call to _joinVoice(), and nothing would be
        // tested.
        f.script->held.insert(QStringLiteral("connect"));
        auto* view = f.show(new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge")));
        QTRY_VERIFY(view->isJoining());
        QCOMPARE(view->mainText(), QStringLiteral("Connecting to voice..."));
        view->_joinVoice();
        f.script->held.clear();
        QTRY_VERIFY(view->isConnectedHere() && !view->isJoining());
        // The token is asked for once per join, so a single request shows that the second call
        // returned without starting a join of its own.
        QCOMPARE(f.posts("/voice/token"), 1);
    }

    void aFailedJoinOffersToJoinAgain()
    {
        ViewsFixture f;
        // The failure is meant for the next connect only, so the press on the join button at the
        // end of the test goes through.
        f.script->failNext(QStringLiteral("connect"), QStringLiteral("the voice server is down"));
        auto* view = f.show(new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge")));
        QTRY_VERIFY(f.lastToast());
        QCOMPARE(f.lastToast()->message(), QStringLiteral("Failed to join voice: the voice server is down"));
        QVERIFY(f.lastToast()->kind() == (ToastKind::error));
        QCOMPARE(f.lastToast()->lifetime(), 6000ms);
        // A failed join must also clear the joining state. If it stayed set, the view would go on
        // as if connecting and the join button could not start over.
        QVERIFY(!view->isJoining());
        QVERIFY(view->joinBar()->isVisible());
        QVERIFY(!view->controlBar()->isVisible());
        // The list empties once the backend has been told of the leave.
        QTRY_COMPARE(view->mainText(), QStringLiteral("No one is in voice"));
        f.grab(view, QStringLiteral("voice-view-not-joined.png"));
        view->joinButton()->click();
        QTRY_VERIFY(view->isConnectedHere());
    }

    // A token the backend refuses is told in the sentence its answer gives.
    void aRefusedTokenIsToldInWords_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("told");
        // The three rows cover the three sources of the sentence: the error text in the answer, a
        // general sentence when the answer has none, and for 403 a fixed sentence even though the
        // answer carries the text "no".
        QTest::newRow("the backend's words") << 500 << QByteArray(R"({"error":"Voice is off today"})") << "Voice is off today";
        QTest::newRow("no words") << 502 << QByteArray("{}") << "the server did not answer.";
        QTest::newRow("forbidden") << 403 << QByteArray(R"({"error":"no"})") << "You don't have permission to do that here.";
    }
    void aRefusedTokenIsToldInWords()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, told);
        ViewsFixture f;
        // The refusal is in place before the view is made, since opening the view asks for the
        // token at once.
        dev::Injection refusal{QStringLiteral("POST"), QStringLiteral("/voice/token")};
        refusal.status = status;
        refusal.body = body;
        f.backend.inject(refusal);
        auto* view = f.show(new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge")));
        QTRY_VERIFY(f.lastToast());
        QCOMPARE(f.lastToast()->message(), QStringLiteral("Failed to join voice: ") + told);
        QVERIFY(!view->isJoining());
        QVERIFY(view->joinBar()->isVisible());
    }

    // With no voice engine in this run a join says why at once, and nobody sees a join and
    // a leave of this user.
    void aMissingEngineIsToldWithoutAnnouncing()
    {
        ViewsFixture f;
        const QString problem = QStringLiteral("Voice is unavailable: the voice engine library is missing (x.so)");
        // Overridden before the view is made, so its first join already finds the problem.
        f.c.overrideProvider(voiceEngineProblemProvider.ref(), [problem] {
            return std::make_unique<state::StateHolder<QString>>([problem](auto&) { return problem; });
        });
        // With this the toast would read the same even if the join went all the way to the room.
        // The message therefore does not prove an early stop; the counts of zero requests and the
        // empty list of rooms below do.
        f.script->failNext(QStringLiteral("connect"), problem); // as a room on no engine would
        f.backend.clearRequests();
        auto* view = f.show(new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge")));
        QTRY_VERIFY(f.lastToast());
        QCOMPARE(f.lastToast()->message(), QStringLiteral("Failed to join voice: ") + problem);
        QVERIFY(!view->isJoining());
        QVERIFY(view->joinBar()->isVisible());
        // No token, join or leave may have been sent: a join announced and then taken back would
        // show this user coming and going to the others.
        QCOMPARE(f.posts("/voice/token"), 0);
        QCOMPARE(f.posts("/voice/join"), 0);
        QCOMPARE(f.posts("/voice/leave"), 0);
        QVERIFY(f.script->rooms.isEmpty());
    }

    void theBadgeCountsThePeople_data()
    {
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("badge");
        // The badge counts this user too: nobody else gives "1 person" in the singular, two others
        // give "3 people".
        QTest::newRow("only me") << 0 << "Connected · 1 person";
        QTest::newRow("three") << 2 << "Connected · 3 people";
    }
    void theBadgeCountsThePeople()
    {
        QFETCH(int, others);
        QFETCH(QString, badge);
        ViewsFixture f;
        // Cy is made a member of the server in both rows, but joins the channel only in the
        // second, so the badge must count the people in voice and not the members.
        const auto third = f.backend.createUser(QStringLiteral("cy@example.com"), QStringLiteral("cy"),
                                                QStringLiteral("pass phrase"), QStringLiteral("Cy"));
        f.servers().addMember(f.serverId, third.id);
        if (others > 0) {
            f.voiceState().join(f.other.id, f.lounge);
            f.voiceState().join(third.id, f.lounge);
        }
        // The log has to exist before the view opens, or the announcement made on joining would be
        // missed.
        test::AccessibleEventLog log;
        VoiceChannelView* view = f.openLounge();
        QTRY_COMPARE(view->badgeText(), badge);
        // Said where the focus is, as it is seen, once.
        QTRY_COMPARE(log.spoken().count(badge + QLatin1Char('.')), 1);
    }

    // The connection drops: the badge says the engine is trying, not "Connected"; when it
    // gives up the view says so in an error and offers to join again.
    void aDroppedConnectionIsShownUntilItComesBackOrEnds()
    {
        ViewsFixture f;
        VoiceChannelView* view = f.openLounge();
        QTRY_VERIFY(view->badgeText().startsWith(QLatin1String("Connected")));
        ScriptedRoom* room = f.room();
        // The room's state is a plain field, so the change has to be announced by hand with
        // changed(); the view learns of it from that signal.
        room->state = voice::RoomConnectionState::reconnecting;
        Q_EMIT room->changed();
        QTRY_COMPARE(view->badgeText(), QStringLiteral("Reconnecting…"));
        // The state shown says it, in the warning's colour while the line is down.
        auto* shown = view->findChild<ostrim::detail::Chip*>(QStringLiteral("voiceCallState"));
        QVERIFY(shown);
        const HalvoColors& colors = HalvoColorsContext::colors(view);
        QCOMPARE(shown->text(), QStringLiteral("Reconnecting…"));
        QCOMPARE(shown->shownColor(), colors.warning);
        f.grab(view, QStringLiteral("voice-view-reconnecting.png"));
        // Coming back must undo both the words and the colour. The chip found earlier is checked
        // again, so the same widget has to follow the state.
        room->state = voice::RoomConnectionState::connected;
        Q_EMIT room->changed();
        QTRY_VERIFY(view->badgeText().startsWith(QLatin1String("Connected")));
        QCOMPARE(shown->text(), view->badgeText());
        QCOMPARE(shown->shownColor(), colors.statusOnline);

        // Here the room ends the call, not the user, so the view has to give the reason in an
        // error, show the join bar again and take this user out of the channel's voice state.
        room->state = voice::RoomConnectionState::disconnected;
        Q_EMIT room->changed();
        QTRY_VERIFY(f.lastToast());
        QCOMPARE(f.lastToast()->message(),
                 QStringLiteral("Lost the connection to voice and could not get it back. You have left the call."));
        QVERIFY(f.lastToast()->kind() == ToastKind::error);
        QTRY_VERIFY(view->joinBar()->isVisible());
        QTRY_VERIFY(f.voiceState().channelOf(f.account.id).isEmpty());
    }

    // With no people in the list the count is left out altogether: the badge reads "Connected" and
    // not "0 people".
    void emptyListReadsJustConnected()
    {
        ViewsFixture f;
        f.joined();
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/users"), 100, 200, R"({"users":[]})"});
        // The number of requests before the view opens. Only a count above it, with everything
        // answered, shows that the view's own empty list has arrived; until then the badge could
        // read the same for lack of any list.
        const int asked = f.backend.count(QStringLiteral("GET"), QStringLiteral("/users"));
        auto* view = f.show(new VoiceChannelView(f.c, f.lounge, QStringLiteral("Lounge")));
        // Once the shown channel's empty list has come.
        QTRY_VERIFY(f.backend.count(QStringLiteral("GET"), QStringLiteral("/users")) > asked && f.allAnswered());
        QCOMPARE(view->badgeText(), QStringLiteral("Connected"));
    }

    void peopleComingAndGoingPlayOneSoundOfEach()
    {
        ViewsFixture f;
        VoiceChannelView* view = f.openLounge();
        ScriptedRoom& room = *f.room();
        // Two at once: one sound.
        room.remotes.append({QStringLiteral("a"), QStringLiteral("a"), {}, std::nullopt});
        room.remotes.append({QStringLiteral("b"), QStringLiteral("b"), {}, std::nullopt});
        Q_EMIT room.changed();
        // The first join sound is this user's own, the second stands for a and b together: sounds
        // go by the change, not by the number of people.
        QCOMPARE(f.sounds(), (QStringList{kJoin, kJoin}));
        // One comes while another goes: the join, then the leave.
        room.remotes.removeFirst();
        // The room goes from a and b to b and c and holds two people before and after. Comparing
        // sizes would miss this; who is there has to be compared.
        room.remotes.append({QStringLiteral("c"), QStringLiteral("c"), {}, std::nullopt});
        Q_EMIT room.changed();
        QCOMPARE(f.sounds(), (QStringList{kJoin, kJoin, kJoin, kLeave}));
        // The own leave.
        view->_leaveVoice();
        QCOMPARE(f.sounds().last(), kLeave);
        QTRY_VERIFY(!view->isConnectedHere());
        QVERIFY(view->joinBar()->isVisible());
    }

    void ownLevelWord_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("word");
        // Speaking starts strictly above 0.02, so 0.021 speaks and 0.02 itself is silent. Muted
        // wins over the level: 0.5 reads "Muted".
        QTest::newRow("just speaking") << 0.021 << false << "Speaking";
        QTest::newRow("just silent") << 0.02 << false << "Silent";
        QTest::newRow("muted") << 0.5 << true << "Muted";
    }
    void ownLevelWord()
    {
        QFETCH(double, level);
        QFETCH(bool, muted);
        QFETCH(QString, word);
        ViewsFixture f;
        VoiceChannelView* view = f.openLounge();
        if (muted) {
            f.run(f.session().toggleMute());
        }
        f.c.read(voiceAudioLevelProvider.ref()).set(level);
        QCOMPARE(view->levelWord(), word);
        QTRY_VERIFY(tileOf(view, f.account.id));
        // The tile's speaking flag is expected to follow the level alone. In the muted row 0.5
        // still sets it, while the view's word is "Muted".
        QCOMPARE(tileOf(view, f.account.id)->info().speaking, level > 0.02);
    }

    void aPersonsMenuSetsTheirVolumeAndLocalMute()
    {
        ViewsFixture f;
        f.voiceState().join(f.other.id, f.lounge);
        VoiceChannelView* view = f.openLounge();
        // Bo is needed in two places: the voice state gives him a row in the view, and the room's
        // remote gives him a sound whose gain can be read.
        f.room()->addRemote(f.other.id);
        QTRY_VERIFY(tileOf(view, f.account.id) && tileOf(view, f.other.id));
        // Nothing for the own row.
        view->_showUserContextMenu(QPoint(10, 10), f.account.id, QStringLiteral("Ada"));
        QVERIFY(!view->userMenu());

        view->_showUserContextMenu(QPoint(10, 10), f.other.id, QStringLiteral("Bo"));
        QVERIFY(view->userMenu());
        ostrim::detail::VolumeSliderItem* volume = view->userMenu()->volumeItem();
        QCOMPARE(volume->text(), QStringLiteral("Volume: 100%"));
        QCOMPARE(view->userMenu()->muteLabel(), QStringLiteral("Mute User"));
        // One move of the slider must reach three places at once: the text as 150%, the stored
        // volumes under Bo's id as 1.5, and the gain in the room as 1.5.
        volume->slider()->moveTo(1.5);
        QCOMPARE(volume->text(), QStringLiteral("Volume: 150%"));
        QCOMPARE(f.c.read(userVolumeProvider.ref()).value().value(f.other.id), 1.5);
        QCOMPARE(f.gainOf(f.other.id), 1.5);
        view->userMenu()->chooseMute();
        QTRY_COMPARE(tileOf(view, f.other.id)->chipLabels(), QStringList{"Locally Muted"});
        // Heard with the name, as it is seen beside it.
        QVERIFY2(tileOf(view, f.other.id)->accessibleName().endsWith(QStringLiteral(", Locally Muted")),
                 qPrintable(tileOf(view, f.other.id)->accessibleName()));
        QCOMPARE(f.gainOf(f.other.id), 0.0);
        // The menu is opened afresh, because its label is to follow the mute set a moment ago.
        view->_showUserContextMenu(QPoint(10, 10), f.other.id, QStringLiteral("Bo"));
        QCOMPARE(view->userMenu()->muteLabel(), QStringLiteral("Unmute User"));
    }

    void aSecondaryClickOnlyOnOthersRows()
    {
        ViewsFixture f;
        VoiceChannelView* view = f.openLoungeWithOther();
        QSignalSpy own(tileOf(view, f.account.id), &ostrim::detail::VoiceUserTile::menuRequested);
        QSignalSpy theirs(tileOf(view, f.other.id), &ostrim::detail::VoiceUserTile::menuRequested);
        for (auto* tile : {tileOf(view, f.account.id), tileOf(view, f.other.id)}) {
            // The event goes straight to each tile with its place in both tile and screen
            // coordinates, as a real right click would carry. The own tile gets the same event and
            // must stay quiet.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), tile->mapToGlobal(QPoint(20, 20)));
            QCoreApplication::sendEvent(tile, &event);
        }
        QCOMPARE(own.size(), 0);
        QCOMPARE(theirs.size(), 1);
    }

    // The people are one stop of the Tab chain, walked with the arrows; Return and the Menu
    // key ask for a person's menu where a right click would, never on the own row.
    void thePeopleTakeTheKeyboard()
    {
        ViewsFixture f;
        VoiceChannelView* view = f.openLoungeWithOther();
        tileOf(view, f.account.id)->setFocus(Qt::TabFocusReason);
        QCOMPARE(test::accessible(tileOf(view, f.account.id))->role(), QAccessible::ListItem);
        // The own row has the focus here, so both keys reach it and neither may open a menu.
        test::press(Qt::Key_Return);
        test::press(Qt::Key_Menu);
        QVERIFY(!view->userMenu());
        // The order of the two rows is not taken for granted: if the own row is first, Bo is below
        // it and Down leads to him, otherwise Up does.
        test::press(view->userTiles().indexOf(tileOf(view, f.account.id)) == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), tileOf(view, f.other.id));
        // Shift+F10 is the other usual key for a context menu. Each pass opens the menu, closes it
        // with Escape and checks that the focus is back on Bo's row, which the second pass needs
        // to start from.
        for (const auto& [key, mods] : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
            test::press(key, mods);
            QTRY_VERIFY(view->userMenu() && view->userMenu()->isVisible());
            test::press(Qt::Key_Escape);
            // The popup has to be gone before the window is activated again, or the focus checked
            // below could still belong to the menu.
            QTRY_VERIFY(!QApplication::activePopupWidget());
            // The offscreen platform leaves no window active after a menu; a desktop does.
            f.window.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f.window.window.get()));
            QCOMPARE(QApplication::focusWidget(), tileOf(view, f.other.id));
        }
        // Only one of the rows is a stop of the Tab chain.
        int stops = 0;
        for (auto* tile : view->userTiles()) {
            stops += (tile->focusPolicy() & Qt::TabFocus) ? 1 : 0;
        }
        QCOMPARE(stops, 1);
    }

    void sharesAndTheirLabels()
    {
        ViewsFixture f;
        f.voiceState().join(f.other.id, f.lounge);
        VoiceChannelView* view = f.openLounge();
        auto theirs = std::make_shared<ScriptedVideo>(demoScreen(QSize(320, 180), Qt::red), true);
        f.room()->addRemote(f.other.id, theirs);
        QTRY_VERIFY(view->shownShare());
        // Named as the channel lists them, not by their id.
        QCOMPARE(view->shownShareLabel(), QStringLiteral("Bo"));
        // Bo's share goes on while the own one starts. The view turns to the own share, labelled
        // "You", and still has both tracks, so the newer one does not replace the other.
        f.run(f.session().toggleScreenShare(QStringLiteral("screen:0")));
        QTRY_COMPARE(view->shownShareLabel(), QStringLiteral("You"));
        QCOMPARE(view->_screenShareTracks().size(), 2);
        QVERIFY(view->shareBanner()->isVisible());
        QCOMPARE(view->shareButton()->label(), QStringLiteral("Stop Share"));
        f.grab(view, QStringLiteral("voice-view-sharing.png"));
    }

    void theShareControl_data()
    {
        QTest::addColumn<QString>("choice"); // a source id, or "" to cancel
        QTest::addColumn<QString>("failure"); // a scripted failure of "capture"
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("seconds");
        QTest::newRow("cancelled") << "" << "" << "" << 0;
        QTest::newRow("started") << "screen:1" << "" << "Screen sharing started at 1080p · 30 fps" << 2;
        // The scripted failure picks the words and the time: "permission denied" is told as
        // blocked for 8 seconds, while another failure is told as failed for 4. A start is told
        // for 2.
        QTest::newRow("blocked") << "screen:1" << "permission denied" << "Screen sharing was blocked. Please try again." << 8;
        QTest::newRow("failed") << "screen:1" << "no such screen" << "Screen sharing failed. Please try again." << 4;
    }
    void theShareControl()
    {
        QFETCH(QString, choice);
        QFETCH(QString, failure);
        QFETCH(QString, toast);
        QFETCH(int, seconds);
        ViewsFixture f;
        // Replaces the listing of real screens with one fixed source, so the picker has exactly
        // one tile whatever machine the test runs on.
        f.c.overrideProvider(captureSourceListerProvider.ref(), [] {
            return std::make_unique<state::StateHolder<CaptureSourceLister>>([](auto&) {
                return CaptureSourceLister([]() -> QCoro::Task<QList<voice::CaptureSource>> {
                    co_return QList<voice::CaptureSource>{{QStringLiteral("screen:1"), QStringLiteral("One"), {}, {}}};
                });
            });
        });
        VoiceChannelView* view = f.openLounge();
        if (!failure.isEmpty()) {
            f.script->failNext(QStringLiteral("capture"), failure);
        }
        // The call returns while the picker is still open, so the test can go on, find the dialog
        // and answer it.
        view->_toggleScreenShare();
        DialogHost* host = DialogHost::of(f.window.window.get());
        QTRY_VERIFY(host->topRoute());
        auto* picker = qobject_cast<ostrim::detail::ScreenSourcePicker*>(host->topRoute()->content());
        QVERIFY(picker);
        QTRY_COMPARE(picker->tiles().size(), 1);
        // Counted before the choice, so that only a toast caused by the choice is taken for its
        // answer.
        const int toastsBefore = int(f.toasts().size());
        if (choice.isEmpty()) {
            picker->cancelButton()->click();
        } else {
            QTest::mouseClick(picker->tiles().first(), Qt::LeftButton);
        }
        QTRY_VERIFY(!host->topRoute());
        // A cancelled choice must leave no trace. Settling gives a late toast or capture time to
        // appear before the test checks that there is none.
        ServersFixture::settle();
        if (toast.isEmpty()) {
            QCOMPARE(f.toasts().size(), toastsBefore);
            QCOMPARE(f.script->count("capture"), 0);
            return;
        }
        QTRY_VERIFY(f.toasts().size() > toastsBefore);
        QCOMPARE(f.lastToast()->message(), toast);
        QCOMPARE(f.lastToast()->lifetime(), std::chrono::milliseconds(seconds * 1000));
        QVERIFY(f.lastToast()->kind() == (failure.isEmpty() ? ToastKind::info : ToastKind::error));
        QCOMPARE(f.state().streaming, failure.isEmpty());
    }

    void thePicker()
    {
        ViewsFixture f;
        // The switches are shared with the lister, which is called again on each refresh, so the
        // test can change its behaviour while the picker is open.
        auto pending = std::make_shared<bool>(true);
        auto fail = std::make_shared<bool>(true);
        f.c.overrideProvider(captureSourceListerProvider.ref(), [pending, fail] {
            return std::make_unique<state::StateHolder<CaptureSourceLister>>([pending, fail](auto&) {
                return CaptureSourceLister([pending, fail]() -> QCoro::Task<QList<voice::CaptureSource>> {
                    // Sleeping inside the loop hands control back to the event loop, so the picker
                    // stays loading and can still be looked at until the test lets go.
                    while (*pending) {
                        co_await QCoro::sleepFor(1ms);
                    }
                    if (*fail) {
                        throw std::runtime_error("the capture service is off");
                    }
                    // Neither source has a name, so the tiles have to fall back on the type:
                    // "Screen" for the one and "Window" for the other.
                    co_return QList<voice::CaptureSource>{
                        {QStringLiteral("screen:0"), QString(), voice::CaptureSource::Type::screen, {}},
                        {QStringLiteral("window:9"), QString(), voice::CaptureSource::Type::window, {}}};
                });
            });
        });
        auto* picker = f.show(new ostrim::detail::ScreenSourcePicker(f.c), QSize(720, 520));
        QVERIFY(picker->isLoading());
        // Refresh is off while a listing runs, so a second one cannot be started over it. It must
        // come back after a failure too, being the way to try again.
        QVERIFY(!picker->refreshButton()->isEnabled());
        *pending = false;
        QTRY_VERIFY(!picker->isLoading());
        QVERIFY(picker->refreshButton()->isEnabled());
        QCOMPARE(picker->bodyText(), QStringLiteral("Could not list screens.\nthe capture service is off"));
        *fail = false;
        picker->refreshButton()->click();
        QTRY_COMPARE(picker->tiles().size(), 2);
        QCOMPARE(picker->tiles()[0]->accessibleName(), QStringLiteral("Screen"));
        QCOMPARE(picker->tiles()[1]->accessibleName(), QStringLiteral("Window"));
        QVERIFY(picker->refreshButton()->isEnabled());
    }

    void brightnessDimsEveryShare_data()
    {
        QTest::addColumn<double>("brightness");
        QTest::addColumn<double>("dim");
        QTest::addColumn<QString>("percent");
        QTest::newRow("full") << 1.0 << 0.0 << "100%";
        QTest::newRow("three quarters") << 0.75 << 0.25 << "75%";
        // The dimming is one minus the brightness, and the brightness stops at 0.5: asking for 0.2
        // gives 0.5, so a dimming of 0.5, "50%" shown and 0.5 stored.
        QTest::newRow("held at the floor") << 0.2 << 0.5 << "50%";
    }
    void brightnessDimsEveryShare()
    {
        QFETCH(double, brightness);
        QFETCH(double, dim);
        QFETCH(QString, percent);
        ViewsFixture f;
        // Starts from a value that none of the rows asks for, so in each row the move of the
        // slider is a real change.
        f.c.read(screenShareBrightnessProvider.ref()).set(0.6);
        auto track = std::make_shared<ScriptedVideo>(demoScreen(QSize(160, 90), Qt::blue), true);
        // A picture of 160 by 90 in a square of 320 is scaled to 320 by 180, which leaves 140
        // pixels of height, 70 above and 70 below.
        auto* video = f.show(new ScreenShareVideo(f.c, track), QSize(320, 320));
        auto* control = f.show(new ScreenShareBrightnessControl(f.c), QSize(220, 32));
        QVERIFY(!control->isExpanded());
        QCOMPARE(control->button()->toolTip(), QStringLiteral("Screen share brightness"));
        control->button()->click();
        QCOMPARE(control->button()->toolTip(), QStringLiteral("Hide brightness"));
        // Opened, the slider is a control a reader names too.
        control->show();
        OSTRIM_VERIFY_NAMED(control);
        // The control and the video are not connected to each other by the test: moving the slider
        // must reach the video through the shared brightness setting.
        control->slider()->slider()->moveTo(brightness);
        // qFuzzyCompare does not work against zero, and the first row expects a dimming of exactly
        // 0, so both sides are raised by one.
        QVERIFY(qFuzzyCompare(video->dimOpacity() + 1, dim + 1));
        QCOMPARE(control->percentText(), percent);
        QCOMPARE(f.prefsStore.doubleValue(voicekeys::brightness), std::optional<double>(std::max(0.5, brightness)));
        // Fitted, never cropped: letterboxed in the square.
        QCOMPARE(video->pictureRect(), QRectF(0, 70, 320, 180));
    }

    void qualityChoicesAreStored()
    {
        ViewsFixture f;
        auto* controls = f.show(new ScreenShareQualityControls(f.c), QSize(240, 32));
        QCOMPARE(controls->resolutionSelect()->shownText(), QStringLiteral("1080p"));
        QCOMPARE(controls->frameRateSelect()->shownText(), QStringLiteral("30 fps"));
        // The setting is changed from outside the controls, and both selects must follow it. The
        // texts checked before are the defaults, as nothing has been stored yet.
        f.c.read(screenShareQualityProvider.ref()).set({ScreenShareResolution::p720, ScreenShareFrameRate::fps60});
        QCOMPARE(controls->resolutionSelect()->shownText(), QStringLiteral("720p"));
        QCOMPARE(controls->frameRateSelect()->shownText(), QStringLiteral("60 fps"));
    }

    void meter_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("lit");
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("loud");
        QTest::newRow("0.001: nothing") << 0.001 << 0 << 0 << 0;
        QTest::newRow("0.01: a third") << 0.01 << 10 << 10 << 0;
        QTest::newRow("0.2") << 0.2 << 22 << 18 << 4;
        // All 30 segments are lit, 18 of them good and 8 loud; the remaining four are the clipping
        // ones, from 26 on.
        QTest::newRow("0.34: all") << 0.34 << 30 << 18 << 8;
    }
    void meter()
    {
        QFETCH(double, level);
        QFETCH(int, lit);
        QFETCH(int, good);
        QFETCH(int, loud);
        QCOMPARE(MicLevelMeter::litSegments(level), lit);
        int goodLit = 0;
        int loudLit = 0;
        // Segments light up from index 0 upwards, so the first lit ones are the ones to sort into
        // zones. At 0.2 that is 0 to 21, with 18 good and 4 loud.
        for (int i = 0; i < lit; ++i) {
            goodLit += MicLevelMeter::zoneOf(i) == MicLevelMeter::Zone::good;
            loudLit += MicLevelMeter::zoneOf(i) == MicLevelMeter::Zone::loud;
        }
        QCOMPARE(goodLit, good);
        QCOMPARE(loudLit, loud);
        // The edge between loud and clipping is checked apart from the rows, since they count only
        // good and loud segments.
        QCOMPARE(MicLevelMeter::zoneOf(25), MicLevelMeter::Zone::loud);
        QCOMPARE(MicLevelMeter::zoneOf(26), MicLevelMeter::Zone::clipping);
    }

    void miniLevelBar_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("value");
        // The bar stays empty at 0.001, but at 0.002 already jumps to about a fifth, so quiet
        // speech can be seen. From 0.4 it is full.
        QTest::newRow("silence") << 0.001 << 0.0;
        QTest::newRow("a whisper shows a fifth") << 0.002 << 0.2048;
        QTest::newRow("a third fills it") << 0.4 << 1.0;
    }
    void miniLevelBar()
    {
        QFETCH(double, level);
        QFETCH(double, value);
        // Raised by one on both sides because the silent row expects 0, which qFuzzyCompare cannot
        // compare with.
        QVERIFY(qFuzzyCompare(ostrim::detail::MiniLevelBar::barValue(level) + 1, value + 1));
    }

    void deviceListing_data()
    {
        QTest::addColumn<QString>("accessFailure");
        QTest::addColumn<QList<MediaDevice>>("devices");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("microphone"); // what the select shows
        QTest::addColumn<QStringList>("microphones");
        QTest::addColumn<QStringList>("speakers");
        const MediaDevice def{"audioinput", "default", "Default"};
        const MediaDevice usb{"audioinput", "usb", "USB mic"};
        QTest::newRow("refused") << "NotAllowedError: Permission denied" << QList<MediaDevice>{} << ""
                                 << "Microphone access is blocked. Allow it in your system privacy settings, then retry."
                                 << "" << QStringList{} << QStringList{};
        QTest::newRow("broken") << "the audio service crashed" << QList<MediaDevice>{} << ""
                                << "Could not list audio devices: the audio service crashed" << "" << QStringList{}
                                << QStringList{};
        QTest::newRow("no devices") << "" << QList<MediaDevice>{} << "" << "" << "No microphone" << QStringList{}
                                    << QStringList{"Default speaker"};
        // With nothing stored, the entry with the id "default" is passed over and the first other
        // microphone is shown, here "USB mic", though "Default" comes first in the list.
        QTest::newRow("nothing stored: the first real one")
            << "" << QList<MediaDevice>{def, usb} << "" << "" << "USB mic" << QStringList{"Default", "USB mic"}
            << QStringList{"Default speaker"};
        // A stored microphone that is no longer there is not replaced by another: the select reads
        // "No microphone" while the USB one is still on offer.
        QTest::newRow("stored one gone") << "" << QList<MediaDevice>{usb} << "gone" << "" << "No microphone"
                                         << QStringList{"USB mic"} << QStringList{"Default speaker"};
        // Devices without a name are numbered within their own kind: the speaker is third in the
        // list but reads "Speaker 1".
        QTest::newRow("unnamed")
            << "" << QList<MediaDevice>{{"audioinput", "a", ""}, {"audioinput", "b", ""}, {"audiooutput", "c", ""}} << ""
            << "" << "Microphone 1" << QStringList{"Microphone 1", "Microphone 2"} << QStringList{"Speaker 1"};
    }
    void deviceListing()
    {
        QFETCH(QString, accessFailure);
        QFETCH(QList<MediaDevice>, devices);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        QFETCH(QString, microphone);
        QFETCH(QStringList, microphones);
        QFETCH(QStringList, speakers);
        ViewsFixture f;
        // The devices and any failure are set before the panel is made, because it starts listing
        // when it is constructed: it must be loading even before it is shown.
        f.devices->devices = devices;
        if (!accessFailure.isEmpty()) {
            f.devices->accessFailure = accessFailure;
        }
        if (!stored.isEmpty()) {
            f.c.read(selectedInputDeviceProvider.ref()).set(stored);
        }
        auto* panel = new VoiceDevicesPanel(f.c);
        QVERIFY(panel->isLoading());
        f.show(panel, QSize(560, 300));
        QTRY_VERIFY(!panel->isLoading());
        QCOMPARE(panel->error().value_or(QString()), error);
        if (!error.isEmpty()) {
            // Only a refusal that contains "NotAllowed" counts as blocked by the system; another
            // failure is still an error with a retry, but not a matter of permission.
            QCOMPARE(panel->permissionBlocked(), accessFailure.contains(QLatin1String("NotAllowed")));
            QVERIFY(panel->retryButton());
            // The cause is taken away before the retry, so the second listing succeeds and must
            // clear the error. The rows with an error end here and skip the checks of the selects
            // below.
            f.devices->accessFailure.reset();
            panel->retryButton()->click();
            QTRY_VERIFY(!panel->error() && !panel->isLoading());
            return;
        }
        QCOMPARE(panel->microphoneSelect()->shownText(), microphone);
        QCOMPARE(panel->microphoneRow()->description(),
                 devices.isEmpty() ? QStringLiteral("No microphone found") : QStringLiteral("What the channel hears"));
        // The test button goes by what is listed, not by what is chosen: with the stored
        // microphone gone it is still enabled, because the USB one is there.
        QCOMPARE(panel->testButton()->isEnabled(), !microphones.isEmpty());
        // What the panel shows as chosen is not stored.
        QCOMPARE(f.c.read(selectedInputDeviceProvider.ref()).value().value_or(QString()), stored);
        QStringList shownSpeakers;
        for (const MediaDevice& d : devices) {
            if (d.kind == QLatin1String("audiooutput")) {
                shownSpeakers << VoiceDevicesPanel::deviceLabel(d, int(shownSpeakers.size()) + 1);
            }
        }
        // With no speaker listed, the select's own text stands in for the list, which is how
        // "Default speaker" comes to be compared.
        QCOMPARE(shownSpeakers.isEmpty() ? QStringList{panel->speakerSelect()->shownText()} : shownSpeakers, speakers);
        QStringList shownMicrophones;
        int position = 0;
        for (const MediaDevice& d : devices) {
            if (d.kind == QLatin1String("audioinput")) {
                // The position is counted from 1 and only over microphones, in the same way as the
                // speakers above.
                shownMicrophones << VoiceDevicesPanel::deviceLabel(d, ++position);
            }
        }
        QCOMPARE(shownMicrophones, microphones);
    }

    void theMicrophoneTest()
    {
        ViewsFixture f;
        f.devices->devices = {{"audioinput", "default", "Default"}, {"audioinput", "usb", "USB mic"}, {"audioinput", "jack", "Jack"}};
        // Switched off before the test starts, so that one of the three constraints differs from
        // the others and a mix-up would show.
        f.c.read(noiseSuppressionEnabledProvider.ref()).set(false);
        auto* panel = f.show(new VoiceDevicesPanel(f.c), QSize(560, 300));
        QTRY_VERIFY(!panel->isLoading());
        panel->testButton()->click();
        QTRY_VERIFY(panel->isTesting());
        QCOMPARE(f.devices->streams.size(), 1);
        auto first = f.devices->streams.first();
        // The test opens the microphone that the panel shows, "usb", though nothing is stored: the
        // entry "default" is passed over here too. The processing settings go along, with noise
        // suppression as the one that is false.
        QCOMPARE(first->constraints, (AudioConstraints{true, false, true, QStringLiteral("usb")}));
        QCOMPARE(panel->testRow()->description(), QStringLiteral("Speak into your microphone…"));
        // A level coming from the stream moves the meter and changes the row's words at once, from
        // the invitation to speak to "Picking up audio".
        first->speak(0.2);
        QCOMPARE(panel->meter()->level(), 0.2);
        QCOMPARE(panel->testRow()->description(), QStringLiteral("Picking up audio"));
        QCOMPARE(panel->testButton()->label(), QStringLiteral("Stop"));
        QTest::qWait(200); // the meter eases to its level
        f.grab(panel, QStringLiteral("voice-devices-testing.png"));

        // Another microphone: the test moves over to it.
        panel->_onInputChanged(QStringLiteral("jack"));
        // The old microphone is stopped before the new one has opened, so the two are not open
        // together. The new stream comes later and is awaited.
        QVERIFY(first->isStopped());
        QTRY_COMPARE(f.devices->streams.size(), 2);
        QTRY_VERIFY(panel->isTesting());
        QCOMPARE(f.devices->streams.last()->constraints.deviceId, std::optional<QString>("jack"));
        // Unlike the microphone the panel picks by itself, one chosen by the person is stored.
        QCOMPARE(f.c.read(selectedInputDeviceProvider.ref()).value(), std::optional<QString>("jack"));

        // Closing the panel closes the microphone.
        auto second = f.devices->streams.last();
        // The stream is fetched before the panel goes, so that its state can still be read
        // afterwards.
        delete panel;
        QVERIFY(second->isStopped());
    }

    void aLateTestMicrophoneIsClosedAtOnce_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("the panel closed meanwhile") << true;
        QTest::newRow("a second start meanwhile") << false;
    }
    void aLateTestMicrophoneIsClosedAtOnce()
    {
        QFETCH(bool, closeFirst);
        ViewsFixture f;
        f.devices->devices = {{"audioinput", "usb", "USB mic"}};
        auto* panel = f.show(new VoiceDevicesPanel(f.c), QSize(560, 300));
        QTRY_VERIFY(!panel->isLoading());
        // Held only after the listing is done, so what waits is the opening of the microphone for
        // the test. That makes room for something to happen between asking for it and getting it.
        f.devices->holdOpens = true;
        panel->_startMicTest();
        if (closeFirst) {
            delete panel;
        } else {
            // A second start while the first is still opening: the newer one counts, and the
            // stream of the older must be closed when it arrives.
            panel->_startMicTest();
        }
        f.devices->holdOpens = false;
        // The first microphone opens although nobody wants it any more. It must be stopped, or it
        // would stay on with no panel or test to close it.
        QTRY_VERIFY(f.devices->streams.first()->isStopped());
        if (!closeFirst) {
            QTRY_VERIFY(panel->isTesting());
            // Both openings went through, and only the later one is kept running.
            QCOMPARE(f.devices->streams.size(), 2);
            QVERIFY(!f.devices->streams.last()->isStopped());
        }
    }

    void aMicrophoneThatWillNotOpen()
    {
        ViewsFixture f;
        f.devices->devices = {{"audioinput", "usb", "USB mic"}};
        // Only opening fails here, not listing, so the panel loads normally and the failure is
        // told in a toast instead of the panel's own error.
        f.devices->openFailure = QStringLiteral("NotReadableError: busy");
        auto* panel = f.show(new VoiceDevicesPanel(f.c), QSize(560, 300));
        QTRY_VERIFY(!panel->isLoading());
        panel->testButton()->click();
        QTRY_VERIFY(f.lastToast());
        QCOMPARE(f.lastToast()->message(), QStringLiteral("Could not open the microphone: NotReadableError: busy"));
        QVERIFY(f.lastToast()->kind() == (ToastKind::error));
        QVERIFY(!panel->isTesting());
    }

    void aProcessingSwitchAppliesToTheLiveMicrophone()
    {
        ViewsFixture f;
        // A call is joined first, so there is a live microphone for the switch to act on.
        ScriptedRoom& room = f.joined();
        auto* group = f.show(new VoiceProcessingGroup(f.c), QSize(560, 220));
        // The toggle is taken by its place in the group, and the cast is not checked at run time:
        // a change in the order of the switches has to be followed here.
        auto* echo = static_cast<DesktopToggle*>(group->toggles().at(1));
        QVERIFY(echo->value());
        echo->click();
        QVERIFY(!f.c.read(echoCancellationEnabledProvider.ref()).value());
        QVERIFY(!echo->value());
        QCOMPARE(f.prefsStore.boolValue(voicekeys::echoCancellation), std::optional<bool>(false));
        // The setting and its stored value change at once, but the room gets its new microphone
        // options later, so this is awaited. The options are empty until the room has been given
        // some, hence the check before reading them.
        QTRY_VERIFY(room.microphoneOptions && !room.microphoneOptions->echoCancellation);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the generated moc
// code has to be included here, after the class.
QTEST_MAIN(VoiceViewsTest)
#include "tst_voice_views.moc"
