/*
 * Checks what a desktop's notification service receives when a NativeNotificationService shows
 * something through a FreedesktopNotifier. A dbus-daemon of the test's own carries the calls:
 * initTestCase puts the recording fake on it under the well-known name, and the tests reach it
 * over separate client connections. The fake lives in the test's own thread, so calls are recorded
 * only while the event loop runs, and the tests wait for them instead of reading at once. A
 * service must finish its init before it shows anything.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "core/storage/sync_wait.h"
#include "features/notifications/freedesktop_notifier.h"
#include "features/notifications/native_notification_service.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// The fields stand in the order in which Notify fills them by aggregate initialisation; moving one
// means changing the append there too.
struct Received {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// The notification service of a desktop, as far as a client sees it.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities;
    // Calls in order of arrival; init() empties the list before each test function and data row.
    QList<Received> received;

public Q_SLOTS:
    // Q_SCRIPTABLE matters here: the object is exported with ExportScriptableSlots, so a slot
    // without the mark could not be called over the bus.
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities; }
    // Qt picks the slot by its D-Bus signature, so uint, int and the container types are part of
    // the contract; with another type the call would find no match.
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/, const QString& summary,
                             const QString& body, const QStringList& actions, const QVariantMap& hints,
                             int expireTimeout)
    {
        received.append({appName, replacesId, summary, body, actions, hints, expireTimeout});
        // Taken after the append, so the first id is 1 and 0, which stands for no notification in
        // the protocol, is not handed out.
        return uint(received.size());
    }
};

// A session bus of the test's own, so nothing reaches the desktop of whoever runs it.
struct PrivateBus {
    QProcess daemon;
    QString address;

    PrivateBus()
    {
        // With --nofork the daemon stays the very process QProcess started, so the destructor's
        // terminate() reaches it. The printed address is the way to learn where this bus listens.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(5000)) {
            // A constructor cannot report failure to QTest, and no test makes sense without the
            // bus, so the run ends here.
            qFatal("dbus-daemon did not start");
        }
        // readLine keeps the line break, which must not become part of the address.
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon.terminate();
        daemon.waitForFinished();
    }
    // Qt keeps connections by name for the whole process: a name already in use gives back the
    // existing connection, whatever the address. Names must therefore differ between buses too,
    // and a connection stays open until disconnectFromBus is called with its name.
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address, name); }
};

} // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> _bus;
    FakeNotificationService _service;
    // Numbers the client names and tells cleanupTestCase how many there are to close.
    int _connections = 0;

    // A client connection of its own for every test, so none shares another's state.
    QDBusConnection client() { return _bus->connect(QStringLiteral("client%1").arg(++_connections)); }

private Q_SLOTS:
    void initTestCase()
    {
        _bus = std::make_unique<PrivateBus>();
        QDBusConnection server = _bus->connect(QStringLiteral("service"));
        QVERIFY(server.isConnected());
        // The object is in place before the name is claimed, so whoever finds the service by name
        // also finds the object. The local handle may go out of scope; the named connection stays.
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &_service,
                                      QDBusConnection::ExportScriptableSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void init() { _service.received.clear(); }
    void cleanupTestCase()
    {
        // The connections are closed by name while the daemon still runs; client names are rebuilt
        // from 1 to _connections, as client() made them.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        for (int i = 1; i <= _connections; ++i) {
            QDBusConnection::disconnectFromBus(QStringLiteral("client%1").arg(i));
        }
        _bus.reset();
    }

    void notifyArguments_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sent");
        const QString body = QStringLiteral("<b>Bo</b> & Cy: 2 > 1");
        // The ampersand of the text is escaped once and those of the new entities are not escaped
        // again: "& Cy" becomes "&amp; Cy", while "<b>" becomes "&lt;b&gt;".
        QTest::newRow("service reads markup") << QStringList{"body", "body-markup"} << body
                                              << "&lt;b&gt;Bo&lt;/b&gt; &amp; Cy: 2 &gt; 1";
        QTest::newRow("service shows plain text") << QStringList{"body"} << body << body;
    }
    // What the service receives for one notification, the body escaped where it would be
    // read as markup.
    void notifyArguments()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        QFETCH(QString, sent);
        // Set before init and show, so that the notifier can meet the row's value whenever it
        // asks.
        _service.capabilities = capabilities;
        // The clock is fixed so that the id can be foretold: 1765843200123 leaves 123 when divided
        // by 100000, the value expected in the hint below.
        NativeNotificationService service(std::make_unique<FreedesktopNotifier>(client()),
                                          [] { return qint64(1765843200123); });
        syncWait(service.init());
        QVERIFY(service.isReady());
        syncWait(service.show(QStringLiteral("Mentioned"), body, QStringLiteral("mention")));
        QTRY_COMPARE(_service.received.size(), 1);
        const Received& r = _service.received.first();
        QCOMPARE(r.appName, QStringLiteral("Ostrim"));
        // 0 asks for a new notification; the service's own id, 123, travels only as a hint and
        // replaces nothing.
        QCOMPARE(r.replacesId, 0u);
        QCOMPARE(r.summary, QStringLiteral("Mentioned"));
        QCOMPARE(r.body, sent);
        QVERIFY(r.actions.isEmpty());
        // -1 leaves the time on screen to the desktop.
        QCOMPARE(r.expireTimeout, -1);
        QCOMPARE(r.hints.value(QStringLiteral("x-ostrim-payload")).toString(), QStringLiteral("mention"));
        QCOMPARE(r.hints.value(QStringLiteral("x-ostrim-id")).toUInt(), 123u);
    }

    // A notification asked for while init is still under way is dropped; after it, shown.
    void nothingBeforeInitHasFinished()
    {
        _service.capabilities = {QStringLiteral("body")};
        NativeNotificationService service(std::make_unique<FreedesktopNotifier>(client()));
        // Made before init starts, so the signal cannot be missed.
        QSignalSpy finished(&service, &NativeNotificationService::initFinished);
        auto starting = service.init();
        // No event loop has run since init was called, so the start cannot have completed yet.
        QVERIFY(!service.isReady());
        syncWait(service.show(QStringLiteral("early"), QStringLiteral("b"), QStringLiteral("mention")));
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(service.isReady());
        syncWait(service.show(QStringLiteral("late"), QStringLiteral("b"), QStringLiteral("mention")));
        QTRY_COMPARE(_service.received.size(), 1);
        // One entry, and it is the late one: the early request was dropped, not kept back until
        // init had finished.
        QCOMPARE(_service.received.first().summary, QStringLiteral("late"));
    }

    // Without a notification service there is nothing to show, and nothing is thrown.
    void noServiceNoNotifications()
    {
        PrivateBus empty;
        QDBusConnection bus = empty.connect(QStringLiteral("lonely"));
        {
            // The inner scope ends the service and its notifier before their connection is closed
            // by name.
            NativeNotificationService service(std::make_unique<FreedesktopNotifier>(bus));
            syncWait(service.init());
            QVERIFY(!service.isReady());
            syncWait(service.show(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("p")));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
        QVERIFY(_service.received.isEmpty());
    }

    void ids_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("same millisecond") << qint64(1765843200123) << qint64(1765843200123) << true;
        // The two times differ by exactly 100000 ms, after which the ids repeat; one millisecond
        // more or less gives another id.
        QTest::newRow("100 s apart") << qint64(1765843200123) << qint64(1765843300123) << true;
        QTest::newRow("1 ms apart") << qint64(1765843200123) << qint64(1765843200124) << false;
    }
    void ids()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(bool, same);
        QCOMPARE(NativeNotificationService::idAt(first) == NativeNotificationService::idAt(second), same);
        QVERIFY(NativeNotificationService::idAt(first) < 100000);
    }
};

// No window is needed, so the test also runs without a display.
QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "tst_desktop_notifications.moc"
