#include <QSignalSpy>
#include <QTest>
#include <QDirIterator>
#include <QFile>

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/startup/first_frame.h"
#include "core/storage/keychain_secure_store.h"
#include "core/storage/sync_wait.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// Whether a library is mapped in this process: the keyring module, or the store's client
// library once something has opened the store.
bool loaded(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool secretLibraryLoaded() { return loaded("libsecret"); }

QCoro::Task<> readInto(KeychainSecureStore* store, QString key, bool* done)
{
    co_await store->read(key);
    *done = true;
}

} // namespace

// Runs inside a private D-Bus session with an unlocked gnome-keyring (see
// run_with_keyring.sh), so it talks to a real Secret Service.
class KeychainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First, before the keyring module has been opened: without it every operation fails
    // with a reason that says so, and nothing of the store is loaded. The next test opens
    // the module after this failed attempt.
    void failsClearlyWithoutItsModule()
    {
        qputenv("OSTRIM_KEYRING_LIBRARY", "/nonexistent/libostrim_keyring.so");
        KeychainSecureStore store;
        const QString key = QStringLiteral("halvo_access_token");
        const std::function<QCoro::Task<>()> operations[] = {
            [&]() -> QCoro::Task<> { co_await store.read(key); },
            [&]() -> QCoro::Task<> { co_await store.write(key, QStringLiteral("secret")); },
            [&]() -> QCoro::Task<> { co_await store.remove(key); },
        };
        for (const auto& operation : operations) {
            try {
                syncWait(operation());
                QFAIL("an operation without the keyring module succeeded");
            } catch (const SecureStoreError& error) {
                const QString what = QString::fromStdString(error.what());
                QVERIFY2(what.contains(QStringLiteral("halvo_access_token failed: the keyring module could not be opened"))
                             && what.contains(QStringLiteral("/nonexistent/libostrim_keyring.so")),
                         qPrintable(what));
            }
        }
        QVERIFY(!secretLibraryLoaded());
        qunsetenv("OSTRIM_KEYRING_LIBRARY");
    }

    // While nothing has opened the store yet: held for the first frame, a read neither
    // loads the store's libraries nor asks the service; it goes ahead once the gate opens.
    void waitsForTheFirstFrame()
    {
        QVERIFY(!secretLibraryLoaded());
        QVERIFY(!loaded("libostrim_keyring"));
        FirstFrameGate& gate = FirstFrameGate::instance();
        gate.hold(std::chrono::hours(1));
        KeychainSecureStore store;
        bool done = false;
        readInto(&store, QStringLiteral("halvo_access_token"), &done);
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QVERIFY(!done);
        QVERIFY(!secretLibraryLoaded());
        QVERIFY(!loaded("libostrim_keyring"));
        gate.release();
        QTRY_VERIFY(done);
        QVERIFY(secretLibraryLoaded());
    }

    void roundTripThroughSecretService()
    {
        KeychainSecureStore store;
        const QString key = QStringLiteral("halvo_access_token");
        QCOMPARE(syncWait(store.read(key)), std::nullopt);
        syncWait(store.write(key, QStringLiteral("secret-ä-1")));
        QCOMPARE(syncWait(store.read(key)), std::optional<QString>(QStringLiteral("secret-ä-1")));
        syncWait(store.remove(key));
        QCOMPARE(syncWait(store.read(key)), std::nullopt);
        syncWait(store.remove(key)); // deleting an absent entry is not a failure
    }

    void nothingWrittenInTheClear()
    {
        KeychainSecureStore store;
        syncWait(store.write(QStringLiteral("halvo_refresh_token"), QStringLiteral("needle-7f3a")));
        // The home folder is a throwaway one: search it for the text.
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) {
                QVERIFY2(!f.readAll().contains("needle-7f3a"), qPrintable(f.fileName()));
            }
        }
        syncWait(store.remove(QStringLiteral("halvo_refresh_token")));
    }
};

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
