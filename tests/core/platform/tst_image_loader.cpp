/*
 * Runs the image loader against real HTTP servers on loopback and judges it by what it hands back,
 * what it signals and what the servers saw. A QHttpServer shared by the whole class counts its
 * hits, while tests that need control over timing or misbehaviour make their own PictureServer.
 * The cases share one cache directory, emptied with the hit counts before each run, so a second
 * loader on that directory within a case plays the next start. To show that something does not
 * happen, several cases wait for a later, legitimate load to finish first. Source rules and
 * decoding are also checked directly, without a loader.
 */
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
#include "core/platform/picture_server.h"

using namespace ostrim;
using Hostile = test::PictureServer::Hostile;

namespace {

// The sides differ, 4 by 3, so a swapped width and height would show. With one colour throughout,
// a single pixel is enough to tell which picture arrived.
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
    // The seed fixes the content: the same number gives the same picture again. A side of 64 makes
    // about 64 * 64 * 3 = 12288 bytes.
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The random value fills the three colour bytes; the mask sets the top byte, which
            // RGB32 expects to be 0xff.
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Adds up files at every depth, whatever the cache uses them for. A directory that does not exist
// counts as zero.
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

// Qt Test runs the private slots in the order they stand here. A slot ending in _data supplies the
// rows for its namesake, and init() runs again before each row.
class ImageLoaderTest : public QObject {
    Q_OBJECT

    QHttpServer _server;
    // Zero until initTestCase() has the server listening; url() gives usable addresses from then
    // on.
    quint16 _port = 0;
    // Requests that reached a counting route, by path. An answer from memory or disk leaves the
    // count alone, which is how the tests tell a cached picture from a fetched one. The handlers
    // run in the test's own event loop, so no lock is needed.
    QHash<QString, int> _hits;
    QTemporaryDir _cacheDir;

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path)); }
    // This server stands for the backend the pictures come from.
    PictureSources served() const { return PictureSources(url(QStringLiteral("/")), {}); }

    // The hour of max-age lets an HTTP cache serve the picture again without asking, which the
    // restart test depends on.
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
        // The body is a valid picture and may be cached, so the status alone has to make the
        // loader refuse it. Without the cache header, a loader that wrongly kept failures could
        // pass unnoticed.
        _server.route(QStringLiteral("/gone"), [this] {
            ++_hits[QStringLiteral("/gone")];
            QHttpServerResponse r(QByteArrayLiteral("image/png"), pngBytes(Qt::green),
                                  QHttpServerResponder::StatusCode::Gone);
            r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
            return r;
        });
        // The reverse of /gone: the status is fine and the failure comes when the body is decoded.
        _server.route(QStringLiteral("/garbage"), [this] {
            ++_hits[QStringLiteral("/garbage")];
            QHttpServerResponse r(QByteArrayLiteral("image/png"), QByteArrayLiteral("not an image"));
            r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
            return r;
        });
        // The number in the path is also the seed, so each number is a separate address with its
        // own fixed picture.
        _server.route(QStringLiteral("/noise/<arg>"), [this](int n) {
            ++_hits[QStringLiteral("/noise/%1").arg(n)];
            QHttpServerResponse r(QByteArrayLiteral("image/png"), noiseBytes(64, quint32(n)));
            r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
            return r;
        });
        // Port 0 lets the system choose a free one, so parallel runs do not collide.
        _port = _server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(_port != 0);
    }
    void init()
    {
        // Several tests share /ok.png and expect exact counts. A count or a cached file left by an
        // earlier test would make the result depend on the order they run in.
        _hits.clear();
        // This removes the directory itself as well as its content, so a loader starts from a path
        // that does not exist yet.
        QDir(_cacheDir.path()).removeRecursively();
    }

    void onlyHttpAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        // A marker, not an address: the test replaces it with the URL of a file it writes itself,
        // since the temporary directory does not exist while the rows are built.
        QTest::newRow("file") << QStringLiteral("file");
        // This holds a complete picture, so a loader that accepted data addresses would succeed
        // and be noticed.
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(Qt::red).toBase64());
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/ok.png");
        QTest::newRow("relative") << QStringLiteral("ok.png");
        QTest::newRow("no host") << QStringLiteral("http:///ok.png");
        QTest::newRow("empty") << QString();
    }
    // A refused address is dropped silently: no callback and no settled signal, not even one that
    // reports failure.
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
        loader.setSources(served());
        QSignalSpy settled(&loader, &ImageLoader::settled);
        bool called = false;
        loader.fetch(QUrl(address), this, [&](const QImage&) { called = true; });
        QCOMPARE(settled.count(), 0); // refused before any request

        // A real fetch afterwards: by the time it lands, a local load would have too.
        bool httpLoaded = false;
        loader.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { httpLoaded = true; });
        QTRY_VERIFY(httpLoaded);
        QVERIFY(!called);
        // The other two ways in must refuse the address too. The final count of one belongs to
        // /ok.png alone.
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
    // Each row fails at a different point: a server error, an error status with a good body, a
    // good status with a bad body, and a path without a route.
    void failureKeepsNothing()
    {
        QFETCH(QString, path);
        ImageLoader loader(_cacheDir.path());
        loader.setSources(served());
        QSignalSpy settled(&loader, &ImageLoader::settled);
        bool called = false;
        loader.fetch(url(path), this, [&](const QImage&) { called = true; });
        QTRY_COMPARE(settled.count(), 1);
        // The second argument of settled tells whether the picture loaded.
        QCOMPARE(settled.at(0).at(1).toBool(), false);
        QVERIFY(!called);
        QVERIFY(!loader.naturalSize(url(path), nullptr, {}));

        // Neither memory nor disk kept it: asking again goes to the server again.
        const int before = _hits.value(path);
        // fetch() goes back to the server after a failure. If the answer had been kept, the hit
        // count would stay at its old value.
        loader.fetch(url(path), this, [&](const QImage&) { called = true; });
        QTRY_COMPARE(settled.count(), 2);
        QVERIFY(!called);
        // No handler exists for /missing, so nothing counts its requests; the second settled
        // signal has to do for that row.
        if (path != QLatin1String("/missing")) {
            QCOMPARE(_hits.value(path), before + 1);
        }
    }

    // However a server answers, a picture costs no more than its bounds: a body that never
    // ends is cut at the size limit, a trickle at the deadline, and the client hangs up.
    // What was refused is not asked for again.
    void hostileAnswersEndAtTheirBounds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("endless body") << int(Hostile::endless);
        QTest::newRow("four gigabytes announced") << int(Hostile::hugeLength);
        QTest::newRow("one byte at a time") << int(Hostile::drip);
    }
    // Uses picture(), which remembers a refusal, unlike the plain fetch() in
    // failureKeepsNothing(), which asks again.
    void hostileAnswersEndAtTheirBounds()
    {
        QFETCH(int, kind);
        test::PictureServer server;
        server.addHostile(QStringLiteral("/hostile.png"), Hostile(kind));
        ImageLoader loader(_cacheDir.path());
        loader.setSources(PictureSources(QUrl(server.url(QStringLiteral("/"))), {}));
        // The drip sends a byte every 100 ms and would go on for 600 of them, a minute. At 1500 ms
        // about 15 have arrived, so it is the deadline that ends it and not the server.
        loader.setTransferDeadline(1500);
        QSignalSpy settled(&loader, &ImageLoader::settled);
        const PictureSpec spec{QUrl(server.url(QStringLiteral("/hostile.png"))), QSize(40, 40)};
        bool ready = false;
        QVERIFY(loader.picture(spec, this, [&] { ready = true; }).isNull());
        // The endless bodies have to run up to the size limit first, which can take longer than
        // the default wait.
        QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 20000);
        QCOMPARE(settled.at(0).at(1).toBool(), false);
        // The loader settles on its own side first; the server learns of the closed connection a
        // little later, so this has to wait.
        QTRY_VERIFY(server.hungUp(QStringLiteral("/hostile.png")));
        QVERIFY(!ready);
        // The size limit and what the connection's buffers hold on the way, no more.
        QVERIFY2(server.sent(QStringLiteral("/hostile.png")) < 2 * ImageLoader::kMaxPictureBytes,
                 qPrintable(QString::number(server.sent(QStringLiteral("/hostile.png")))));

        // Painted again and again: no second request.
        QVERIFY(loader.picture(spec, this, [&] { ready = true; }).isNull());
        QVERIFY(!loader.naturalSize(spec.url, this, {}));
        // Nothing is queued after the two calls, so the single request counted next cannot become
        // two later.
        QCOMPARE(loader.pendingCount(), 0);
        QCOMPARE(server.requests(QStringLiteral("/hostile.png")), 1);
    }

    // Six pictures that trickle in hold every transfer slot until their deadline frees them;
    // then the others load.
    void slowPicturesDoNotHoldTheSlots()
    {
        test::PictureServer server;
        ImageLoader loader(_cacheDir.path());
        loader.setSources(PictureSources(QUrl(server.url(QStringLiteral("/"))), {}));
        loader.setTransferDeadline(1000);
        // Six different addresses, because requests for the same one would be joined and take a
        // single slot.
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("/slow/%1.png").arg(i);
            server.addHostile(path, Hostile::drip);
            loader.picture({QUrl(server.url(path)), QSize(20, 20)}, this, [] {});
        }
        const auto slowAsked = [&] {
            int n = 0;
            for (int i = 0; i < 6; ++i) {
                n += server.requests(QStringLiteral("/slow/%1.png").arg(i));
            }
            return n;
        };
        // The quick picture must not be asked for until all six slow ones have reached the server,
        // or it might get a slot before they are full.
        QTRY_COMPARE(slowAsked(), 6);
        server.add(QStringLiteral("/quick.png"), QImage(4, 4, QImage::Format_RGB32));
        bool ready = false;
        loader.picture({QUrl(server.url(QStringLiteral("/quick.png"))), QSize(20, 20)}, this, [&] { ready = true; });
        // Dripping answers start at once and never appear in held(), so the list shows the quick
        // picture as soon as a freed slot lets its request out.
        QTRY_COMPARE_WITH_TIMEOUT(server.held(), QStringList{QStringLiteral("/quick.png")}, 20000);
        server.release();
        QTRY_VERIFY(ready);
    }

    // A picture loads on its own only from the backend's origin and the media origins of the
    // build; a redirect is held to the same rule. Another service on this machine is never
    // asked, whatever the message says.
    void picturesComeOnlyFromTheirSources_data()
    {
        QTest::addColumn<QString>("from"); // "backend", "other" (another server on loopback), "redirect"
        QTest::addColumn<bool>("loads");
        QTest::newRow("the backend's own") << "backend" << true;
        QTest::newRow("another port on loopback") << "other" << false;
        QTest::newRow("redirected to another port") << "redirect" << false;
    }
    void picturesComeOnlyFromTheirSources()
    {
        QFETCH(QString, from);
        QFETCH(bool, loads);
        test::PictureServer backend;
        test::PictureServer other;
        const QImage image(4, 4, QImage::Format_RGB32);
        // Both servers offer the same path, so a request that went to the wrong one would load and
        // be caught by the checks at the end.
        backend.add(QStringLiteral("/p.png"), image);
        other.add(QStringLiteral("/p.png"), image);
        backend.addRedirect(QStringLiteral("/away.png"), other.url(QStringLiteral("/p.png")));
        ImageLoader loader(_cacheDir.path());
        // The backend is given with the path /api, yet /p.png lies outside it: sources are
        // compared by origin, not by path.
        loader.setSources(PictureSources(QUrl(backend.url(QStringLiteral("/api"))), {}));
        QSignalSpy settled(&loader, &ImageLoader::settled);
        const QUrl address(from == QLatin1String("backend") ? backend.url(QStringLiteral("/p.png"))
                           : from == QLatin1String("other") ? other.url(QStringLiteral("/p.png"))
                                                            : backend.url(QStringLiteral("/away.png")));
        // A redirecting address passes here, since it is on the backend itself. Its target is
        // known only once the answer arrives, so it has to be refused during the transfer.
        QCOMPARE(loader.isFetchable(address), from != QLatin1String("other"));
        bool ready = false;
        loader.picture({address, QSize(8, 8)}, this, [&] { ready = true; });
        if (from == QLatin1String("backend")) {
            QTRY_COMPARE(backend.held().size(), 1);
            backend.release();
        } else if (from == QLatin1String("redirect")) {
            // The backend answers a redirect at once, so there is nothing to release; the refused
            // target settles the request.
            QTRY_COMPARE(settled.count(), 1);
        } else {
            // Nothing asked for: a later picture of the backend's is answered first.
            backend.add(QStringLiteral("/later.png"), image);
            loader.picture({QUrl(backend.url(QStringLiteral("/later.png"))), QSize(8, 8)}, this, [] {});
            QTRY_COMPARE(backend.held().size(), 1);
            backend.release();
            QTRY_COMPARE(settled.count(), 1);
        }
        // When false is expected this passes at once, so the branches above must already have
        // waited until a wrong load would have shown.
        QTRY_COMPARE(ready, loads);
        QCOMPARE(other.requests(QStringLiteral("/p.png")), 0);
    }

    // Scheme, host and port must all match: port 4000 on the backend's host is allowed, 4001 is
    // not. Loopback is accepted for the backend's own origin, but naming a private, link-local or
    // localhost address as a media origin does not open it.
    void sourcesAllow_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        // Backend http://127.0.0.1:4000/api; media https://media.ostrim.app, https://10.1.2.3,
        // http://[fe80::1]:8080, https://localhost.
        QTest::newRow("backend") << "http://127.0.0.1:4000/files/a.png" << true;
        QTest::newRow("backend, host written otherwise") << "HTTP://127.0.0.1:4000/a.png" << true;
        QTest::newRow("backend's host, other port") << "http://127.0.0.1:4001/a.png" << false;
        QTest::newRow("backend's port, other loopback") << "http://127.0.0.2:4000/a.png" << false;
        QTest::newRow("media host") << "https://media.ostrim.app/a.png" << true;
        QTest::newRow("media host, default port written") << "https://media.ostrim.app:443/a.png" << true;
        QTest::newRow("media host over http") << "http://media.ostrim.app/a.png" << false;
        QTest::newRow("media host with credentials") << "https://user:pw@media.ostrim.app/a.png" << false;
        QTest::newRow("another host") << "https://tracker.example/pixel.png" << false;
        QTest::newRow("private address, though named") << "https://10.1.2.3/a.png" << false;
        QTest::newRow("link-local, though named") << "http://[fe80::1]:8080/a.png" << false;
        QTest::newRow("localhost, though named") << "https://localhost/a.png" << false;
        QTest::newRow("not http") << "ftp://media.ostrim.app/a.png" << false;
    }
    // A pure check of the rule: no loader is made and nothing is requested.
    void sourcesAllow()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        const PictureSources sources(QUrl(QStringLiteral("http://127.0.0.1:4000/api")),
                                     {QUrl(QStringLiteral("https://media.ostrim.app")), QUrl(QStringLiteral("https://10.1.2.3")),
                                      QUrl(QStringLiteral("http://[fe80::1]:8080")), QUrl(QStringLiteral("https://localhost"))});
        QCOMPARE(sources.allows(QUrl(address)), allowed);
    }

    // Picture requests carry nothing of the user: no credentials, no cookies.
    void picturesCarryNoCredentials()
    {
        test::PictureServer server;
        server.add(QStringLiteral("/p.png"), QImage(4, 4, QImage::Format_RGB32));
        ImageLoader loader(_cacheDir.path());
        loader.setSources(PictureSources(QUrl(server.url(QStringLiteral("/"))), {}));
        loader.fetch(QUrl(server.url(QStringLiteral("/p.png"))), this, [](const QImage&) {});
        // The server stores the headers before it lists a request as held, so they are complete
        // from here on.
        QTRY_COMPARE(server.held().size(), 1);
        const QByteArray headers = server.headers(QStringLiteral("/p.png"));
        // Without this, an empty header block would pass the next check without proving anything.
        QVERIFY(!headers.isEmpty());
        // The server lowercases the headers, so lowercase names are enough. The search covers the
        // whole block and also finds longer names such as proxy-authorization.
        QVERIFY2(!headers.contains("authorization") && !headers.contains("cookie"), headers.constData());
        server.release();
    }

    void sharedRequestThenMemory()
    {
        ImageLoader loader(_cacheDir.path());
        loader.setSources(served());
        QObject a, b;
        QImage gotA, gotB;
        loader.fetch(url(QStringLiteral("/shared.png")), &a, [&](const QImage& img) { gotA = img; });
        // Asked for before the event loop has run, so the first request is still open and this one
        // joins it.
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
        // The box is in device-independent pixels: 20 by 10 at a ratio of 2 gives an image of 40
        // by 20.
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
        // Colours are compared in the middle, away from the borders between the thirds, where
        // scaling may blend them.
        const QPoint middle(pixels.width() / 2, pixels.height() / 2);
        QCOMPARE(shown.pixelColor(middle), QColor(Qt::green));
        // A circle or rounded corner leaves the outermost pixel transparent. With radius 6 its
        // centre lies about 7.8 from the corner's centre, so it is outside the curve.
        const bool cut = circle || corner > 0;
        QCOMPARE(shown.pixelColor(0, 0).alpha(), cut ? 0 : 255);

        // Through the loader, from the server, the same.
        _server.route(QStringLiteral("/thirds.png"), [bytes] { return QHttpServerResponse(QByteArrayLiteral("image/png"), bytes); });
        ImageLoader loader(_cacheDir.path());
        loader.setSources(served());
        spec.url = url(QStringLiteral("/thirds.png"));
        bool ready = false;
        // The first call has nothing to draw, returns a null pixmap and starts the load. The
        // callback carries no picture; it says that asking again will give one.
        QVERIFY(loader.picture(spec, this, [&] { ready = true; }).isNull());
        QTRY_VERIFY(ready);
        // The same spec must be asked for again: box, ratio and shape are part of what was
        // prepared.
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
        loader.setSources(served());
        int ready = 0;
        {
            // Destroyed at the end of the block, before the event loop has run, so none of its
            // requests can finish while it lives.
            QObject gone;
            for (int i = 0; i < 500; ++i) {
                // The query makes 500 separate addresses that all lead to the /ok.png route; equal
                // addresses could be joined into one request.
                loader.picture({url(QStringLiteral("/ok.png?n=%1").arg(i)), QSize(8, 8)}, &gone, [&] { ++ready; });
            }
            // Already true before any answer arrives, so the bound is applied as requests are
            // added.
            QVERIFY(loader.pendingCount() < 500);
        }
        bool kept = false;
        // Asked for behind the abandoned requests, this one must still get its turn.
        loader.picture({url(QStringLiteral("/shared.png")), QSize(8, 8)}, this, [&] { kept = true; });
        QTRY_VERIFY(kept);
        QTRY_COMPARE(loader.pendingCount(), 0);
        QCOMPARE(ready, 0);
    }

    void destroyedReceiverIsNotCalled()
    {
        ImageLoader loader(_cacheDir.path());
        loader.setSources(served());
        auto* gone = new QObject;
        bool goneCalled = false, keptCalled = false;
        loader.fetch(url(QStringLiteral("/ok.png")), gone, [&](const QImage&) { goneCalled = true; });
        // Both fetches share one address, so losing one receiver must not cancel the request for
        // the other. A null receiver ties the callback to no object's lifetime.
        loader.fetch(url(QStringLiteral("/ok.png")), nullptr, [&](const QImage&) { keptCalled = true; });
        delete gone;
        QTRY_VERIFY(keptCalled);
        QVERIFY(!goneCalled);
    }

    void diskCacheServesAfterRestart()
    {
        {
            ImageLoader first(_cacheDir.path());
            first.setSources(served());
            bool loaded = false;
            first.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { loaded = true; });
            QTRY_VERIFY(loaded);
        }
        // The first loader and its memory are gone by now, so a hit count that stays at one means
        // the picture came from disk.
        ImageLoader second(_cacheDir.path());
        second.setSources(served());
        QImage got;
        second.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage& img) { got = img; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(_hits.value(QStringLiteral("/ok.png")), 1);
    }

    // Pictures past the disk's budget push the oldest out; the newest are still there for
    // the next start.
    void diskCacheKeepsWithinItsBudget()
    {
        // Thirty pictures of about 12 KB come to some 360 KB, more than twice the budget; about 13
        // fit.
        constexpr qint64 budgetKb = 160;
        {
            ImageLoader loader(_cacheDir.path());
            loader.setSources(served());
            loader.setDiskBudgetKb(budgetKb);
            // One at a time, each waited for, so that the order from oldest to newest is certain.
            for (int n = 0; n < 30; ++n) {
                bool loaded = false;
                loader.fetch(url(QStringLiteral("/noise/%1").arg(n)), this, [&](const QImage&) { loaded = true; });
                QTRY_VERIFY(loaded);
            }
            // The callback can come before the cache has trimmed its files, so the size gets time
            // to settle.
            QTRY_VERIFY(bytesUnder(_cacheDir.path()) < budgetKb * 1024);
        }
        // Checked again once the loader is gone, in case shutting down writes anything more.
        QVERIFY(bytesUnder(_cacheDir.path()) < budgetKb * 1024);
        ImageLoader next(_cacheDir.path());
        next.setSources(served());
        QImage got;
        // Number 29 was loaded last and must have survived. Had it been pushed out, this fetch
        // would raise its count to two.
        next.fetch(url(QStringLiteral("/noise/29")), this, [&](const QImage& img) { got = img; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(_hits.value(QStringLiteral("/noise/29")), 1);
    }

    void loaderDeletedWhileLoading()
    {
        auto* loader = new ImageLoader(_cacheDir.path());
        loader->setSources(served());
        bool called = false;
        loader->fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { called = true; });
        // The event loop has not run since the fetch, so the request is certainly unfinished when
        // its loader goes.
        delete loader;
        // The pending request is abandoned with its loader; nothing calls back later.
        ImageLoader other(_cacheDir.path());
        // The same address through a second loader: once this answer has arrived, the abandoned
        // one has had its time to call back too.
        other.setSources(served());
        bool otherLoaded = false;
        other.fetch(url(QStringLiteral("/ok.png")), this, [&](const QImage&) { otherLoaded = true; });
        QTRY_VERIFY(otherLoaded);
        QVERIFY(!called);
    }
};

// The tests handle QPixmap, which needs a GUI application; QTEST_GUILESS_MAIN would not provide
// one.
QTEST_MAIN(ImageLoaderTest)
#include "tst_image_loader.moc"
