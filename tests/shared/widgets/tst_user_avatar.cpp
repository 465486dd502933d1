/*
 * Checks what an avatar paints and how it measures itself: initials until a picture is decoded,
 * the status dot with its ring, and the letters taken from a name. A small HTTP server on the
 * local machine serves one good picture, one missing and one broken. Before the first test an
 * ImageLoader with a temporary cache is pointed at that server and made the shared one; avatars
 * fetch through it, and it is withdrawn after the last test. Most results are read back as pixels
 * or from the avatar's own getters.
 */
#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/image_loader.h"
#include "shared/utils/identity.h"
#include "shared/widgets/user_avatar.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::test;

Q_DECLARE_METATYPE(std::optional<UserStatus>)

class UserAvatarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void initialsUntilAnImageArrives_data();
    void initialsUntilAnImageArrives();
    void sizesFollowTheDiameter();
    void statusDotColour_data();
    void statusDotColour();
    void initials_data();
    void initials();

private:
    // Valid only once the server is listening, since the port is 0 until then.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path); }

    QHttpServer _server;
    quint16 _port = 0;
    QTemporaryDir _cache;
    // Declared last so that it is destroyed first, while the cache directory and the server still
    // exist.
    std::unique_ptr<ImageLoader> _loader;
};

void UserAvatarTest::initTestCase()
{
    // Twice as wide as high, so covering a 40 px circle means scaling it by 10 to 80 x 40 and
    // cutting off the sides.
    QImage red(8, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // The bytes are captured by value because the handler runs long after this function has
    // returned.
    _server.route("/red.png", [png] { return QHttpServerResponse("image/png", png); });
    _server.route("/missing.png", [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound); });
    // The reply succeeds and claims to be a PNG, so the failure comes from decoding, not from the
    // request.
    _server.route("/broken.png", [] { return QHttpServerResponse("image/png", QByteArray("not an image")); });
    // With no port given the system picks a free one; 0 means that listening failed. The loader's
    // source address below is built from this port, so the order matters.
    _port = _server.listen(QHostAddress::LocalHost);
    QVERIFY(_port != 0);
    QVERIFY(_cache.isValid());
    _loader = std::make_unique<ImageLoader>(_cache.path());
    _loader->setSources(PictureSources(url("/"), {}));
    ImageLoader::setShared(_loader.get());
}

// The shared pointer does not own the loader, so it is cleared before the test object destroys it.
void UserAvatarTest::cleanupTestCase() { ImageLoader::setShared(nullptr); }

void UserAvatarTest::initialsUntilAnImageArrives_data()
{
    QTest::addColumn<QString>("path"); // "-": no address at all
    QTest::addColumn<bool>("image");
    // "-" becomes an empty optional, while the next row passes an address that is present but has
    // no text. Both must fall back to initials.
    QTest::newRow("no address") << "-" << false;
    QTest::newRow("empty address") << "" << false;
    QTest::newRow("not http") << "ftp://127.0.0.1/red.png" << false;
    QTest::newRow("not found") << "/missing.png" << false;
    QTest::newRow("not an image") << "/broken.png" << false;
    QTest::newRow("an image") << "/red.png" << true;
}

void UserAvatarTest::initialsUntilAnImageArrives()
{
    QFETCH(QString, path);
    QFETCH(bool, image);
    std::optional<QString> address;
    if (path != "-") {
        // Only paths starting with a slash get the server's address in front; the empty and ftp
        // addresses go to the avatar as they are.
        address = path.startsWith('/') ? url(path) : path;
    }
    ThemedWindow w;
    // Set up before the avatar exists, so the end of its load cannot be missed.
    QSignalSpy settled(_loader.get(), &ImageLoader::settled);
    auto* avatar = w.add(new UserAvatar("u1", "Ann Lee", address, 40));
    QVERIFY(w.show());
    // Initials at once, whatever the address.
    QVERIFY(!avatar->showsImage());
    const QColor identity = QColor::fromRgba(identityColor(u"u1"));
    // This point is 14 px from the centre of a circle of radius 20: inside it, but left of the
    // centred letters, so it shows the plain fill. The corner point (1, 1) used below is about 27
    // px away, outside the circle.
    QVERIFY(near(pixelAt(avatar, QPoint(6, 20)), identity));
    if (image) {
        QTRY_VERIFY(avatar->showsImage());
        // Scaled to cover the circle, clipped to it.
        QVERIFY(near(pixelAt(avatar, QPoint(6, 20)), Qt::red));
        QVERIFY(!near(pixelAt(avatar, QPoint(1, 1)), Qt::red));
        // From the cache the next avatar shows it at once.
        UserAvatar again("u1", "Ann Lee", address, 40);
        QVERIFY(again.showsImage());
    } else {
        if (address && ImageLoader::shared().isFetchable(QUrl(*address))) {
            // The load has ended, its bytes decoded or refused.
            QTRY_VERIFY(!settled.isEmpty() && _loader->pendingCount() == 0);
        } else {
            // Nothing is asked for, so nothing marks the end of a load: a while in which no
            // picture comes.
            QTest::qWait(200);
        }
        QVERIFY(!avatar->showsImage());
        QVERIFY(near(pixelAt(avatar, QPoint(6, 20)), identity));
    }
}

void UserAvatarTest::sizesFollowTheDiameter()
{
    // At 40 px the letters are 15.2 px, 0.38 of the diameter. The dot spans 28 to 42 on both axes,
    // so the widget grows by 2 px to hold it; without a status it stays at 40.
    UserAvatar avatar("u1", "Ann", std::nullopt, 40, UserStatus::online);
    QCOMPARE(avatar.initialsPixelSize(), 15.2);
    const auto dot = avatar.statusDotRect();
    QVERIFY(dot);
    QCOMPARE(dot->size(), QSizeF(14, 14));
    // Right and bottom edges 2 px beyond the circle's, inside the widget.
    QCOMPARE(dot->right(), 42.0);
    QCOMPARE(dot->bottom(), 42.0);
    QCOMPARE(avatar.size(), QSize(42, 42));
    QCOMPARE(UserAvatar::kDotBorder, 2.0);

    UserAvatar plain("u1", "Ann", std::nullopt, 40);
    QVERIFY(!plain.statusDotRect());
    QCOMPARE(plain.size(), QSize(40, 40));
}

void UserAvatarTest::statusDotColour_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("light");
    for (bool light : {false, true}) {
        const char* theme = light ? "light" : "dark";
        QTest::addRow("offline %s", theme) << int(UserStatus::offline) << light;
        QTest::addRow("online %s", theme) << int(UserStatus::online) << light;
        QTest::addRow("idle %s", theme) << int(UserStatus::idle) << light;
        QTest::addRow("dnd %s", theme) << int(UserStatus::dnd) << light;
    }
}

void UserAvatarTest::statusDotColour()
{
    QFETCH(int, status);
    QFETCH(bool, light);
    const HalvoColors& c = light ? HalvoColors::light() : HalvoColors::dark();
    // Indexed by the status number, so the order must match the enum: offline 0, online 1, idle 2,
    // dnd 3.
    const QColor expected[] = {c.statusOffline, c.statusOnline, c.statusIdle, c.statusDnd};
    ThemedWindow w(c);
    auto* avatar = w.add(new UserAvatar("u2", "Bo", std::nullopt, 60, UserStatus(status)));
    QVERIFY(w.show());
    QCOMPARE(avatar->statusColor(), expected[status]);
    const QRectF dot = *avatar->statusDotRect();
    QVERIFY(near(pixelAt(avatar, dot.center().toPoint()), expected[status]));
    // The ring in the background colour.
    QVERIFY(near(pixelAt(avatar, QPoint(int(dot.center().x()), int(dot.bottom()) - 1)), c.background, 20));
}

void UserAvatarTest::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    // Two words give the first letter of each, a single word its first two letters, both in
    // capitals; a name with nothing but spaces gives a question mark rather than an empty circle.
    QTest::newRow("two words") << "ann lee" << "AL";
    QTest::newRow("one word") << "bob" << "BO";
    QTest::newRow("blanks") << "   " << "?";
}

void UserAvatarTest::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    UserAvatar avatar("u3", name, std::nullopt, 32);
    QCOMPARE(avatar.initials(), initials);
}

QTEST_MAIN(UserAvatarTest)
#include "tst_user_avatar.moc"
