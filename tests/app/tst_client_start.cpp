/*
 * Runs the client binary as a child process against a DevBackend living in the test process, then
 * compares one line of the probe file with the values each data row expects. The child gets its
 * screen, directories, locale, backend address and probe path through environment variables. The
 * screen and preference files therefore have to exist before it starts, and the probe is read only
 * after it has exited. Each row has its own temporary directory, so no stored preference carries
 * over to the next.
 */
#include <QTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/settings/preference_store.h"
#include "tools/devbackend/dev_backend.h"

using namespace ostrim;

// The real client's start-up, as main() runs it: its own process on an offscreen screen of
// a given size, with a preference file written beforehand, until its first frame.
class ClientStartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpSetsLocaleAndWindow_data()
    {
        // Either empty or exactly two numbers; the test writes a size only when the list holds
        // two.
        QTest::addColumn<QVariantList>("stored"); // width, height
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("states");
        QTest::newRow("nothing stored") << QVariantList{} << false << "1280x800" << "1280x800" << "shown";
        // The screen is 1600x900, so a stored 2400x1300 is cut on both axes: 2400 to 1600 and 1300
        // to 900.
        QTest::newRow("saved on a larger screen") << QVariantList{2400.0, 1300.0} << false << "1600x900" << "1600x900"
                                                  << "shown";
        // Maximised, the window fills the 1600x900 screen while its normal geometry keeps the
        // stored 1200x700. The order in the states column counts: shown comes before maximized.
        QTest::newRow("maximised, once shown") << QVariantList{1200.0, 700.0} << true << "1600x900" << "1200x700"
                                               << "shown,maximized";
    }
    void startUpSetsLocaleAndWindow()
    {
        QFETCH(QVariantList, stored);
        QFETCH(bool, maximized);
        QFETCH(QString, window);
        QFETCH(QString, normal);
        QFETCH(QString, states);
        dev::DevBackend backend;
        QVERIFY(backend.start());
        QTemporaryDir home;
        const QString screen = home.filePath(QStringLiteral("screen.json"));
        QFile config(screen);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": 1600, "height": 900,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // Closing flushes the buffered JSON, which another process is about to read.
        config.close();
        {
            // This path lies under the directory passed below as XDG_CONFIG_HOME, so the two must
            // change together.
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config/Ostrim/Ostrim"))));
            PreferenceStore prefs(home.filePath(QStringLiteral("config/Ostrim/Ostrim/preferences.json")));
            if (stored.size() == 2) {
                prefs.set(QStringLiteral("window.width"), stored[0].toDouble());
                prefs.set(QStringLiteral("window.height"), stored[1].toDouble());
            }
            if (maximized) {
                prefs.set(QStringLiteral("window.maximized"), true);
            }
        }

        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Dropped so that the child inherits neither the desktop session of whoever runs the test
        // nor a LANGUAGE that could compete with the locale set below.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "LANGUAGE"}) {
            env.remove(QLatin1String(name));
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        // Owner-only access is what the XDG convention requires of a runtime directory.
        QVERIFY(QDir().mkdir(home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                            | QFileDevice::ExeOwner));
        // A desktop in another language: the client is English (United States) all the same.
        env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        // LC_ALL overrides LANG, so an inherited value would otherwise win over the German one.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        env.insert(QStringLiteral("OSTRIM_DEV_BACKEND"), backend.baseUrl().toString());
        env.insert(QStringLiteral("OSTRIM_PROBE"), home.filePath(QStringLiteral("probe")));
        client.setProcessEnvironment(env);
        // The client's error output appears in the test's own, which helps when a start fails.
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral(OSTRIM_CLIENT_BINARY), {});
        QVERIFY(client.waitForStarted());
        // The backend answers on this event loop while the client runs.
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(client.exitCode(), 0);

        QFile probe(home.filePath(QStringLiteral("probe")));
        QVERIFY(probe.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(probe.readAll());
        // Multiline mode lets the frame's line stand anywhere in the probe. Captures 1 to 5 follow
        // the order late, locale, window, normal, states; only states may be empty.
        const QRegularExpressionMatch frame = QRegularExpression(QStringLiteral(
            R"(^first_frame .* late=(\S+) locale=(\S+) window=(\S+) normal=(\S+) states=(\S*)$)"), QRegularExpression::MultilineOption)
                                                  .match(lines);
        QVERIFY2(frame.hasMatch(), qPrintable(lines));
        // Voice, sounds and the credential store are opened on first use: none of their
        // libraries is mapped for the first frame.
        QCOMPARE(frame.captured(1), QStringLiteral("none"));
        QCOMPARE(frame.captured(2), QStringLiteral("en_US"));
        QCOMPARE(frame.captured(3), window);
        QCOMPARE(frame.captured(4), normal);
        QCOMPARE(frame.captured(5), states);
    }
};

// The test needs just an event loop, for the backend and the process; the windows belong to the
// child.
QTEST_GUILESS_MAIN(ClientStartTest)
#include "tst_client_start.moc"
