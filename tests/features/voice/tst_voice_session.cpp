// The voice session against the local backend with scripted rooms: joining, the mute and
// deafen matrices with their rollbacks, per-user playback, screen shares, re-announcing,
// racing joins, and the call ending with the session.

#include <optional>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "core/settings/prefs_controller.h"

#include "core/network/api_failure.h"
#include "core/platform/process_exit.h"
#include "features/voice/notification_sound_service.h"
#include "voice_call_fixture.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

using Outcome = VoiceSessionNotifier::JoinOutcome;

// Rethrowing is the way to reach the exception's own type and text through an exception_ptr. The
// pointer must not be null, so the caller checks it first. Something not derived from
// std::exception is not caught here and goes on to the caller.
QString failureText(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    }
}

} // namespace

// Qt Test runs the private slots by name and calls each "_data" slot first to fill the rows of the
// test it belongs to. Tests that need a call build their own VoiceCallFixture, so a call, its
// scripted room and its backend do not carry over from one row to the next. The two tests of
// static functions, the share failure check and the decay, need no fixture.
class VoiceSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void joinAnnouncesConnectsAndHoldsTheCall()
    {
        // The preferences are set before the join because the join turns them into room options
        // and room calls. Set afterwards, they would not show in what is compared below.
        VoiceCallFixture f;
        f.c.read(noiseSuppressionEnabledProvider.ref()).set(false);
        f.c.read(selectedInputDeviceProvider.ref()).set(QStringLiteral("mic-2"));
        f.c.read(selectedOutputDeviceProvider.ref()).set(QStringLiteral("speaker-2"));
        // Emptied here so that the first request checked at the end is the join's own and not one
        // from setting up the fixture.
        f.backend.clearRequests();
        ScriptedRoom& room = f.joined();
        // The whole list is compared, which fixes the order and also rules out extra calls. The
        // output device gets a call of its own, while the microphone's device travels in the
        // capture options, so "microphone on" names none.
        QCOMPARE(f.script->calls,
                 (QStringList{"connect " + VoiceCallFixture::kVoiceUrl, "microphone on", "output speaker-2"}));
        QVERIFY(!room.token.isEmpty());
        const voice::RoomOptions& options = f.script->options.constFirst();
        QCOMPARE(options.defaultAudioCaptureOptions.deviceId, std::optional<QString>("mic-2"));
        QVERIFY(!options.defaultAudioCaptureOptions.noiseSuppression);
        // Nothing was chosen for screen shares, so this is the default quality of 1080p at 30 fps:
        // 4000 kbps times 1000.
        QCOMPARE(options.defaultVideoPublishOptions.videoEncoding->maxBitrate, 4'000'000);
        QCOMPARE(f.state(), (VoiceSession{f.lounge, QStringLiteral("Lounge"), true, false, false, false}));
        QCOMPARE(f.voiceState().channelOf(f.account.id), f.lounge);
        QVERIFY(f.backend.requests().first().path.endsWith(QLatin1String("/voice/token")));
    }

    void aFailedJoinLeavesNothingBehind_data()
    {
        // "announced" tells whether the join had reached the backend before the failure. A refused
        // token stops it earlier, so no join is posted and no leave is owed. In the other two rows
        // the join has been posted and must be taken back.
        QTest::addColumn<QString>("failing"); // "token", "connect", "microphone"
        QTest::addColumn<bool>("announced");
        QTest::newRow("token refused") << "token" << false;
        QTest::newRow("room does not connect") << "connect" << true;
        QTest::newRow("microphone does not open") << "microphone" << true;
    }
    void aFailedJoinLeavesNothingBehind()
    {
        QFETCH(QString, failing);
        QFETCH(bool, announced);
        // An address with a query, to see it never reaches the failure's text.
        const QString url = QStringLiteral("wss://voice.test/rtc?key=hidden");
        VoiceCallFixture f(url);
        if (failing == QLatin1String("token")) {
            f.backend.inject({QStringLiteral("POST"), QStringLiteral("/voice/token"), 1, 403});
        }
        // A careless room layer that names the whole address.
        f.script->failNext(failing, QStringLiteral("could not reach ") + url);
        std::exception_ptr failure;
        // Every type is caught, since the kind of failure is not the point here. It is kept as a
        // pointer so that its text can be read after the checks on null.
        try {
            syncWait(f.session().join(f.lounge, QStringLiteral("Lounge")));
        } catch (...) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        QVERIFY(!failureText(failure).contains(QLatin1String("hidden")));
        QVERIFY(!f.session().room());
        QCOMPARE(f.state(), VoiceSession{});
        // Joins and leaves must balance: one each when the failure came after the announcement,
        // none of either when the token was refused.
        QCOMPARE(f.posts("/voice/join"), announced ? 1 : 0);
        QCOMPARE(f.posts("/voice/leave"), announced ? 1 : 0);
        QVERIFY(f.voiceState().channelOf(f.account.id).isEmpty()); // no ghost in the channel
        // This covers whatever rooms were made before the failure and passes without a check if
        // there were none.
        for (const auto& room : f.script->rooms) {
            QVERIFY(VoiceCallFixture::givenBack(room));
        }
    }

    void onlyAVoiceAddressIsConnectedTo_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("used");
        QTest::newRow("wss") << "wss://voice.test" << true;
        QTest::newRow("ws") << "ws://198.18.0.1:7880" << true;
        QTest::newRow("http") << "http://voice.test" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "ws:///rtc" << false;
    }
    void onlyAVoiceAddressIsConnectedTo()
    {
        QFETCH(QString, url);
        QFETCH(bool, used);
        VoiceCallFixture f(url);
        bool failed = false;
        try {
            // Just VoiceJoinError is caught, so a refusal that comes as another type escapes and
            // fails the row.
            syncWait(f.session().join(f.lounge, QStringLiteral("Lounge")));
        } catch (const VoiceJoinError&) {
            failed = true;
        }
        QCOMPARE(failed, !used);
        // A refused address is found out before anything happens: no connect is tried, and the
        // backend is not told of a join that would have to be withdrawn.
        QCOMPARE(f.script->count("connect"), used ? 1 : 0);
        QCOMPARE(f.posts("/voice/join"), used ? 1 : 0);
    }

    void aLaterJoinSupersedesOneStillConnecting()
    {
        VoiceCallFixture f;
        // Holding "connect" keeps the first join waiting inside its connection attempt, which
        // leaves room to start the second one.
        f.script->held.insert(QStringLiteral("connect"));
        auto first = f.session().join(f.lounge, QStringLiteral("Lounge"));
        // The second join must not start before the first has really reached its connect, or the
        // test would race a join that holds no room yet.
        QTRY_COMPARE(f.script->count("connect"), 1);
        auto later = f.session().join(f.studio, QStringLiteral("Studio"));
        // Released after both joins have started, so the first one finishes connecting when it has
        // already been overtaken.
        f.script->held.clear();
        const Outcome second = syncWait(std::move(later));
        // Being overtaken is an ordinary outcome and not an exception: the first task completes
        // with "superseded", and its caller has no error to show.
        QCOMPARE(syncWait(std::move(first)), Outcome::superseded);
        QCOMPARE(second, Outcome::joined);
        QCOMPARE(f.script->rooms.size(), 2);
        // Rooms are listed in the order they were made, so index 0 belongs to the overtaken join
        // and index 1 to the one that holds the call.
        QVERIFY(VoiceCallFixture::givenBack(f.script->rooms[0]));
        QCOMPARE(f.room(), f.script->rooms[1].data());
        QCOMPARE(f.state().channelId, std::optional<QString>(f.studio));
        QCOMPARE(f.voiceState().channelOf(f.account.id), f.studio);
    }

    void joiningAnotherChannelLeavesTheCallFirst()
    {
        VoiceCallFixture f;
        // QPointer turns null if the room object is deleted, so the check after the switch does
        // not read a dangling address.
        QPointer<ScriptedRoom> lounge = &f.joined();
        // With the first join's requests gone, the single leave counted below belongs to the
        // switch between the channels.
        f.backend.clearRequests();
        QPointer<ScriptedRoom> studio = &f.joined(f.studio);
        QVERIFY(VoiceCallFixture::givenBack(lounge));
        QVERIFY(!VoiceCallFixture::givenBack(studio));
        QCOMPARE(f.posts("/voice/leave"), 1);
        QCOMPARE(f.voiceState().channelOf(f.account.id), f.studio);
    }

    // Hands the session a connected room directly, without a join, to reach the case where a room
    // arrives while another is still held. The session takes ownership of the new room, and the
    // old one has to be closed and not just forgotten.
    void aNewerConnectionGivesTheOlderRoomBack()
    {
        VoiceCallFixture f;
        QPointer<ScriptedRoom> first = &f.joined();
        auto newer = std::make_unique<ScriptedRoom>(f.script, f.account.id);
        // No connect ran on this room, so its state is set by hand.
        newer->state = voice::RoomConnectionState::connected;
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        ScriptedRoom* second = newer.get();
        f.session().onConnected(f.studio, QStringLiteral("Studio"), std::move(newer));
        QVERIFY(VoiceCallFixture::givenBack(first));
        QCOMPARE(f.room(), second);
    }

    void mute_data()
    {
        // In the refused rows the values expected afterwards are those from before the toggle. The
        // microphone is the opposite of the muted flag in each row, which is the rule the rollback
        // has to keep.
        QTest::addColumn<bool>("unmuting");
        QTest::addColumn<bool>("patchFails");
        QTest::addColumn<bool>("mutedAfter");
        QTest::addColumn<bool>("microphoneAfter");
        QTest::newRow("mute") << false << false << true << false;
        QTest::newRow("mute refused: the microphone comes back on") << false << true << false << true;
        QTest::newRow("unmute") << true << false << false << true;
        QTest::newRow("unmute refused: the microphone goes off again") << true << true << true << false;
    }
    void mute()
    {
        QFETCH(bool, unmuting);
        QFETCH(bool, patchFails);
        QFETCH(bool, mutedAfter);
        QFETCH(bool, microphoneAfter);
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        // The muted start is reached by a real toggle. It has to finish before the failure is set
        // up, since otherwise this patch would use up the failure meant for the next one.
        if (unmuting) {
            f.run(f.session().toggleMute());
        }
        if (patchFails) {
            f.failNextPatch();
        }
        f.run(f.session().toggleMute());
        QCOMPARE(f.state().muted, mutedAfter);
        QCOMPARE(room.microphoneEnabled, std::optional<bool>(microphoneAfter));
        // The last patch shows what was asked for, not what came of it: a refused mute still sent
        // "muted": true, although the state has gone back to false.
        QCOMPARE(f.patches().last(), (QJsonObject{{"muted", !unmuting}}));
    }

    // Commands are queued, and each works on the state its predecessor left. The mute sets muted,
    // the deafen sets deafened and muted, and the last toggle finds the call muted and so sends
    // false. Waiting for the last one is enough, because it cannot finish before the others.
    void quickCommandsRunInTurn()
    {
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        // Not waited for between them, as the bar and the shortcuts call them.
        f.session().toggleMute();
        f.session().toggleDeafen();
        f.run(f.session().toggleMute());
        QCOMPARE(f.patches(), (QList<QJsonObject>{{{"muted", true}},
                                                  {{"deafened", true}, {"muted", true}},
                                                  {{"muted", false}}}));
        QCOMPARE(f.state().muted, false);
        QCOMPARE(room.microphoneEnabled, std::optional<bool>(true));
    }

    // A device chosen while muted is remembered and stored, but must not open the microphone. The
    // last room call is still "microphone off" after the switch, and the new device appears in the
    // call that the unmute makes.
    void unmutingOpensTheDeviceChosenWhileMuted()
    {
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        f.run(f.session().toggleMute());
        f.run(f.session().switchAudioInput(QStringLiteral("usb-mic")));
        QCOMPARE(room.microphoneEnabled, std::optional<bool>(false));
        QCOMPARE(f.script->calls.last(), QStringLiteral("microphone off"));
        f.run(f.session().toggleMute());
        QCOMPARE(f.script->calls.last(), QStringLiteral("microphone on usb-mic"));
        QCOMPARE(f.c.read(prefsProvider.ref()).value().at(voicekeys::inputDevice), PreferenceStore::Value(QStringLiteral("usb-mic")));
    }

    void deafen_data()
    {
        // Deafening and muting are sent together in one patch, in both directions. "startMuted" is
        // true wherever "startDeafened" is, because deafening mutes as well. The refused rows
        // expect the starting values back for both flags.
        QTest::addColumn<bool>("startMuted");
        QTest::addColumn<bool>("startDeafened");
        QTest::addColumn<bool>("patchFails");
        QTest::addColumn<QJsonObject>("sent");
        QTest::addColumn<bool>("mutedAfter");
        QTest::addColumn<bool>("deafenedAfter");
        QTest::newRow("deafening mutes") << false << false << false << QJsonObject{{"deafened", true}, {"muted", true}}
                                         << true << true;
        QTest::newRow("deafening while muted") << true << false << false
                                               << QJsonObject{{"deafened", true}, {"muted", true}} << true << true;
        QTest::newRow("undeafening unmutes") << true << true << false
                                             << QJsonObject{{"deafened", false}, {"muted", false}} << false << false;
        QTest::newRow("deafen refused") << false << false << true << QJsonObject{{"deafened", true}, {"muted", true}}
                                        << false << false;
        QTest::newRow("undeafen refused") << true << true << true << QJsonObject{{"deafened", false}, {"muted", false}}
                                          << true << true;
    }
    void deafen()
    {
        QFETCH(bool, startMuted);
        QFETCH(bool, startDeafened);
        QFETCH(bool, patchFails);
        QFETCH(QJsonObject, sent);
        QFETCH(bool, mutedAfter);
        QFETCH(bool, deafenedAfter);
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        room.addRemote(f.other.id);
        // A deafened start needs no separate mute, since the deafen brings it along. Toggling both
        // would lift the mute again, and the check on the starting state would fail.
        if (startDeafened) {
            f.run(f.session().toggleDeafen());
        } else if (startMuted) {
            f.run(f.session().toggleMute());
        }
        QCOMPARE(f.state().muted, startMuted);
        if (patchFails) {
            f.failNextPatch();
        }
        f.run(f.session().toggleDeafen());
        QCOMPARE(f.patches().last(), sent);
        QCOMPARE(f.state().muted, mutedAfter);
        QCOMPARE(f.state().deafened, deafenedAfter);
        // What the call does matches what the state shows, also after a refusal.
        QCOMPARE(room.microphoneEnabled, std::optional<bool>(!mutedAfter));
        // The other user has no volume set, so the gain is 1.0 when heard and 0.0 when deafened.
        QCOMPARE(f.gainOf(f.other.id), deafenedAfter ? 0.0 : 1.0);
    }

    // A user's gain is 0 while the user is locally muted or the session is deafened, and otherwise
    // the volume set for that user. The three are kept apart, so lifting one does not disturb the
    // others. Bob goes from 0.5 to 0 by the local mute, has 1.5 stored without being heard, stays
    // at 0 through the deafening and its end, and plays at 1.5 once unmuted.
    void everyTrackPlaysAtItsUsersGain()
    {
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        const QString bob = QStringLiteral("bob");
        const QString cy = QStringLiteral("cy");
        room.addRemote(bob);
        room.addRemote(cy);
        VoiceSessionNotifier& s = f.session();
        s.setUserVolume(bob, 0.01);
        QCOMPARE(f.gainOf(bob), 0.01);
        // Volumes are capped at 2.0, twice the normal gain. The provider holds the capped value
        // too, so what is shown agrees with what is played.
        s.setUserVolume(bob, 3.0);
        QCOMPARE(f.gainOf(bob), 2.0);
        QCOMPARE(f.c.read(userVolumeProvider.ref()).value().value(bob), 2.0);
        s.setUserVolume(bob, 0.5);
        s.toggleUserLocalMute(bob);
        QCOMPARE(f.gainOf(bob), 0.0);
        s.setUserVolume(bob, 1.5); // a volume does not lift a local mute
        QCOMPARE(f.gainOf(bob), 0.0);
        QCOMPARE(f.gainOf(cy), 1.0);

        f.run(s.toggleDeafen());
        QCOMPARE(f.gainOf(cy), 0.0);
        // Someone who joins while deafened is silent too.
        room.addRemote(QStringLiteral("dee"));
        // The gain has to be applied when a participant arrives as well as when a setting changes,
        // or a latecomer would be heard through the deafening.
        QCOMPARE(f.gainOf(QStringLiteral("dee")), 0.0);
        f.run(s.toggleDeafen());
        QCOMPARE(f.gainOf(QStringLiteral("dee")), 1.0);
        QCOMPARE(f.gainOf(bob), 0.0);
        s.toggleUserLocalMute(bob);
        QCOMPARE(f.gainOf(bob), 1.5);
    }

    void startingAndStoppingAShare()
    {
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        f.run(f.session().toggleScreenShare(QStringLiteral("screen:1")));
        // Skips the two calls of the join, "connect" and "microphone on". No output device was
        // chosen here, so there is no third. The capture comes before the publish, at the default
        // 1080p and 30 fps with 4000 kbps.
        QCOMPARE(f.script->calls.mid(2), (QStringList{"capture screen:1 1920x1080@30", "publish 4000000"}));
        QVERIFY(room.share);
        QCOMPARE(f.patches().last(), (QJsonObject{{"streaming", true}}));
        QVERIFY(f.state().streaming);
        QCOMPARE(f.session().screenShareSourceId(), std::optional<QString>("screen:1"));

        // Stopping stands even when the backend does not hear of it.
        f.failNextPatch();
        // Passing no source is how a running share is stopped. Unlike mute and deafen, this change
        // is not rolled back when its patch is refused.
        f.run(f.session().toggleScreenShare(std::nullopt));
        QVERIFY(!room.share);
        QVERIFY(!f.state().streaming);
        QVERIFY(!f.session().screenShareSourceId());
    }

    void aShareThatCannotStart_data()
    {
        // A share counts as blocked when the capture fails with words about permission or
        // ScreenCapture. The last row uses similar words in the backend's answer, which must not
        // send the user to the system's permission settings.
        QTest::addColumn<QString>("failing"); // a scripted call, or "patch"
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("capture refused") << "capture" << "Permission denied by the system" << true;
        QTest::newRow("screen capture not allowed") << "capture" << "ScreenCapture is off" << true;
        QTest::newRow("capture broken") << "capture" << "no screen to share" << false;
        QTest::newRow("publish refused") << "publish" << "the server is full" << false;
        QTest::newRow("backend refuses with 'denied'") << "patch" << R"({"error":"Access denied"})" << false;
    }
    void aShareThatCannotStart()
    {
        QFETCH(QString, failing);
        QFETCH(QString, text);
        QFETCH(bool, blocked);
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        // "text" is used in two ways: as the body of the backend's 403 answer, or as the message
        // of the failure raised by the scripted room.
        if (failing == QLatin1String("patch")) {
            f.failNextPatch(403, text.toUtf8());
        } else {
            f.script->failNext(failing, text);
        }
        bool permission = false;
        bool other = false;
        try {
            f.run(f.session().toggleScreenShare(QStringLiteral("screen:0")));
        } catch (const ScreenSharePermissionException&) {
            permission = true;
        } catch (...) {
            other = true;
        }
        // Together these two checks ask for exactly one exception of the right kind. If nothing
        // were thrown both flags would be false, and one of the comparisons would fail.
        QCOMPARE(permission, blocked);
        QCOMPARE(other, !blocked);
        QVERIFY(!f.state().streaming);
        QVERIFY(!room.share);
        // The backend hears of a share after capture and publish have both worked, so a failure in
        // either leaves no announcement to withdraw. When the patch itself is refused, the
        // published track is taken down again, as the check on the room's share shows.
        QCOMPARE(f.patches().size(), failing == QLatin1String("patch") ? 1 : 0);
    }

    // Asks the classifying function directly, without a call. The type of the exception is what
    // decides first: the same words count in a VoiceRoomError and are ignored in an ApiFailure.
    // The lower-case "screencapture" row shows that the case of the letters does not matter.
    void onlyTheCaptureLayerReportsABlockedShare_data()
    {
        QTest::addColumn<bool>("capture"); // else a REST failure
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("capture: permission") << true << "Permission denied by the system" << true;
        QTest::newRow("capture: ScreenCapture") << true << "screencapture is off" << true;
        QTest::newRow("capture: other") << true << "no screen to share" << false;
        QTest::newRow("REST 403 saying denied") << false << "Permission Denied" << false;
    }
    void onlyTheCaptureLayerReportsABlockedShare()
    {
        QFETCH(bool, capture);
        QFETCH(QString, text);
        QFETCH(bool, blocked);
        ApiRequest request;
        request.method = "PATCH";
        request.path = QStringLiteral("/voice/state");
        const std::exception_ptr failure =
            capture ? std::make_exception_ptr(voice::VoiceRoomError(text))
                    : std::make_exception_ptr(ApiFailure(ApiFailureKind::httpStatus, request,
                                                         ApiFailureResponse{403, QJsonObject{{"error", text}}}, text));
        QCOMPARE(VoiceSessionNotifier::isSharePermissionFailure(failure), blocked);
    }

    void qualityChangesWhileSharingRepublishOnce()
    {
        VoiceCallFixture f;
        f.joined();
        f.run(f.session().toggleScreenShare(QStringLiteral("screen:0")));
        // Drops the calls of the join and the first publish, so the list below holds the republish
        // alone.
        f.script->calls.clear();
        // The two changes follow each other without a return to the event loop and must end in one
        // republish with the last quality. The 1080p setting does not reach the room at all.
        setScreenShareQuality(f.c, {ScreenShareResolution::p1080, ScreenShareFrameRate::fps60});
        setScreenShareQuality(f.c, {ScreenShareResolution::p1440, ScreenShareFrameRate::fps60});
        QTRY_COMPARE(f.script->count("publish"), 1);
        // The first publish has been seen by now. Settling gives a wrong second one time to turn
        // up before the list is compared.
        ServersFixture::settle();
        // The old share is taken down before the new capture begins. At 1440p and 60 fps the limit
        // is 9747 kbps, which is published as 9747000.
        QCOMPARE(f.script->calls, (QStringList{"unshare", "capture screen:0 2560x1440@60", "publish 9747000"}));
        QVERIFY(f.state().streaming);
        // The same quality again changes nothing.
        setScreenShareQuality(f.c, {ScreenShareResolution::p1440, ScreenShareFrameRate::fps60});
        ServersFixture::settle();
        QCOMPARE(f.script->count("unshare"), 1);
    }

    void aFailedRepublishEndsTheShare()
    {
        VoiceCallFixture f;
        f.joined();
        f.run(f.session().toggleScreenShare(QStringLiteral("screen:0")));
        // Set up before the reapply at an unchanged quality, so that a needless republish there
        // would run into the failure instead of passing unnoticed.
        f.script->failNext(QStringLiteral("publish"));
        f.run(f.session().reapplyScreenShareQuality()); // nothing to do at the same quality
        QCOMPARE(f.script->count("unshare"), 0);
        // Setting the quality is enough to start the republish; the session follows the provider
        // by itself. The old share is already down when the new publish fails, so the session has
        // to end the share and tell the backend.
        setScreenShareQuality(f.c, {ScreenShareResolution::p720, ScreenShareFrameRate::fps15});
        QTRY_VERIFY(!f.state().streaming);
        QTRY_COMPARE(f.patches().last(), (QJsonObject{{"streaming", false}}));
        QVERIFY(!f.session().screenShareSourceId());
    }

    void aReconnectAnnouncesTheCallAgain_data()
    {
        // A new announcement starts with all flags off, so they are sent again just when one of
        // them is on. They then go as a full set, including the false ones.
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QList<QJsonObject>>("patched");
        QTest::newRow("all flags off: the join only") << false << QList<QJsonObject>{};
        QTest::newRow("muted: the join and the flags")
            << true << QList<QJsonObject>{{{"muted", true}, {"deafened", false}, {"streaming", false}}};
    }
    void aReconnectAnnouncesTheCallAgain()
    {
        QFETCH(bool, muted);
        QFETCH(QList<QJsonObject>, patched);
        VoiceCallFixture f;
        f.joined();
        if (muted) {
            f.run(f.session().toggleMute());
        }
        // The first join and the mute have been recorded by now. Without this the counts below
        // would include them.
        f.backend.clearRequests();
        f.reconnect();
        QTRY_COMPARE(f.posts("/voice/join"), 1);
        // Needed for the row that expects no patch: an empty list proves nothing until a late
        // request has had time to arrive.
        ServersFixture::settle();
        QCOMPARE(f.lastBody("POST", "/voice/join"), (QJsonObject{{"channel_id", f.lounge}}));
        QCOMPARE(f.patches(), patched);
    }

    void theSessionFeedsLevelAndSpeakersForTheWholeCall()
    {
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        auto& level = f.c.read(voiceAudioLevelProvider.ref());
        room.microphone->level = 0.5;
        f.run(f.session().pollLevel());
        QCOMPARE(level.value(), 0.5);
        // An empty level means that nothing could be read, which is not the same as silence. The
        // shown level then fades by a fifth, from 0.5 to 0.4.
        room.microphone->level.reset();
        f.run(f.session().pollLevel());
        QCOMPARE(level.value(), 0.4);
        room.setSpeakers({f.other.id});
        QCOMPARE(f.c.read(activeSpeakersProvider.ref()).value(), QSet<QString>{f.other.id});
        // Both providers outlive the call, so the session has to reset them. Otherwise the last
        // level and speakers would stay on show.
        f.run(f.session().disconnect());
        QCOMPARE(level.value(), 0.0);
        QVERIFY(f.c.read(activeSpeakersProvider.ref()).value().isEmpty());
    }

    void decay_data()
    {
        // The level follows a louder reading at once and otherwise falls to 0.8 of its last value:
        // 0.5, 0.4, 0.32, 0.256. Very small values end at zero: 0.0048 would become 0.00384 and
        // gives 0 instead. Readings above 1 are cut, so 1.7 gives 1.0, and the reading of 0.001
        // after it loses to the decayed 0.8.
        QTest::addColumn<QList<double>>("readings"); // -1: nothing read
        QTest::addColumn<QList<double>>("levels");
        QTest::newRow("a voice then silence")
            << QList<double>{0.5, -1, -1, -1} << QList<double>{0.5, 0.4, 0.32, 0.256};
        QTest::newRow("fades out to zero") << QList<double>{0.006, 0, 0} << QList<double>{0.006, 0.0048, 0.0};
        QTest::newRow("clamped") << QList<double>{1.7, 0.001} << QList<double>{1.0, 0.8};
    }
    void decay()
    {
        QFETCH(QList<double>, readings);
        QFETCH(QList<double>, levels);
        double level = 0;
        for (int i = 0; i < readings.size(); ++i) {
            // The level is fed back into the next step, so a row is one run and not separate
            // cases. The -1 becomes an empty reading here, while 0 is passed on as a real one.
            level = VoiceSessionNotifier::decayLevel(level, readings[i] < 0 ? std::nullopt : std::optional(readings[i]));
            // qFuzzyCompare compares relative to the size of its values and does not work against
            // zero. Adding 1 to both sides keeps the rows that reach 0.0 usable.
            QVERIFY2(qFuzzyCompare(level + 1, levels[i] + 1), qPrintable(QString::number(level)));
        }
    }

    void disconnectStopsTheShareThenLeaves()
    {
        VoiceCallFixture f;
        QPointer<ScriptedRoom> room = &f.joined();
        f.run(f.session().toggleScreenShare(QStringLiteral("screen:0")));
        f.run(f.session().disconnect());
        // The last two calls are enough to fix the order: the share is taken down while the room
        // still exists, and the room is disposed of after that.
        QCOMPARE(f.script->calls.mid(f.script->calls.size() - 2), (QStringList{"unshare", "dispose"}));
        QVERIFY(VoiceCallFixture::givenBack(room));
        QCOMPARE(f.state(), VoiceSession{});
        QVERIFY(f.voiceState().channelOf(f.account.id).isEmpty());
    }

    void aCallTheServerEndsEndsHereToo()
    {
        VoiceCallFixture f;
        ScriptedRoom& room = f.joined();
        // While the engine tries to get the connection back the state says so, and again
        // once it has.
        room.state = voice::RoomConnectionState::reconnecting;
        // Writing the field does not notify anyone, so the signal is sent by hand, as it is for
        // each change of state below.
        Q_EMIT room.changed();
        QVERIFY(f.state().reconnecting && f.state().connected);
        room.state = voice::RoomConnectionState::connected;
        Q_EMIT room.changed();
        QVERIFY(!f.state().reconnecting);

        // It gives up: the call ends, the backend hears of the leave and the user is told once.
        QSignalSpy lost(&f.session(), &VoiceSessionNotifier::callLost);
        room.state = voice::RoomConnectionState::reconnecting;
        Q_EMIT room.changed();
        room.state = voice::RoomConnectionState::disconnected;
        Q_EMIT room.changed();
        QCOMPARE(lost.size(), 1);
        QVERIFY(lost.first().first().toString().contains(QStringLiteral("You have left the call")));
        // The notice can be claimed once. The first caller gets true and the next one false, so
        // two places that ask do not both tell the user.
        QVERIFY(f.session().claimLostNotice());
        QVERIFY(!f.session().claimLostNotice());
        // The leave runs on after the signal, so the cleared state and the backend's view of the
        // channel are both waited for.
        QTRY_COMPARE(f.state(), VoiceSession{});
        QTRY_VERIFY(f.voiceState().channelOf(f.account.id).isEmpty());
    }

    // Quitting (the close button with quit, the tray's Quit, the desktop session's end) ends
    // the process without the toolkit's shutdown: the leave goes out first, and a backend
    // that does not answer holds the quit up only for a short while.
    void quittingLeavesTheCall_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<bool>("terminated");
        QTest::newRow("backend answers") << true << false;
        QTest::newRow("backend never answers") << false << false;
        QTest::newRow("the desktop session ends (SIGTERM)") << true << true;
    }
    void quittingLeavesTheCall()
    {
        QFETCH(bool, answering);
        QFETCH(bool, terminated);
        VoiceCallFixture f;
        QPointer<ScriptedRoom> room = &f.joined();
        if (!answering) {
            dev::Injection hang{QStringLiteral("POST"), QStringLiteral("/voice/leave"), 1, 0};
            // A minute is far longer than the quit may wait, so the row passes because the quit
            // gives up on the answer and not because the answer came.
            hang.delayMs = 60'000;
            f.backend.inject(hang);
        }
        std::optional<int> exitCode;
        // Records the code instead of ending the process. The exit call then returns here, and the
        // test can look at what was done before it.
        setExitFunctionForTests([&](int code) { exitCode = code; });
        if (terminated) {
            QObject context;
            // The handler has to be in place before the signal is raised, because SIGTERM would
            // otherwise end the test process by default. The exit follows through the event loop,
            // which is why it is waited for below.
            quitOnTerminationSignals(&context, [] { hardExit(); });
            ::kill(::getpid(), SIGTERM);
            QTRY_VERIFY(exitCode);
        } else {
            hardExit();
        }
        // Taken out before the comparisons, which return from the test when they fail: the
        // function refers to the local exitCode and must not outlive it.
        setExitFunctionForTests({});
        QCOMPARE(exitCode, std::optional<int>(0));
        QCOMPARE(f.posts("/voice/leave"), 1);
        QVERIFY(VoiceCallFixture::givenBack(room));
        QCOMPARE(f.state(), VoiceSession{});
        // Without an answer the backend's own view is not checked. The leave was sent and the
        // local call is over, and that is all this side can bring about.
        if (answering) {
            QVERIFY(f.voiceState().channelOf(f.account.id).isEmpty());
        }
    }

    // Signing out ends the call while the session can still say so: the room is given back
    // (the microphone closes) and the backend hears of the leave, all before the sign-out's
    // own request. A join under way is settled first, so its announcement is withdrawn too.
    void signingOutLeavesTheCallFirst_data()
    {
        QTest::addColumn<bool>("joining");
        QTest::newRow("in a call") << false;
        QTest::newRow("while joining") << true;
    }
    void signingOutLeavesTheCallFirst()
    {
        QFETCH(bool, joining);
        VoiceCallFixture f;
        QPointer<ScriptedRoom> room;
        // Holds the task just in the joining row. It is kept until the end, where its outcome is
        // checked.
        std::optional<QCoro::Task<Outcome>> join;
        if (joining) {
            f.script->held.insert(QStringLiteral("connect"));
            join.emplace(f.session().join(f.lounge, QStringLiteral("Lounge")));
            // Waits until the join is held inside its connect. By then it has been announced, so
            // there is something for the sign-out to withdraw.
            QTRY_COMPARE(f.script->count("connect"), 1);
            room = f.script->rooms.last();
            QCOMPARE(f.posts("/voice/join"), 1);
        } else {
            room = &f.joined();
        }
        dev::Injection slowLeave{QStringLiteral("POST"), QStringLiteral("/voice/leave"), 1, 0};
        // The slow answer opens a gap between the leave and the sign-out's own request. Without it
        // both could be out before the check that no logout has been posted yet.
        slowLeave.delayMs = 300;
        f.backend.inject(slowLeave);
        f.backend.clearRequests();
        QCoro::Task<> signingOut = f.auth().logout();
        // Released after the sign-out has begun, so the connection completes during it. The
        // sign-out waits for the join to settle and would not go on while the connect is held.
        f.script->held.clear();
        QTRY_COMPARE(f.posts("/voice/leave"), 1);
        QVERIFY(VoiceCallFixture::givenBack(room));
        QCOMPARE(f.posts("/auth/logout"), 0);
        syncWait(std::move(signingOut));
        QCOMPARE(f.posts("/auth/logout"), 1);
        // Counted again at the end, since neither the overtaken join nor the ending session may
        // send a second leave.
        QCOMPARE(f.posts("/voice/leave"), 1);
        if (join) {
            QCOMPARE(syncWait(std::move(*join)), Outcome::superseded);
        }
        QCOMPARE(f.state(), VoiceSession{});
        QVERIFY(f.voiceState().channelOf(f.account.id).isEmpty());
    }

    void theSessionEndingEndsTheCall_data()
    {
        // The two ways differ in what can still be sent. A sign-out has a valid session for its
        // leave, while an expiry is noticed when a request has already failed.
        QTest::addColumn<bool>("expiry");
        QTest::newRow("sign-out") << false;
        QTest::newRow("session expiry") << true;
    }
    void theSessionEndingEndsTheCall()
    {
        QFETCH(bool, expiry);
        VoiceCallFixture f;
        QPointer<ScriptedRoom> room = &f.joined();
        room->addRemote(f.other.id);
        // Gives the user a volume and a local mute, so that finding both providers empty
        // afterwards means they were cleared.
        f.session().setUserVolume(f.other.id, 0.3);
        f.session().toggleUserLocalMute(f.other.id);
        if (expiry) {
            // Both kinds of token have to go. With a working refresh token the session could renew
            // itself, and the call would carry on.
            f.backend.expireAccessTokens();
            f.backend.revokeRefreshTokens();
            f.session().toggleMute(); // its request finds the session gone
            // The end is reached through a failed request and a failed renewal, so it gets more
            // time than the macro's usual five seconds.
            QTRY_COMPARE_WITH_TIMEOUT(f.state(), VoiceSession{}, 15000);
        } else {
            syncWait(f.auth().logout());
        }
        QCOMPARE(f.state(), VoiceSession{});
        QVERIFY(VoiceCallFixture::givenBack(room));
        // After an expiry nothing can be sent: the call ends here only.
        QCOMPARE(f.posts("/voice/leave"), expiry ? 0 : 1);
        QVERIFY(f.c.read(userVolumeProvider.ref()).value().isEmpty());
        QVERIFY(f.c.read(userLocalMuteProvider.ref()).value().isEmpty());
        QCOMPARE(f.c.read(notificationSoundServiceProvider.ref()).value()->lastVoiceSound(), QString());
        // The next account starts with a fresh session.
        f.signIn(f.other);
        QCOMPARE(f.state(), VoiceSession{});
    }
};

// QTEST_MAIN supplies main() with an application object and event loop, which the waits above
// depend on. The .moc include after it is needed because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(VoiceSessionTest)
#include "tst_voice_session.moc"
