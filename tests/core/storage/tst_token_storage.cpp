#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "core/storage/memory_secure_store.h"
#include "core/storage/sync_wait.h"
#include "core/storage/token_storage.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

struct Fixture {
    MemorySecureStore* secure = new MemorySecureStore;
    MemoryPlainStore plain;
    int plainOpens = 0;
    TokenStorage storage{std::unique_ptr<SecureStore>(secure), [this]() -> PlainStore& {
                             ++plainOpens;
                             return plain;
                         }};
};

const QString accessKey = QStringLiteral("halvo_access_token");
const QString refreshKey = QStringLiteral("halvo_refresh_token");

} // namespace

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

        const int opens = f.plainOpens;
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("old-access")));
        QCOMPARE(f.plainOpens, opens); // served by the credential store alone
    }

    void readBackMismatchKeepsPlainCopy()
    {
        Fixture f;
        f.secure->garble = [](const QString& v) { return v + QStringLiteral("?"); };
        f.plain.entries[refreshKey] = QStringLiteral("old-refresh");
        QCOMPARE(syncWait(f.storage.getRefreshToken()), std::optional<QString>(QStringLiteral("old-refresh")));
        QCOMPARE(f.plain.entries[refreshKey], QStringLiteral("old-refresh"));
    }

    void failingSecureStoreFallsBackToPlainCopy()
    {
        Fixture f;
        f.secure->failReads = true;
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
        f.secure->put(accessKey, QString());
        QVERIFY(syncWait(f.storage.hasTokens())); // an empty text is a stored token
    }

    void saveWritesBothAndReportsFailure()
    {
        Fixture f;
        syncWait(f.storage.saveTokens(QStringLiteral("a"), QStringLiteral("r")));
        QCOMPARE(f.secure->peek(accessKey), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(f.secure->peek(refreshKey), std::optional<QString>(QStringLiteral("r")));
        QCOMPARE(f.plainOpens, 0);

        f.secure->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(f.storage.saveTokens(QStringLiteral("b"), QStringLiteral("s"))));
    }

    void clearRemovesPlainCopiesAfterFailedMigration()
    {
        Fixture f;
        f.secure->failWrites = true;
        f.plain.entries[accessKey] = QStringLiteral("a");
        f.plain.entries[refreshKey] = QStringLiteral("r");
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::optional<QString>(QStringLiteral("a")));
        QVERIFY(f.plain.entries.count(accessKey));

        syncWait(f.storage.clearTokens());
        QVERIFY(f.plain.entries.empty());
        QCOMPARE(syncWait(f.storage.getAccessToken()), std::nullopt);
        QCOMPARE(syncWait(f.storage.getRefreshToken()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TokenStorageTest)
#include "tst_token_storage.moc"
