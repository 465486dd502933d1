/*
 * The update service and its checker run against a local backend over real HTTP, from the feed
 * request to the installer file on disk. Each test builds its own Fixture, tells the backend's
 * update module how to answer, then starts a coroutine and waits for it with syncWait. The backend
 * has to be set up before the request it is meant to affect. Failed checks come back as a result
 * with a status and a text, whereas failed downloads throw ApiFailure.
 */
#include <QSignalSpy>
#include <QTest>

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/network/api_failure.h"
#include "core/network/log_capture.h"
#include "core/storage/sync_wait.h"
#include "core/update/update_checker.h"
#include "core/update/update_service.h"
#include "core/version/version.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_updates.h"

using namespace ostrim;
using ostrim::testing::syncWait;
using Download = dev::UpdatesModule::Download;
using Feed = dev::UpdatesModule::Feed;

namespace {

// One per test, so that the request count, the offered version and the target folder start afresh.
// The folder and whatever was downloaded into it go when the fixture does.
struct Fixture {
    dev::DevBackend backend{[] {
        dev::DevBackendOptions o;
        o.demoData = false;
        o.testControls = true; // the request log
        return o;
    }()};
    QTemporaryDir folder;

    Fixture()
    {
        if (!backend.start()) {
            // A QVERIFY here would only return from the constructor, and the test would go on
            // without a backend.
            qFatal("the local backend did not start");
        }
    }
    dev::UpdatesModule& updates() { return backend.module<dev::UpdatesModule>(); }

    UpdateSettings settings(const QString& feedPath = QStringLiteral("/downloads/appcast.xml")) const
    {
        UpdateSettings s;
        // Resolving an absolute path keeps the scheme, host and port of the backend's base address
        // and replaces the rest.
        s.feedUrl = backend.baseUrl().resolved(QUrl(feedPath));
        return s;
    }
    int feedRequests() const { return backend.count(QStringLiteral("GET"), QStringLiteral("/downloads/appcast.xml")); }
    // Only a path: no file exists there until a test or a download writes it.
    QString target() const { return folder.filePath(QStringLiteral("Ostrim-Setup.exe")); }

    // Obtains the offer through a real check, so its address and length are those the backend's
    // feed gives. The dereference needs 1.13.0 to be newer than the running version. The check
    // also counts as a feed request.
    UpdateInfo offer()
    {
        updates().setOfferedVersion(QStringLiteral("1.13.0"));
        UpdateService service(settings());
        return *syncWait(service.checkForUpdate()).offer;
    }
};

} // namespace

class UpdateServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void check_data();
    void check();
    void emptyAnswerIsNoOffer();
    void checkEndsAtItsLimits_data();
    void checkEndsAtItsLimits();
    void download_data();
    void download();
    void failedDownloadLeavesNoFile_data();
    void failedDownloadLeavesNoFile();
    void cancelLeavesNoFile();
    void simultaneousChecksShareOneRequest();
};

void UpdateServiceTest::check_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QString>("feedPath");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logged"); // empty: nothing logged
    // The fixed versions in this table hold while the running version is at least 1.11.9 and below
    // 1.13.0. Once it reaches 1.13.0, this row no longer yields an offer.
    QTest::newRow("newer") << "1.13.0" << false << "/downloads/appcast.xml" << int(UpdateCheckStatus::available) << "";
    QTest::newRow("same") << QString::fromLatin1(kAppVersion) << false << "/downloads/appcast.xml" << int(UpdateCheckStatus::upToDate) << "";
    QTest::newRow("older") << "1.11.9" << false << "/downloads/appcast.xml" << int(UpdateCheckStatus::upToDate) << "";
    QTest::newRow("broken feed") << "1.13.0" << true << "/downloads/appcast.xml" << int(UpdateCheckStatus::failed)
                                 << "[Update] check failed: GET update feed failed: 503";
    // The feed itself is in order here; the path is one the backend does not serve, which gives
    // 404 and not 503.
    QTest::newRow("missing feed") << "1.13.0" << false << "/downloads/nothing.xml" << int(UpdateCheckStatus::failed)
                                  << "[Update] check failed: GET update feed failed: 404";
}

void UpdateServiceTest::check()
{
    QFETCH(QString, version);
    QFETCH(bool, broken);
    QFETCH(QString, feedPath);
    QFETCH(int, status);
    QFETCH(QString, logged);
    Fixture f;
    f.updates().setOfferedVersion(version);
    f.updates().setFeed(broken ? Feed::broken : Feed::ok);
    // Set up before the check, so that a line logged at any point of it is caught.
    testing::LogCapture log(QStringLiteral("[Update] "));
    UpdateService service(f.settings(feedPath));
    const UpdateCheckResult result = syncWait(service.checkForUpdate());

    QCOMPARE(int(result.status), status);
    // An offer is present exactly when the status is available; being up to date or failing
    // carries none.
    QCOMPARE(result.offer.has_value(), result.status == UpdateCheckStatus::available);
    if (result.offer) {
        QCOMPARE(result.offer->version, version);
        // The feed writes "&amp;" between the two query parameters.
        QCOMPARE(QUrl(result.offer->url).query(), QStringLiteral("channel=stable&arch=x64"));
        QCOMPARE(result.offer->length, qint64(f.updates().installerBytes().size()));
        QCOMPARE(result.offer->installerArguments, std::optional<QString>(QStringLiteral("/SILENT /NORESTART")));
    }
    QCOMPARE(log.lines().size(), logged.isEmpty() ? 0 : 1);
    if (!logged.isEmpty()) {
        // Only the beginning is compared, which leaves room for more text after the status code.
        QVERIFY2(log.lines().first().startsWith(logged), qPrintable(log.lines().first()));
        // The result carries the same text as the log line, less the prefix cut off here, so the
        // two cannot drift apart.
        QCOMPARE(result.failure, log.lines().first().mid(QStringLiteral("[Update] check failed: ").size()));
    }
}

void UpdateServiceTest::emptyAnswerIsNoOffer()
{
    Fixture f;
    // The answer is a successful 200 with an empty body. That counts as a feed without a release,
    // not as a failure, so the log stays empty too.
    f.backend.inject({QStringLiteral("GET"), QStringLiteral("/downloads/appcast.xml"), 1, 200, "", "text/xml"});
    testing::LogCapture log(QStringLiteral("[Update] "));
    UpdateService service(f.settings());
    QCOMPARE(syncWait(service.checkForUpdate()).status, UpdateCheckStatus::upToDate);
    QVERIFY(log.lines().isEmpty());
}

// Through the checker, as the client asks: it drops its service as soon as the answer is
// in, which must not pull the reply from under the time-out or the size cap that ended it.
void UpdateServiceTest::checkEndsAtItsLimits_data()
{
    QTest::addColumn<bool>("silent"); // a peer that accepts and never answers, else one that sends without end
    QTest::addColumn<QString>("failure");
    QTest::newRow("never answers") << true << "time-out";
    QTest::newRow("more than the cap") << false << "larger than 200";
}

void UpdateServiceTest::checkEndsAtItsLimits()
{
    QFETCH(bool, silent);
    QFETCH(QString, failure);
    Fixture f;
    // It listens, so connecting succeeds, but no code here writes an answer. Without the listener
    // the connection would be refused and the time-out not reached.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    UpdateSettings s = f.settings();
    if (silent) {
        s.feedUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/downloads/appcast.xml").arg(mute.serverPort()));
        s.feedTimeout = std::chrono::milliseconds(50);
    } else {
        f.updates().setOfferedVersion(QStringLiteral("1.13.0"));
        f.updates().setFeed(Feed::stalled);
        // Far longer than the test takes, so that only the size cap can end this check.
        s.feedTimeout = std::chrono::minutes(10);
        s.maxFeedBytes = 200;
    }
    state::Container container;
    // The settings go in before the checker is first read, so that it works with the short limits
    // and not with the defaults.
    container.read(updateSettingsProvider.ref()).set(s);
    UpdateChecker& checker = container.read(updateCheckerProvider.ref());
    // The second round shows that a failed check leaves the checker able to start another one with
    // the same outcome.
    for (int round = 0; round < 2; ++round) {
        const UpdateCheckResult result = syncWait(checker.check());
        QCOMPARE(result.status, UpdateCheckStatus::failed);
        QVERIFY2(result.failure.contains(failure), qPrintable(result.failure));
    }
    QVERIFY(!checker.isChecking());
}

void UpdateServiceTest::download_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("offerLength");
    QTest::addColumn<bool>("progress");
    QTest::newRow("with length") << int(Download::complete) << true << true;
    // The length in the backend's answer is enough for progress, even if the feed gave none.
    QTest::newRow("with length, offer without") << int(Download::complete) << false << true;
    QTest::newRow("no length, the offer's") << int(Download::withoutLength) << true << true;
    // With neither length there is no total to divide by, so no progress is expected, though the
    // download itself must still succeed.
    QTest::newRow("no length at all") << int(Download::withoutLength) << false << false;
}

void UpdateServiceTest::download()
{
    QFETCH(int, mode);
    QFETCH(bool, offerLength);
    QFETCH(bool, progress);
    Fixture f;
    UpdateInfo info = f.offer();
    if (!offerLength) {
        // Zero is how an offer says that its length is unknown.
        info.length = 0;
    }
    f.updates().setDownload(Download(mode));
    QList<double> reported;
    UpdateService service(f.settings());
    const QString path = syncWait(
        service.download(info, f.target(), std::make_shared<CancelToken>(), [&](double x) { reported << x; }));

    QCOMPARE(path, f.target());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), f.updates().installerBytes());
    QCOMPARE(!reported.isEmpty(), progress);
    if (progress) {
        QCOMPARE(reported.last(), 1.0);
        // Progress may repeat a value but must not go back, and it has to end at exactly 1.
        QVERIFY(std::is_sorted(reported.begin(), reported.end()));
    }
}

void UpdateServiceTest::failedDownloadLeavesNoFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("url"); // empty: the offered one
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("offered"); // the length the feed gives; -1: the installer's own
    QTest::newRow("cut short") << int(Download::broken) << QString() << int(ApiFailureKind::connectionFailed) << qint64(-1);
    QTest::newRow("refused") << int(Download::complete) << "/downloads/Ostrim-Setup-0.0.0.exe?channel=stable&arch=x64"
                             << int(ApiFailureKind::httpStatus) << qint64(-1);
    // An absolute address passes through resolved() unchanged, so this one keeps its foreign host,
    // while the relative one above lands on the backend.
    QTest::newRow("not https") << int(Download::complete) << "http://dl.example/Ostrim-Setup.exe" << int(ApiFailureKind::other)
                               << qint64(-1);
    // Silence after 40 %: it fails, so that the dialog can offer to try again.
    QTest::newRow("stalled") << int(Download::stalled) << QString() << int(ApiFailureKind::receiveTimeout) << qint64(-1);
    // More than the feed offered is no installer of that feed's, whatever the answer says.
    QTest::newRow("longer than offered") << int(Download::complete) << QString() << int(ApiFailureKind::other) << qint64(1);
    // No length is announced in this case, so the excess over the single offered byte can show
    // only in the data as it arrives.
    QTest::newRow("longer than offered, no length")
        << int(Download::withoutLength) << QString() << int(ApiFailureKind::other) << qint64(1);
}

void UpdateServiceTest::failedDownloadLeavesNoFile()
{
    QFETCH(int, mode);
    QFETCH(QString, url);
    QFETCH(int, kind);
    QFETCH(qint64, offered);
    Fixture f;
    UpdateInfo info = f.offer();
    // Zero would be a real setting, an unknown length, so -1 is the value that leaves the offer
    // alone.
    if (offered >= 0) {
        info.length = offered;
    }
    if (!url.isEmpty()) {
        info.url = f.backend.baseUrl().resolved(QUrl(url)).toString();
    }
    f.updates().setDownload(Download(mode));
    // An earlier attempt's file at the path is not left behind either.
    QFile earlier(f.target());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("old");
    earlier.close();

    UpdateSettings settings = f.settings();
    // Short enough for the stalled row to end quickly; it limits silence, not the whole download.
    settings.downloadStallTimeout = std::chrono::milliseconds(400);
    UpdateService service(settings);
    try {
        // The empty last argument is a missing progress callback, which the download has to put up
        // with.
        syncWait(service.download(info, f.target(), std::make_shared<CancelToken>(), {}));
        // QFAIL returns from the function and does not throw, so the handler below cannot swallow
        // it.
        QFAIL("the download succeeded");
    } catch (const ApiFailure& failure) {
        QCOMPARE(int(failure.kind()), kind);
    }
    QVERIFY(!QFile::exists(f.target()));
}

void UpdateServiceTest::cancelLeavesNoFile()
{
    Fixture f;
    const UpdateInfo info = f.offer();
    f.updates().setDownload(Download::stalled);
    auto token = std::make_shared<CancelToken>();
    UpdateService service(f.settings());
    // Cancelled once part of the file has arrived and been written.
    bool sawProgress = false;
    try {
        // The callback refers to locals of this function, which is sound because syncWait does not
        // return before the download is over.
        syncWait(service.download(info, f.target(), token, [&](double x) {
            sawProgress = true;
            // The stalled download goes silent after 40 %, so 0.4 is the last progress to wait
            // for. A higher threshold would not be reached, and the stall time-out would end the
            // download with another kind of failure.
            if (x >= 0.4) {
                // Shows that there was a file to remove; without it, the check for a missing file
                // at the end would prove nothing.
                QVERIFY(QFile(f.target()).size() > 0);
                token->cancel();
            }
        }));
        QFAIL("the download succeeded");
    } catch (const ApiFailure& failure) {
        QCOMPARE(failure.kind(), ApiFailureKind::cancelled);
    }
    QVERIFY(sawProgress);
    QVERIFY(!QFile::exists(f.target()));
}

void UpdateServiceTest::simultaneousChecksShareOneRequest()
{
    Fixture f;
    f.updates().setOfferedVersion(QStringLiteral("1.13.0"));
    state::Container container;
    container.read(updateSettingsProvider.ref()).set(f.settings());
    UpdateChecker& checker = container.read(updateCheckerProvider.ref());

    // A QCoro task starts running when it is called, so the first check is already under way when
    // the second one is made, before the event loop has turned.
    QCoro::Task<UpdateCheckResult> first = checker.check();
    QCoro::Task<UpdateCheckResult> second = checker.check();
    QVERIFY(checker.isChecking());
    // Tasks can be moved but not copied. Both waits are needed, as each caller has to get its own
    // copy of the shared result.
    const UpdateCheckResult a = syncWait(std::move(first));
    const UpdateCheckResult b = syncWait(std::move(second));
    QCOMPARE(a.status, UpdateCheckStatus::available);
    QCOMPARE(a, b);
    QCOMPARE(f.feedRequests(), 1);
    QVERIFY(!checker.isChecking());

    // Once it is over, the next check asks again.
    f.updates().setFeed(Feed::broken);
    // The feed was switched to fail, so a remembered answer would show up here as available. The
    // count of 2 then confirms a fresh request.
    QCOMPARE(syncWait(checker.check()).status, UpdateCheckStatus::failed);
    QCOMPARE(f.feedRequests(), 2);
}

// Runs on a QCoreApplication, which gives the network code its event loop without needing a
// display.
QTEST_GUILESS_MAIN(UpdateServiceTest)
#include "tst_update_service.moc"
