/*
 * Tests that reduced motion follows the desktop's animation switch, over real D-Bus calls. main
 * starts a private bus and then the application; the test object puts a fake settings portal on
 * that bus through a connection of its own. Each row sets the portal's answer, reads
 * systemAppearanceProvider in a new container, waits for the expected value, then sends a change
 * signal and waits for the value to flip. The service name is claimed and given up per row, so one
 * row can run without a portal.
 */
#include <QSignalSpy>
#include <QTest>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <optional>

#include "core/state/container.h"
#include "core/theme/system_appearance.h"

using namespace ostrim;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A session bus of its own for this test, with nothing activatable on it. Started before
// the application, so that the client's session bus is this one.
struct TestBus {
    // Holds the configuration and the bus socket. As a member it is removed after the destructor's
    // body, when the daemon has already ended.
    QTemporaryDir dir;
    FILE* daemon = nullptr;
    // Stays 0 until the daemon has reported its id. The destructor checks for that, since kill
    // with 0 would signal this process's whole group.
    long pid = 0;
    QString address;

    TestBus()
    {
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            qFatal("no bus configuration");
        }
        config.write("<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(dir.path())
                     + "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        // Flushes the text to disk before the daemon reads it.
        config.close();
        const QByteArray command = "dbus-daemon --nofork --print-address=1 --print-pid=1 --config-file="
                                   + QFile::encodeName(config.fileName());
        // The daemon prints its address and then its process id on standard output, which this
        // pipe carries. With --nofork it stays the process that pclose waits for.
        daemon = popen(command.constData(), "r");
        char line[512];
        // Blocks until the line arrives, so no separate wait for the daemon's start is needed.
        if (!daemon || !std::fgets(line, sizeof line, daemon)) {
            qFatal("dbus-daemon did not start");
        }
        address = QString::fromUtf8(line).trimmed();
        if (!std::fgets(line, sizeof line, daemon)) {
            qFatal("dbus-daemon gave no process id");
        }
        pid = QByteArray(line).trimmed().toLong();
        // Set for this process, and so it has to happen before QtDBus first opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~TestBus()
    {
        if (pid > 0) {
            ::kill(pid_t(pid), SIGTERM);
        }
        if (daemon) {
            // Waits for the daemon to end, so the signal has to come first or this would block.
            pclose(daemon);
        }
    }
};

// The desktop's settings portal, as far as the client asks it: Read, and SettingChanged.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Empty means the portal does not know the setting, and Read then answers with an error.
    std::optional<bool> animations;
    int reads = 0;

    void change(bool enabled)
    {
        animations = enabled;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The signal wraps the value in one variant, while the reply of Read uses two.
        signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
               << QVariant::fromValue(QDBusVariant(enabled));
        // Looks up the connection that initTestCase opened under this name, so change() works only
        // after it.
        QDBusConnection(QStringLiteral("portal")).send(signal);
    }

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key)
    {
        ++reads;
        if (group != QLatin1String("org.gnome.desktop.interface") || key != QLatin1String("enable-animations")
            || !animations) {
            // The error goes out as the reply, and the empty value returned after it is ignored.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return {};
        }
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*animations)));
    }
};

} // namespace

// One portal object serves all rows, and each row resets its setting and its count.
class DesktopAnimationsTest : public QObject {
    Q_OBJECT
private:
    FakePortal _portal;

private Q_SLOTS:
    void initTestCase()
    {
        // A second connection to the same bus, so that the client's calls cross the bus as they
        // would to another process.
        QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                            QStringLiteral("portal"));
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerObject(kPath, &_portal, QDBusConnection::ExportScriptableSlots));
    }

    // The desktop's switch decides while nothing else does, and a change is followed.
    void reducedMotionFollowsTheDesktop_data()
    {
        QTest::addColumn<bool>("portal");        // a portal on the bus at all
        QTest::addColumn<int>("animations");     // -1: the portal has no such setting
        QTest::addColumn<bool>("reducedAtStart");
        QTest::newRow("animations off") << true << 0 << true;
        QTest::newRow("animations on") << true << 1 << false;
        QTest::newRow("no such setting") << true << -1 << false;
        QTest::newRow("no portal") << false << 0 << false;
    }
    void reducedMotionFollowsTheDesktop()
    {
        QFETCH(bool, portal);
        QFETCH(int, animations);
        QFETCH(bool, reducedAtStart);
        QDBusConnection bus(QStringLiteral("portal"));
        if (portal) {
            // Has to come before the container, because the client asks as soon as the provider is
            // read.
            QVERIFY(bus.registerService(kService));
        }
        _portal.animations = animations < 0 ? std::nullopt : std::optional<bool>(animations == 1);
        _portal.reads = 0;
        {
            // Lives in an inner scope, so the client side is gone before the portal gives up its
            // name.
            state::Container c;
            auto& appearance = c.read(systemAppearanceProvider.ref());
            if (portal) {
                // A value of false might just be the one it starts with, so first make sure the
                // portal was asked.
                QTRY_COMPARE(_portal.reads, 1);
            }
            QTRY_COMPARE(appearance.value().reducedMotion, reducedAtStart);
            if (portal) {
                // Sends the opposite switch: with animations off at the start, reducedAtStart is
                // true, so animations go on and reduced motion must turn false.
                _portal.change(reducedAtStart);
                QTRY_COMPARE(appearance.value().reducedMotion, !reducedAtStart);
            }
        }
        if (portal) {
            // Frees the name, or the "no portal" row would still find one.
            QVERIFY(bus.unregisterService(kService));
        }
    }
};

// Written out instead of using QTEST_MAIN because the bus has to exist before QApplication. Being
// declared first, it is also destroyed last.
int main(int argc, char** argv)
{
    TestBus bus;
    QApplication app(argc, argv);
    DesktopAnimationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_animations.moc"
