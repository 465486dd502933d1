#include <QSignalSpy>
#include <QTest>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTemporaryDir>

#include "core/platform/image_loader.h"

using namespace ostrim;

namespace {

QByteArray pngBytes(QColor colour)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Grain that compresses badly: about `side` squared times three bytes of PNG.
QByteArray noiseBytes(int side, quint32 seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

qint64 bytesUnder(const QString& dir)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

class ImageLoaderTest : public QObject {
    Q_OBJECT

    QHttpServer _server;
    quint16 _port = 0;
    QHash<QString, int> _hits;
    QTemporaryDir _cacheDir;

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path)); }

    QHttpServerResponse image(const QString& path, QColor colour)
    {
        ++_hits[path];
        QHttpServerResponse r(QByteArrayLiteral("image/png"), pngBytes(colour));
        r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        _server.route(QStringLiteral("/ok.png"), [this] { return image(QStringLiteral("/ok.png"), Qt::red); });
        _server.route(QStringLiteral("/shared.png"), [this] { return image(QStringLiteral("/shared.png"), Qt::blue); });
        _server.route(QStringLiteral("/fail500"), [this] {
            ++_hits[QStringLiteral("/fail500")];
            return QHttpServerResponse(QHttpServerResponder::StatusCode::InternalServerError);
        });
        _server.route(QStringLiteral("/gone"), [this] {
            ++_hits[QStringLiteral("/gone")];
            QHttpServerResponse r(QByteArrayLiteral("image/png"), pngBytes(Qt::green),
                                  QHttpServerResponder::StatusCode::Gone);
            r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
            return r;
        });
        _server.route(QStringLiteral("/garbage"), [this] {
            ++_hits[QStringLiteral("/garbage")];
            QHttpServerResponse r(QByteArrayLiteral("image/png"), QByteArrayLiteral("not an image"));
            r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
            return r;
        });
        _server.route(QStringLiteral("/noise/<arg>"), [this](int n) {
            ++_hits[QStringLiteral("/noise/%1").arg(n)];
            QHttpServerResponse r(QByteArrayLiteral("image/png"), noiseBytes(64, quint32(n)));
            r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
            return r;
        });
        _port = _server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(_port != 0);
    }
    void init()
    {
        _hits.clear();
        QDir(_cacheDir.path()).removeRecursively();
    }

    void onlyHttpAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file");
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(Qt::red).toBase64());
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/ok.png");
        QTest::newRow("relative") << QStringLiteral("ok.png");
        QTest::newRow("no host") << QStringLiteral("http:///ok.png");
        QTest::newRow("empty") << QString();
    }
    void onlyHttpAddressesAreFetched()
    {
        QFETCH(QString, address);
        QTemporaryDir files;
        if (address == QLatin1String("file")) {
            // A readable local image: had it been fetched, it would have loaded.
            const QString path = files.filePath(QStringLiteral("local.png"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pngBytes(Qt::red));
            f.close();
            address = QUrl::fromLocalFile(path).toString();
        }
        ImageLoader loader(_cacheDir.path());
        QSignalSpy settled(&loader, &ImageLoader::settled);
        bool called = false;
        loader.fetch(QUrl(address), this, [&](const QImage&) { called = true; });
        QCOMPARE(settled.count(), 0); // refused before any request

        // A real fetch afterwards: by the time it lands, a local load would have too.
        bool httpLoaded = false;
        loader.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { httpLoaded = true; });
        QTRY_VERIFY(httpLoaded);
        QVERIFY(!called);
        QVERIFY(loader.picture({QUrl(address), QSize(4, 4)}, this, [&] { called = true; }).isNull());
        QVERIFY(!loader.naturalSize(QUrl(address), this, [&] { called = true; }));
        QCOMPARE(settled.count(), 1);
    }

    void failureKeepsNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("server error") << QStringLiteral("/fail500");
        QTest::newRow("gone, cacheable") << QStringLiteral("/gone");
        QTest::newRow("not an image") << QStringLiteral("/garbage");
        QTest::newRow("not found") << QStringLiteral("/missing");
    }
    void failureKeepsNothing()
    {
        QFETCH(QString, path);
        ImageLoader loader(_cacheDir.path());
        QSignalSpy settled(&loader, &ImageLoader::settled);
        bool called = false;
        loader.fetch(url(path), this, [&](const QImage&) { called = true; });
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(settled.at(0).at(1).toBool(), false);
        QVERIFY(!called);
        QVERIFY(!loader.naturalSize(url(path), nullptr, {}));

        // Neither memory nor disk kept it: asking again goes to the server again.
        const int before = _hits.value(path);
        loader.fetch(url(path), this, [&](const QImage&) { called = true; });
        QTRY_COMPARE(settled.count(), 2);
        QVERIFY(!called);
        if (path != QLatin1String("/missing")) {
            QCOMPARE(_hits.value(path), before + 1);
        }
    }

    void sharedRequestThenMemory()
    {
        ImageLoader loader(_cacheDir.path());
        QObject a, b;
        QImage gotA, gotB;
        loader.fetch(url(QStringLiteral("/shared.png")), &a, [&](const QImage& img) { gotA = img; });
        loader.fetch(url(QStringLiteral("/shared.png")), &b, [&](const QImage& img) { gotB = img; });
        QTRY_VERIFY(!gotA.isNull() && !gotB.isNull());
        QCOMPARE(_hits.value(QStringLiteral("/shared.png")), 1);
        QCOMPARE(gotA.size(), QSize(4, 3));
        QCOMPARE(gotA.pixelColor(0, 0), QColor(Qt::blue));

        // What arrived stays in memory: other sizes and later fetches need no request.
        QCOMPARE(loader.naturalSize(url(QStringLiteral("/shared.png")), nullptr, {}), std::optional(QSize(4, 3)));
        QImage again;
        loader.fetch(url(QStringLiteral("/shared.png")), &a, [&](const QImage& img) { again = img; });
        bool ready = false;
        loader.picture({url(QStringLiteral("/shared.png")), QSize(8, 8)}, &a, [&] { ready = true; });
        QTRY_VERIFY(!again.isNull() && ready);
        QCOMPARE(_hits.value(QStringLiteral("/shared.png")), 1);
    }

    // A picture comes ready to draw in its box: read at the size it is shown at (pixel ratio
    // included), cut to cover the box from its middle, shaped.
    void picturesComeReadyForTheirBox_data()
    {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("circle");
        QTest::addColumn<qreal>("corner");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("cover, square box") << QSize(20, 20) << 1.0 << false << 0.0 << QSize(20, 20);
        QTest::newRow("cover, twice the pixels") << QSize(20, 10) << 2.0 << false << 0.0 << QSize(40, 20);
        QTest::newRow("circle") << QSize(16, 16) << 1.0 << true << 0.0 << QSize(16, 16);
        QTest::newRow("rounded corners") << QSize(30, 20) << 1.0 << false << 6.0 << QSize(30, 20);
    }
    void picturesComeReadyForTheirBox()
    {
        QFETCH(QSize, box);
        QFETCH(qreal, ratio);
        QFETCH(bool, circle);
        QFETCH(qreal, corner);
        QFETCH(QSize, pixels);
        // Red left third, green middle, blue right third: covering a box narrower than the
        // picture keeps the middle.
        QImage source(90, 30, QImage::Format_RGB32);
        for (int x = 0; x < 90; ++x) {
            for (int y = 0; y < 30; ++y) {
                source.setPixelColor(x, y, x < 30 ? Qt::red : x < 60 ? Qt::green : Qt::blue);
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, "PNG");

        PictureSpec spec{QUrl(QStringLiteral("http://127.0.0.1/p.png")), box, ratio};
        spec.circle = circle;
        spec.cornerRadius = corner;
        const QImage shown = decodePicture(bytes, spec);
        QCOMPARE(shown.size(), pixels);
        QCOMPARE(shown.devicePixelRatio(), ratio);
        const QPoint middle(pixels.width() / 2, pixels.height() / 2);
        QCOMPARE(shown.pixelColor(middle), QColor(Qt::green));
        const bool cut = circle || corner > 0;
        QCOMPARE(shown.pixelColor(0, 0).alpha(), cut ? 0 : 255);

        // Through the loader, from the server, the same.
        _server.route(QStringLiteral("/thirds.png"), [bytes] { return QHttpServerResponse(QByteArrayLiteral("image/png"), bytes); });
        ImageLoader loader(_cacheDir.path());
        spec.url = url(QStringLiteral("/thirds.png"));
        bool ready = false;
        QVERIFY(loader.picture(spec, this, [&] { ready = true; }).isNull());
        QTRY_VERIFY(ready);
        const QPixmap pixmap = loader.picture(spec, this, {});
        QCOMPARE(pixmap.size(), pixels);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        QCOMPARE(pixmap.toImage().pixelColor(middle), QColor(Qt::green));
    }

    // Requests pile up while a list is flung through: those whose receivers are gone are
    // never decoded, and the oldest beyond the queue's bound are dropped.
    void goneReceiversAreNotWaitedFor()
    {
        ImageLoader loader(_cacheDir.path());
        int ready = 0;
        {
            QObject gone;
            for (int i = 0; i < 500; ++i) {
                loader.picture({url(QStringLiteral("/ok.png?n=%1").arg(i)), QSize(8, 8)}, &gone, [&] { ++ready; });
            }
            QVERIFY(loader.pendingCount() < 500);
        }
        bool kept = false;
        loader.picture({url(QStringLiteral("/shared.png")), QSize(8, 8)}, this, [&] { kept = true; });
        QTRY_VERIFY(kept);
        QTRY_COMPARE(loader.pendingCount(), 0);
        QCOMPARE(ready, 0);
    }

    void destroyedReceiverIsNotCalled()
    {
        ImageLoader loader(_cacheDir.path());
        auto* gone = new QObject;
        bool goneCalled = false, keptCalled = false;
        loader.fetch(url(QStringLiteral("/ok.png")), gone, [&](const QImage&) { goneCalled = true; });
        loader.fetch(url(QStringLiteral("/ok.png")), nullptr, [&](const QImage&) { keptCalled = true; });
        delete gone;
        QTRY_VERIFY(keptCalled);
        QVERIFY(!goneCalled);
    }

    void diskCacheServesAfterRestart()
    {
        {
            ImageLoader first(_cacheDir.path());
            bool loaded = false;
            first.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { loaded = true; });
            QTRY_VERIFY(loaded);
        }
        ImageLoader second(_cacheDir.path());
        QImage got;
        second.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage& img) { got = img; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(_hits.value(QStringLiteral("/ok.png")), 1);
    }

    // Pictures past the disk's budget push the oldest out; the newest are still there for
    // the next start.
    void diskCacheKeepsWithinItsBudget()
    {
        constexpr qint64 budgetKb = 160;
        {
            ImageLoader loader(_cacheDir.path());
            loader.setDiskBudgetKb(budgetKb);
            for (int n = 0; n < 30; ++n) {
                bool loaded = false;
                loader.fetch(url(QStringLiteral("/noise/%1").arg(n)), this, [&](const QImage&) { loaded = true; });
                QTRY_VERIFY(loaded);
            }
            QTRY_VERIFY(bytesUnder(_cacheDir.path()) < budgetKb * 1024);
        }
        QVERIFY(bytesUnder(_cacheDir.path()) < budgetKb * 1024);
        ImageLoader next(_cacheDir.path());
        QImage got;
        next.fetch(url(QStringLiteral("/noise/29")), this, [&](const QImage& img) { got = img; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(_hits.value(QStringLiteral("/noise/29")), 1);
    }

    void loaderDeletedWhileLoading()
    {
        auto* loader = new ImageLoader(_cacheDir.path());
        bool called = false;
        loader->fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { called = true; });
        delete loader;
        // The pending request is abandoned with its loader; nothing calls back later.
        ImageLoader other(_cacheDir.path());
        bool otherLoaded = false;
        other.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { otherLoaded = true; });
        QTRY_VERIFY(otherLoaded);
        QVERIFY(!called);
    }
};

QTEST_MAIN(ImageLoaderTest)
#include "tst_image_loader.moc"
