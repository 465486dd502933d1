// The room's pieces that need no call: the mixer, the share's frame size, the publish gate,
// and what is taken out of engine texts before they are logged or shown.

#include <QCoreApplication>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/voice_room/audio_mixer.h"
#include "core/voice_room/engine_client.h"
#include "core/voice_room/publish_gate.h"
#include "core/voice_room/screen_capture.h"

using namespace ostrim::voice;

namespace {

std::vector<std::int16_t> readSamples(AudioMixer& mixer, int count)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    mixer.read(reinterpret_cast<char*>(out.data()), count * 2);
    return out;
}

} // namespace

class VoicePartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A call that finds the gate closed goes on only once the publish holding it has ended,
    // and then from the event loop.
    void aPublishGateHoldsCallersUntilThePublishEnds()
    {
        using namespace ostrim::voice::engine;
        QObject owner;
        PublishGate gate;
        bool passed = false;
        auto open = [&]() -> QCoro::Task<> {
            co_await gate.opened();
            passed = true;
        };
        open();
        QVERIFY(passed);

        passed = false;
        {
            const PublishGate::Pass pass = gate.close(&owner);
            QVERIFY(gate.isClosed());
            open();
            QCoreApplication::processEvents();
            QVERIFY(!passed);
        }
        QVERIFY(!gate.isClosed());
        QVERIFY(!passed);
        QTRY_VERIFY(passed);
    }

    // A room that closes leaves nothing waiting behind: its awaited completions are answered
    // (empty), and the samples of frames still in flight are let go once the engine is surely
    // done with them.
    void aClosedOwnerLeavesNothingBehind()
    {
        using namespace ostrim::voice::engine;
        qint64 now = 0;
        CompletionBook book([&now] { return now; });
        int room = 0;
        int other = 0;
        int answered = 0;
        std::weak_ptr<const void> frame;
        for (std::uint64_t id = 1; id <= 3; ++id) {
            auto samples = std::make_shared<std::vector<std::int16_t>>(480);
            frame = samples;
            book.wait(id, [&answered](const proto::FfiEvent& event) { answered += event.message_case() == 0; }, &room,
                      samples);
        }
        book.wait(4, [](const proto::FfiEvent&) {}, &other);
        book.dropOwner(&room);
        QCOMPARE(book.waiting(), size_t(1));
        QTRY_COMPARE(answered, 3);
        QVERIFY(!frame.expired()); // the engine may still be reading it
        now += CompletionBook::kKeepAfterCloseMs;
        QCOMPARE(book.retired(), size_t(0));
        QVERIFY(frame.expired());
    }

    // Completions nobody waits for any more (a waiter gone, a refused request) do not pile up.
    void earlyCompletionsAreBounded()
    {
        using namespace ostrim::voice::engine;
        CompletionBook book;
        for (std::uint64_t id = 1; id <= 1000; ++id) {
            book.deliver(id, proto::FfiEvent());
        }
        QVERIFY(book.early() <= CompletionBook::kEarlyBound);
        bool got = false;
        book.wait(1000, [&got](const proto::FfiEvent&) { got = true; });
        QVERIFY(got); // the latest is still there for a waiter that comes late
        book.wait(2000, [](const proto::FfiEvent&) {});
        book.forget(2000);
        QCOMPARE(book.waiting(), size_t(0));
    }

    void mixerAddsClampsAndSilences()
    {
        AudioMixer mixer;
        auto a = mixer.addInput();
        auto b = mixer.addInput();
        const std::vector<std::int16_t> loud(480, 20000);
        const std::vector<std::int16_t> stereo{1000, 3000, 1000, 3000}; // two frames of two channels
        mixer.write(a, loud.data(), 480, 1);
        mixer.write(b, loud.data(), 480, 1);
        QCOMPARE(readSamples(mixer, 480), std::vector<std::int16_t>(480, 32767));
        QCOMPARE(readSamples(mixer, 2), std::vector<std::int16_t>(2, 0)); // nothing left: silence

        mixer.write(a, stereo.data(), 2, 2);
        QCOMPARE(readSamples(mixer, 2), std::vector<std::int16_t>(2, 2000));

        // A per-track volume scales every sample it plays.
        a->setGain(0.5f);
        mixer.write(a, stereo.data(), 2, 2);
        QCOMPARE(readSamples(mixer, 2), std::vector<std::int16_t>(2, 1000));
        a->setGain(2.0f);
        mixer.write(a, loud.data(), 1, 1);
        QCOMPARE(readSamples(mixer, 1), std::vector<std::int16_t>(1, 32767));
        a->setGain(1.0f);

        // A silenced input plays nothing, and what came meanwhile is not played later.
        a->setEnabled(false);
        mixer.write(a, loud.data(), 480, 1);
        QCOMPARE(readSamples(mixer, 480), std::vector<std::int16_t>(480, 0));
        a->setEnabled(true);
        QCOMPARE(readSamples(mixer, 480), std::vector<std::int16_t>(480, 0));

        mixer.removeInput(b);
        mixer.write(b, loud.data(), 480, 1);
        QCOMPARE(readSamples(mixer, 480), std::vector<std::int16_t>(480, 0));
    }

    void shareFrameSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("limit");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("1080p screen at 720p") << QSize(1920, 1080) << QSize(1280, 720) << QSize(1280, 720);
        QTest::newRow("4:3 screen inside 16:9") << QSize(800, 600) << QSize(640, 360) << QSize(480, 360);
        QTest::newRow("never enlarged, even sides") << QSize(1001, 501) << QSize(2560, 1440) << QSize(1000, 500);
    }
    void shareFrameSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, limit);
        QFETCH(QSize, frame);
        QCOMPARE(ScreenGrabber::frameSize(screen, limit), frame);
    }

    void engineTextsLoseTheirTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("jwt") << "bad token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2ln rejected"
                             << "bad token <token> rejected";
        QTest::newRow("query") << "GET ws://h/rtc?access_token=abc.def&sdk=x failed"
                               << "GET ws://h/rtc?access_token=<token>&sdk=x failed";
        QTest::newRow("nothing secret") << "ice failed" << "ice failed";
    }
    void engineTextsLoseTheirTokens()
    {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(engine::withoutSecrets(text), clean);
    }
};

QTEST_GUILESS_MAIN(VoicePartsTest)
#include "tst_voice_parts.moc"
