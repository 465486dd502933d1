/*
 * Runs the upload service against a local backend and checks both halves of an upload: a POST that
 * asks for a presigned address, then a PUT of the file's bytes to that address. Each test builds
 * its own fixture, which holds the signed-in client, the service and a temporary file, so recorded
 * requests and injected replies don't carry over between tests. Failure cases inject a reply
 * first, then wait for the upload and check the exception and, where it matters, how many PUTs
 * arrived.
 */
#include <QSignalSpy>
#include <QTest>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryFile>

#include "core/network/api_client.h"
#include "core/network/backend_fixture.h"
#include "core/network/upload_service.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// The base part is built before these members and destroyed after them, so the backend and storage
// outlive the client and the service that use them.
struct UploadFixture : testing::BackendFixture {
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<UploadService> uploads;
    QTemporaryFile file;

    UploadFixture()
    {
        ApiClientOptions o;
        o.baseUrl = backend.apiBase();
        api = std::make_shared<ApiClient>(storage, [] {}, o);
        uploads = std::make_unique<UploadService>(api);
        signIn();
    }

    QString fileWith(const QByteArray& bytes)
    {
        // The flush pushes buffered bytes to disk, because the service opens the file by name and
        // would otherwise read a short or empty file. The file is deleted with the fixture, so the
        // path is valid only while the fixture lives.
        file.open();
        file.write(bytes);
        file.flush();
        return file.fileName();
    }

    // The path here is a prefix: real PUT paths go on with a token after /storage/upload/, and
    // they are counted too.
    int puts() const { return backend.count(QStringLiteral("PUT"), QStringLiteral("/storage/upload")); }
};

} // namespace

class UploadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uploadsWithoutBearer()
    {
        UploadFixture f;
        // 300 * 1024 + 3 = 307203 bytes; the different tail makes a lost or cut last part show up
        // in the body comparison.
        const QByteArray bytes = QByteArray(300 * 1024, 'x') + "end";
        const UploadResult result = syncWait(f.uploads->uploadFile(QStringLiteral("image/png"), f.fileWith(bytes), QStringLiteral("cat.png")));
        QCOMPARE(result.filename, QStringLiteral("cat.png"));
        QVERIFY(result.publicUrl.contains(QStringLiteral("cat.png")));
        QCOMPARE(f.backend.lastUploadBody, bytes);
        QCOMPARE(f.backend.lastUploadContentType, QStringLiteral("image/png"));
        QCOMPARE(f.backend.lastUploadHeaders.value("content-length"), QByteArray::number(bytes.size()));
        QVERIFY(!f.backend.lastUploadHeaders.contains("authorization"));
        // The presign went through the REST client with the bearer.
        const auto presign = f.backend.requests().at(f.backend.requests().size() - 2);
        // The PUT is the last recorded request, so the presign is the one before it, at size() -
        // 2.
        QCOMPARE(presign.path, QStringLiteral("/uploads/presign"));
        QVERIFY(presign.authorization.startsWith("Bearer "));
        QCOMPARE(presign.body, QJsonValue(QJsonObject{{QStringLiteral("filename"), QStringLiteral("cat.png")},
                                                      {QStringLiteral("content_type"), QStringLiteral("image/png")}}));
    }

    void emptyFile()
    {
        UploadFixture f;
        syncWait(f.uploads->uploadFile(QStringLiteral("text/plain"), f.fileWith({}), QStringLiteral("empty.txt")));
        QCOMPARE(f.puts(), 1);
        // A missing header would give an empty value, not "0", so the length must be sent even for
        // an empty body.
        QCOMPARE(f.backend.lastUploadHeaders.value("content-length"), QByteArray("0"));
        QVERIFY(f.backend.lastUploadBody.isEmpty());
    }

    void presignWithoutPublicUrlSendsNothing()
    {
        UploadFixture f;
        // The presign itself succeeds with 200 but names no public_url, and the upload must still
        // end in an exception.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/uploads/presign"), 1, 200,
                          "{\"upload_url\":\"http://127.0.0.1:1/never\"}"});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 syncWait(f.uploads->uploadFile(QStringLiteral("text/plain"), f.fileWith("abc"), QStringLiteral("a.txt"))));
        QCOMPARE(f.puts(), 0);
    }

    void refusedPutFailsWithItsStatus()
    {
        UploadFixture f;
        f.backend.inject({QStringLiteral("PUT"), QStringLiteral("/storage/upload"), 1, 403,
                          R"({"error":"This upload address is invalid or has expired."})"});
        try {
            syncWait(f.uploads->uploadFile(QStringLiteral("text/plain"), f.fileWith("abc"), QStringLiteral("a.txt")));
            QFAIL("the upload succeeded");
        } catch (const ApiFailure& failure) {
            QCOMPARE(failure.status(), 403);
            // The one-time token of the presigned address (in its path) stays out of the text.
            const QString uploadUrl = f.backend.requests().last().path;
            // Shows that the real path does continue past the prefix; the exact match below then
            // leaves no room for it in the message.
            QVERIFY(uploadUrl.startsWith(QStringLiteral("/storage/upload/")));
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("PUT upload failed: 403"));
        }
        QCOMPARE(f.puts(), 1); // not retried
    }

    // Only http and https: Qt would carry out a PUT to a file: address by writing that file.
    void presignAddressesMustBeWebAddresses_data()
    {
        QTest::addColumn<QString>("uploadUrl");
        QTest::addColumn<QString>("publicUrl");
        // Pairs with each bad upload address, so a row has one unacceptable address and its
        // failure points to that one.
        const QString good = QStringLiteral("http://127.0.0.1:1/files/a.txt");
        // The process id keeps runs going on at the same time from sharing a target file.
        const QString target = QDir::temp().filePath(QStringLiteral("ostrim-upload-target-%1").arg(QCoreApplication::applicationPid()));
        QTest::newRow("file upload address") << QUrl::fromLocalFile(target).toString() << good;
        QTest::newRow("ftp upload address") << QStringLiteral("ftp://127.0.0.1/x") << good;
        QTest::newRow("relative upload address") << QStringLiteral("/storage/upload/x") << good;
        QTest::newRow("file public address") << QStringLiteral("http://127.0.0.1:1/up") << QUrl::fromLocalFile(target).toString();
        QTest::newRow("script public address") << QStringLiteral("http://127.0.0.1:1/up") << QStringLiteral("javascript:alert(1)");
    }
    void presignAddressesMustBeWebAddresses()
    {
        QFETCH(QString, uploadUrl);
        QFETCH(QString, publicUrl);
        UploadFixture f;
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/uploads/presign"), 1, 200,
                          QJsonDocument(QJsonObject{{QStringLiteral("upload_url"), uploadUrl},
                                                    {QStringLiteral("public_url"), publicUrl}})
                              .toJson()});
        // toLocalFile() is empty for anything but a file: address, so the disk check below applies
        // only to the "file upload address" row.
        const QString written = QUrl(uploadUrl).toLocalFile();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 syncWait(f.uploads->uploadFile(QStringLiteral("text/plain"), f.fileWith("abc"), QStringLiteral("a.txt"))));
        if (!written.isEmpty()) {
            QVERIFY(!QFile::exists(written));
        }
    }

    void unreadableFileFails()
    {
        UploadFixture f;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, syncWait(f.uploads->uploadFile(QStringLiteral("text/plain"),
                                                                                    QStringLiteral("/nonexistent/x"), QStringLiteral("x"))));
        // The file can't be opened, so nothing may reach the storage address.
        QCOMPARE(f.puts(), 0);
    }
};

// Creates a QCoreApplication without a GUI, which gives the network code its event loop.
QTEST_GUILESS_MAIN(UploadTest)
#include "tst_upload.moc"
