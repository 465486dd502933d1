/*
 * Checks how TokenStorage reads, saves and clears an access and a refresh token across a
 * credential store, a plain store with copies left by earlier builds, and an optional note that
 * says whether a session is stored. The tests on TokenStorage build a fixture over in-memory
 * stores, set contents or failure switches, run a task to its end through syncWait, and then look
 * into the stores directly. The last test takes the note itself to a preference file on disk.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "core/settings/preference_store.h"
#include "core/storage/memory_secure_store.h"
#include "core/storage/sync_wait.h"
#include "core/storage/token_storage.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// TokenStorage without a note. The raw pointer stays usable for setting up and peeking, while the
// unique_ptr inside storage owns the object, so it must not be deleted here.
struct Fixture {
    MemorySecureStore* secure = new MemorySecureStore;
    MemoryPlainStore plain;
    // Goes up on each call of the opener, so a test can tell whether an operation asked for the
    // plain store at all.
    int plainOpens = 0;
    // Must stay the last member: its initializer uses secure, and its opener refers to plain and
    // plainOpens through this. For the same reason a fixture must not be copied or moved.
    TokenStorage storage{std::unique_ptr<SecureStore>(secure), [this]() -> PlainStore& {
                             ++plainOpens;
                             return plain;
                         }};
};

// The same over a stored-session note.
struct NotedFixture {
    MemorySecureStore* secure = new MemorySecureStore;
    // Owned by storage as well, and kept here to set the note beforehand and read it afterwards.
    MemorySessionMarker* marker = new MemorySessionMarker;
    MemoryPlainStore plain;
    TokenStorage storage{std::unique_ptr<SecureStore>(secure), [this]() -> PlainStore& { return plain; },
                         std::unique_ptr<SessionMarker>(marker)};
};

// -1: no note (a settings file of an earlier build); 0 and 1: noted none and stored.
std::optional<bool> note(int n) { return n < 0 ? std::nullopt : std::optional<bool>(n == 1); }

const QString accessKey = QStringLiteral("halvo_access_token");
const QString refreshKey = QStringLiteral("halvo_refresh_token");

} // namespace

// The tests share nothing but the two key names, so their order does not matter.
class TokenStorageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void legacyPlainCopyMigrates()
    {
        Fixture f;
        f.plain.entries[accessKey] = QStringLiteral("old-access");
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("old-access")));
        QCOMPARE(f.secure->peek(accessKey), std::optional<QString>(QStringLiteral("old-access")));
        QVERIFY(!f.plain.entries.count(accessKey));

        // The first read has already moved the copy, so the count must stand still during the
        // second one.
        const int opens = f.plainOpens;
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("old-access")));
        QCOMPARE(f.plainOpens, opens); // served by the credential store alone
    }

    void readBackMismatchKeepsPlainCopy()
    {
        Fixture f;
        // Text no longer comes back from the credential store as it went in: "old-refresh" turns
        // into "old-refresh?". The migration has to notice this and keep the plain copy, the one
        // good copy left.
        f.secure->garble = [](const QString& v) { return v + QStringLiteral("?"); };
        f.plain.entries[refreshKey] = QStringLiteral("old-refresh");
        QCOMPARE(syncWait(f.storage.getRefreshToken()), std::optional<QString>(QStringLiteral("old-refresh")));
        QCOMPARE(f.plain.entries[refreshKey], QStringLiteral("old-refresh"));
    }

    void failingSecureStoreFallsBackToPlainCopy()
    {
        Fixture f;
        f.secure->failReads = true;
        // With no plain copy to fall back on, a failed read comes out as "no token", not as an
        // exception.
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::nullopt);
        f.plain.entries[accessKey] = QStringLiteral("plain");
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("plain")));
        QVERIFY(f.plain.entries.count(accessKey)); // not verified, so not removed
    }

    void hasTokensLooksAtTheAccessTokenOnly()
    {
        Fixture f;
        f.secure->put(refreshKey, QStringLiteral("r"));
        QVERIFY(!syncWait(f.storage.hasTokens()));
        // A null QString is still an entry. Testing the text for emptiness instead of the entry
        // for presence would break this.
        f.secure->put(accessKey, QString());
        QVERIFY(syncWait(f.storage.hasTokens())); // an empty text is a stored token
    }

    void saveWritesBothAndReportsFailure()
    {
        Fixture f;
        syncWait(f.storage.saveTokens(QStringLiteral("a"), QStringLiteral("r")));
        QCOMPARE(f.secure->peek(accessKey), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(f.secure->peek(refreshKey), std::optional<QString>(QStringLiteral("r")));
        // Saving goes to the credential store alone and does not even open the plain one.
        QCOMPARE(f.plainOpens, 0);

        f.secure->failWrites = true;
        // The write error travels out of the task, and syncWait rethrows it here.
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(f.storage.saveTokens(QStringLiteral("b"), QStringLiteral("s"))));
    }

    void clearRemovesPlainCopiesAfterFailedMigration()
    {
        Fixture f;
        // Stays set to the end of the test, so the tokens can never move over, and clearing has to
        // reach the plain copies by itself.
        f.secure->failWrites = true;
        f.plain.entries[accessKey] = QStringLiteral("a");
        f.plain.entries[refreshKey] = QStringLiteral("r");
        // A failed migration still hands out the token it found.
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("a")));
        QVERIFY(f.plain.entries.count(accessKey));

        syncWait(f.storage.clearTokens());
        QVERIFY(f.plain.entries.empty());
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::nullopt);
        QCOMPARE(syncWait(f.storage.getRefreshToken()), std::nullopt);
    }

    // The note decides whether a read opens the credential store at all; without one the
    // store is read as before and what it holds is noted.
    void readFollowsTheStoredSessionNote_data()
    {
        QTest::addColumn<int>("noted");
        QTest::addColumn<bool>("inStore");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("notedAfter");
        QTest::newRow("no note, a session stored") << -1 << true << true << 1;
        QTest::newRow("no note, nothing stored") << -1 << false << false << 0;
        QTest::newRow("noted stored") << 1 << true << true << 1;
        // A store found empty does not correct the note: it stays at 1, and a later read looks
        // again.
        QTest::newRow("noted stored, store emptied elsewhere") << 1 << false << false << 1;
        // A token does lie in the store, yet found is false. That is how the row shows the store
        // was not asked.
        QTest::newRow("noted none: the store is not read") << 0 << true << false << 0;
    }
    void readFollowsTheStoredSessionNote()
    {
        QFETCH(int, noted);
        QFETCH(bool, inStore);
        QFETCH(bool, found);
        QFETCH(int, notedAfter);
        NotedFixture f;
        // Set before the first read, as the note decides where that read goes.
        f.marker->value = note(noted);
        if (inStore) {
            f.secure->put(accessKey, QStringLiteral("a"));
        }
        QCOMPARE(syncWait(f.storage.hasTokens()), found);
        QCOMPARE(f.marker->value, note(notedAfter));
    }

    // An unreadable store notes nothing, so the next start reads it again.
    void failedReadLeavesNoNote()
    {
        NotedFixture f;
        f.secure->failReads = true;
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::nullopt);
        QCOMPARE(f.marker->value, std::nullopt);
    }

    // Saving notes a session before writing (a half-done write still gets looked at); clearing
    // notes none only once both entries are gone; a plain copy of an earlier build is moved
    // over whatever the note said.
    void saveClearAndMigrationKeepTheNote()
    {
        NotedFixture f;
        // Starts from "none stored", so the true seen after the failed save can come from
        // saveTokens alone.
        f.marker->value = false;
        f.secure->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(f.storage.saveTokens(QStringLiteral("a"), QStringLiteral("r"))));
        QCOMPARE(f.marker->value, std::optional<bool>(true));

        f.secure->failWrites = false;
        syncWait(f.storage.saveTokens(QStringLiteral("a"), QStringLiteral("r")));
        // Clearing now fails with both tokens still in place. A note of "none" at this point would
        // hide them from later reads.
        f.secure->failRemoves = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(f.storage.clearTokens()));
        QCOMPARE(f.marker->value, std::optional<bool>(true));
        f.secure->failRemoves = false;
        syncWait(f.storage.clearTokens());
        QCOMPARE(f.marker->value, std::optional<bool>(false));

        // The note says "none" here, but the plain copy is found all the same, moved over and
        // noted as stored.
        f.plain.entries[accessKey] = QStringLiteral("old-access");
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("old-access")));
        QCOMPARE(f.secure->peek(accessKey), std::optional<QString>(QStringLiteral("old-access")));
        QCOMPARE(f.marker->value, std::optional<bool>(true));
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("old-access")));
    }

    // The note in the preference file: a first start (no file yet) has stored nothing; a file
    // without the note may be an earlier build's, so the credential store is read as before.
    void preferenceNoteReadsTheFile_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<int>("noted");
        QTest::newRow("no file: a first start") << QByteArray() << 0;
        QTest::newRow("an earlier build's file") << QByteArray(R"({"theme_mode": {"t": "string", "v": "dark"}})") << -1;
        QTest::newRow("noted stored") << QByteArray(R"({"stored_session": {"t": "bool", "v": true}})") << 1;
        QTest::newRow("noted none") << QByteArray(R"({"stored_session": {"t": "bool", "v": false}})") << 0;
    }
    void preferenceNoteReadsTheFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, noted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        // f closes at the end of this block, which flushes the text to disk before PreferenceStore
        // opens the same path.
        if (!file.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        PreferenceStore store(path);
        // The marker is given no store, so the shared instance has to be in place before it is
        // used.
        PreferenceStore::setInstance(&store);
        PreferenceSessionMarker marker;
        QCOMPARE(marker.stored(), note(noted));
        marker.setStored(true);
        // A second store over the same path sees what is on disk, so the note must have been
        // written by now and not just be held in memory.
        QCOMPARE(PreferenceStore(path).boolValue(QStringLiteral("stored_session")), std::optional<bool>(true));
        PreferenceStore::setInstance(nullptr);
    }
};

// No widgets are used, but syncWait's nested event loop needs the application object this macro
// creates.
QTEST_GUILESS_MAIN(TokenStorageTest)
#include "tst_token_storage.moc"
