/*
 * Tests the delayed saving of a window's bounds, the raise file, the private state folder and the
 * resize edges of a frameless window. The bounds cases show a real window, attach a saver with a
 * 30 ms delay and a preference file in a temporary folder, and count the changed signals of the
 * preferences as writes. The raise cases give the watch an interval of 10 seconds and call tick()
 * by hand, so the timer plays no part in the counts. The link and folder cases are built on Unix
 * alone.
 */
#include <QSignalSpy>
#include <QTest>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>

#include "core/platform/frameless_window.h"
#include "core/platform/raise_watch.h"
#include "core/platform/state_folder.h"
#include "core/platform/window_bounds.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/state/container.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace ostrim;
using namespace std::chrono_literals;

namespace {

// A shown window whose bounds the saver keeps in a preference file of the test's own.
struct BoundsFixture {
    // Members are destroyed from last to first: the saver goes before the window and the container
    // it was built on, and the container before the store its controller points to. Keep this
    // order when adding members.
    QTemporaryDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.json"))};
    state::Container c;
    QWidget window;
    std::unique_ptr<WindowBoundsSaver> saver;
    std::unique_ptr<QSignalSpy> writes;

    BoundsFixture()
    {
        PreferenceStore* s = &store;
        // The controller works on the fixture's own store, so what the saver writes through the
        // container can be read back with width(), height() and maximized().
        c.overrideProvider(prefsProvider.ref(), [s] { return std::make_unique<PrefsController>(s); });
        window.resize(900, 700);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qFatal("the window did not show");
        }
        // Made once the window is on screen, so that the first show at 900x700 is over before the
        // saver and the spy start and adds nothing to the count.
        saver = std::make_unique<WindowBoundsSaver>(&window, c, 30ms);
        writes = std::make_unique<QSignalSpy>(&c.read(prefsProvider.ref()), &state::Holder::changed);
    }

    void settle() { QTRY_VERIFY(!saver->isPending()); }
    std::optional<double> width() const { return store.doubleValue(QStringLiteral("window.width")); }
    std::optional<double> height() const { return store.doubleValue(QStringLiteral("window.height")); }
    std::optional<bool> maximized() const { return store.boolValue(QStringLiteral("window.maximized")); }
};

// The file is closed, and so flushed, when f goes out of scope; the content is there for whoever
// reads the name next.
void write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

class WindowPlatformTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundsSaver_data()
    {
        QTest::addColumn<QString>("steps"); // r: resize to 1000x650, R: resize to 1100x720, m: maximise, n: normal
        // A save that stores width, height and the maximised flag counts as 3.
        QTest::addColumn<int>("writes");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QSize>("stored");
        // Each letter is one event; a "." lets the save run in between.
        QTest::newRow("resizes within the delay make one save") << "rR." << 3 << false << QSize(1100, 720);
        QTest::newRow("maximise and back within the delay") << "mn." << 3 << false << QSize(900, 700);
        // 3 for the resize, then 1: maximising changes the flag alone, so the size to return to is
        // kept.
        QTest::newRow("maximised: the size stays") << "r.m." << 3 + 1 << true << QSize(1000, 650);
        // 3 + 1 + 3 = 7: the save after restoring counts all three values again, although the size
        // is the same 1000x650 as before.
        QTest::newRow("after restoring the normal size is stored") << "r.m.n." << 3 + 1 + 3 << false << QSize(1000, 650);
        QTest::newRow("an unchanged window writes nothing") << "r.rr." << 3 << false << QSize(1000, 650);
    }
    void boundsSaver()
    {
        QFETCH(QString, steps);
        QFETCH(int, writes);
        QFETCH(bool, maximized);
        QFETCH(QSize, stored);
        BoundsFixture f;
        for (const QChar step : steps) {
            switch (step.toLatin1()) {
            case 'r': f.window.showNormal(); f.window.resize(1000, 650); break;
            case 'R': f.window.resize(1100, 720); break;
            case 'm': f.window.showMaximized(); break;
            case 'n': f.window.showNormal(); break;
            // Letters with no dot between them run without the event loop, so the 30 ms timer
            // cannot fire and they share one save.
            case '.': f.settle(); QTest::qWait(10); break;
            default: QFAIL("unknown step");
            }
            if (step != u'.') {
                // The saver starts its timer on the event; an unchanged resize sends none, so
                // every step asks for a save as a resize end would.
                f.saver->scheduleSaveWindowBounds();
            }
        }
        f.settle();
        QCOMPARE(f.writes->size(), writes);
        QCOMPARE(f.maximized(), std::optional<bool>(maximized));
        QCOMPARE(f.width(), std::optional<double>(stored.width()));
        QCOMPARE(f.height(), std::optional<double>(stored.height()));
    }

    void flushWritesAPendingSaveAtOnce()
    {
        BoundsFixture f;
        f.window.resize(1000, 650);
        // Nothing calls scheduleSaveWindowBounds() here: the resize event itself has to start the
        // delay.
        QVERIFY(f.saver->isPending());
        f.saver->flush();
        QVERIFY(!f.saver->isPending());
        QCOMPARE(f.width(), std::optional<double>(1000));
        QCOMPARE(f.writes->size(), 3);
    }

    // A leftover is dropped without raising; a request raises once and is deleted.
    void raiseWatch()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("raise.signal"));
        write(file, "left over");
        int raised = 0;
        RaiseWatch watch(file, 10000ms, [&raised] { ++raised; });
        // start() has to clear the leftover itself, before any tick, or an old request would raise
        // the window at startup.
        watch.start();
        QVERIFY(!QFile::exists(file));
        watch.tick();
        QCOMPARE(raised, 0);

        write(file, "request");
        watch.tick();
        QCOMPARE(raised, 1);
        QVERIFY(!QFile::exists(file));
        watch.tick();
        QCOMPARE(raised, 1);

    }

    // A request that cannot be deleted raises once, not on every tick; a newer request
    // raises again. (A folder at the name plays the undeletable
    // file: the tests may run as root, who may delete anything.)
    void aFileThatStaysRaisesOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("raise.signal"));
        int raised = 0;
        RaiseWatch watch(file, 10000ms, [&raised] { ++raised; });
        watch.start();
        // The folder is not empty, so removing it as a plain file or an empty folder fails and the
        // name stays taken over all three ticks.
        QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        for (int i = 0; i < 3; ++i) {
            watch.tick();
        }
        QCOMPARE(raised, 1);
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(QDir(file).removeRecursively());
        // This tick finds the name free, so the file written next counts as a new request and not
        // as the one already answered.
        watch.tick();
        write(file, "again");
        watch.tick();
        QCOMPARE(raised, 2);
    }

#ifdef Q_OS_UNIX
    void raiseFileIsNeverWrittenThroughALink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("elsewhere"));
        write(target, "precious");
        const QString link = dir.filePath(QStringLiteral("raise.signal"));
        QVERIFY(QFile::link(target, link));
        // The call must fail and also leave the link's target as it was, which the read below
        // checks.
        QVERIFY(!writeFileNoFollow(link, "stamp"));
        QFile t(target);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("precious"));
        QVERIFY(writeFileNoFollow(dir.filePath(QStringLiteral("plain")), "stamp"));
    }

    void stateFolderIsPrivateAndPerUser()
    {
        QTemporaryDir runtime;
        // Set just for the one call: _stateDir() reads the variable, and the later steps work on
        // the returned path.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        const QString folder = _stateDir();
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(folder, runtime.path() + QStringLiteral("/Ostrim"));
        QVERIFY(ensurePrivateFolder(folder));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // A link at the folder's name is refused.
        const QString linked = runtime.filePath(QStringLiteral("linked"));
        // The link leads to a real folder of this user, so being a link is what gets it refused.
        QVERIFY(QFile::link(runtime.path(), linked));
        QVERIFY(!ensurePrivateFolder(linked));
    }
#endif

    void resizeEdges_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("edges");
        QTest::newRow("inside") << QPoint(500, 300) << 0;
        QTest::newRow("left") << QPoint(2, 300) << int(Qt::LeftEdge);
        // On a size of 1000x640 this point is 3 pixels from both far sides, so two edges are
        // reported together.
        QTest::newRow("bottom right") << QPoint(997, 637) << int(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("top") << QPoint(500, 0) << int(Qt::TopEdge);
        // Offset 2 counts as the border in the row for the left edge, offset 6 no longer does.
        QTest::newRow("just inside the border") << QPoint(6, 6) << 0;
    }
    void resizeEdges()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, edges);
        QCOMPARE(int(FramelessWindow::edgesAt(pos, QSize(1000, 640), FramelessWindow::resizeBorder)), edges);
    }
};

QTEST_MAIN(WindowPlatformTest)
#include "tst_window_platform.moc"
