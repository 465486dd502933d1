// Without its native library voice says why, once, and nothing crashes.

#include <QTemporaryFile>
#include <QSignalSpy>
#include <QTest>

#include "core/storage/sync_wait.h"
#include "core/voice_room/engine_library.h"
#include "core/voice_room/media_stack.h"
#include "core/voice_room/voice_room_factory.h"

using namespace ostrim::voice;
using ostrim::testing::syncWait;

// Checks both ends of a failed engine load: a room made by the factory must turn it into an error
// from connect() and still dispose cleanly, and the loader itself must return a text that tells an
// unreadable file from a library without the needed symbols.
class EngineMissingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roomReportsTheMissingLibrary()
    {
        QCOMPARE(voiceEngineProblem(), QStringLiteral("Voice is unavailable: the voice engine library is missing "
                                                      "(no-such-engine.so)"));
        // Creating the room succeeds without the engine; the problem surfaces only once connect()
        // is awaited.
        auto room = createSystemVoiceRoom(RoomOptions{});
        QString failure;
        try {
            syncWait(room->connect(QStringLiteral("ws://198.18.0.1:1"), QStringLiteral("token")));
        } catch (const VoiceRoomError& error) {
            // Were nothing thrown, failure would stay empty and the comparison below would fail.
            failure = error.message();
        }
        QCOMPARE(failure, voiceEngineProblem());
        QCOMPARE(room->connectionState(), RoomConnectionState::disconnected);
        QVERIFY(!room->localParticipant());
        room->dispose();
        QVERIFY(mediaStack());
        QCOMPARE(mediaStack()->liveEngineHandles(), 0);
    }

    void loaderExplainsWhy_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("contains");
        // "garbage" is a marker that the test swaps for a temporary file's path; its 19 bytes are
        // less than an ELF header.
        QTest::newRow("not a library") << QStringLiteral("garbage") << QStringLiteral("too short");
        QTest::newRow("no entry points") << QStringLiteral("libm.so.6")
                                         << QStringLiteral("the library has no voice engine entry points");
    }
    void loaderExplainsWhy()
    {
        QFETCH(QString, path);
        QFETCH(QString, contains);
        QTemporaryFile garbage;
        if (path == QLatin1String("garbage")) {
            QVERIFY(garbage.open());
            garbage.write("not a shared object");
            // Closing flushes the text to disk before the loader reads it; the file itself lasts
            // until garbage is destroyed.
            garbage.close();
            path = garbage.fileName();
        }
        native::EngineEntryPoints entry;
        const std::string why = native::loadEngineLibrary(path.toStdString(), {}, entry);
        QVERIFY2(QString::fromStdString(why).contains(contains), why.c_str());
        // A failed load must leave the entry point null, even for libm, which is a genuine
        // library.
        QVERIFY(!entry.request);
    }
};

QTEST_GUILESS_MAIN(EngineMissingTest)
#include "tst_engine_missing.moc"
