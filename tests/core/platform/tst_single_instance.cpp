#include <QTest>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Collects a process's output lines as they come.
bool waitForLine(QProcess* p, const QByteArray& prefix, int timeoutMs = 10000)
{
    return QTest::qWaitFor(
        [p, prefix] {
            const QByteArray seen = p->property("seen").toByteArray() + p->readAllStandardOutput();
            p->setProperty("seen", seen);
            for (const QByteArray& line : seen.split('\n')) {
                if (line.startsWith(prefix)) {
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

// Starts of the probe program under one user's runtime folder.
struct User {
    QTemporaryDir runtime;
    std::vector<std::unique_ptr<QProcess>> processes;

    QString socketFile() const { return runtime.path() + QStringLiteral("/Ostrim/ostrim.sock"); }
    QString raiseFile() const { return runtime.path() + QStringLiteral("/Ostrim/raise.signal"); }
    QString lockFile() const { return runtime.path() + QStringLiteral("/Ostrim/instance.lock"); }

    // Without a runtime folder: the state folder falls back into this shared temporary folder.
    QString sharedTemp;
    // The user the processes run as (this process's when not set).
    uid_t uid = ::getuid();

    QProcess* start(const QStringList& arguments, int raiseWaitMs = 0, int listenDelayMs = 0)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (sharedTemp.isEmpty()) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        } else {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), sharedTemp);
        }
        if (raiseWaitMs > 0) {
            env.insert(QStringLiteral("OSTRIM_TEST_RAISE_WAIT_MS"), QString::number(raiseWaitMs));
        }
        if (listenDelayMs > 0) {
            env.insert(QStringLiteral("OSTRIM_TEST_LISTEN_DELAY_MS"), QString::number(listenDelayMs));
        }
        p->setProcessEnvironment(env);
        if (uid != ::getuid()) {
            const uid_t as = uid;
            p->setChildProcessModifier([as] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(as) != 0 || ::setuid(as) != 0) {
                    ::_exit(127);
                }
            });
        }
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/instance_probe"), arguments);
        if (!p->waitForStarted()) {
            qFatal("the probe did not start");
        }
        processes.push_back(std::move(p));
        return processes.back().get();
    }
    // A running instance, once it serves the socket.
    QProcess* startFirst(const QString& mode, int listenDelayMs = 0)
    {
        QProcess* p = start({mode}, 0, listenDelayMs);
        if (!waitForLine(p, "first")) {
            qFatal("the first instance did not come up");
        }
        return p;
    }

    ~User()
    {
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
};

QByteArray output(QProcess* p) { return p->property("seen").toByteArray() + p->readAllStandardOutput(); }

// Another local user, for whom this test needs the right to act as root.
uid_t otherUser()
{
    const passwd* pw = ::getpwnam("nobody");
    return ::geteuid() == 0 && pw ? pw->pw_uid : ::getuid();
}

void giveTo(const QString& path, uid_t uid, mode_t mode)
{
    QVERIFY(QFileInfo(path).isDir() || QDir().mkdir(path));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), uid, gid_t(uid)), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The later start writes the raise file, the running one deletes it and raises its
    // window, and the later start ends with exit code 0 before it got anywhere.
    void laterStartRaisesTheRunningOneAndEnds()
    {
        User user;
        QProcess* first = user.startFirst(QStringLiteral("watch"));
        QProcess* second = user.start({QStringLiteral("watch")});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!output(second).contains("first"));
        QVERIFY(waitForLine(first, "raised"));
        QVERIFY(!QFileInfo::exists(user.raiseFile()));
        QCOMPARE(first->state(), QProcess::Running);
    }

    // A running instance that does not answer the raise request (busy, or not yet
    // watching) still gets the later start's arguments, and that start ends. It holds its
    // lock from the start but may serve the socket only once its window is on screen: a
    // later start in between waits for the socket.
    void unacknowledgedRaiseStillHandsOver_data()
    {
        QTest::addColumn<int>("listenDelayMs");
        QTest::addColumn<int>("raiseWaitMs");
        QTest::newRow("socket served") << 0 << 300;
        QTest::newRow("socket not served yet") << 1500 << 100;
    }
    void unacknowledgedRaiseStillHandsOver()
    {
        QFETCH(int, listenDelayMs);
        QFETCH(int, raiseWaitMs);
        User user;
        QProcess* first = user.startFirst(QStringLiteral("nowatch"), listenDelayMs);
        QProcess* second = user.start({QStringLiteral("nowatch"), QStringLiteral("--from-second")}, raiseWaitMs);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!output(second).contains("first"));
        QVERIFY(waitForLine(first, "args"));
        QVERIFY(output(first).contains("--from-second"));
    }

    // An instance that was killed leaves its socket and its lock file behind; the next start
    // takes over (the system has let go of the lock itself).
    void staleSocketIsTakenOver()
    {
        User user;
        QProcess* first = user.startFirst(QStringLiteral("watch"));
        first->kill();
        QVERIFY(first->waitForFinished());
        QVERIFY(QFileInfo::exists(user.socketFile()));
        QVERIFY(QFileInfo::exists(user.lockFile()));
        QProcess* next = user.start({QStringLiteral("nowatch")}, 300);
        QVERIFY(waitForLine(next, "first"));
        // It serves the socket too: a start after it hands over there.
        QProcess* third = user.start({QStringLiteral("nowatch"), QStringLiteral("--third")}, 100);
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        QVERIFY(waitForLine(next, "args"));
        QVERIFY(!output(next).contains("no socket"));
    }

    // Two starts at the same moment, on nothing or on a socket a killed client left: one of
    // them becomes the client, the other hands over and ends. Twenty pairs, since a race
    // that both win shows only now and then.
    void simultaneousStartsMakeOneClient_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("nothing there") << false;
        QTest::newRow("a stale socket") << true;
    }
    void simultaneousStartsMakeOneClient()
    {
        QFETCH(bool, stale);
        for (int pair = 0; pair < 20; ++pair) {
            User user;
            if (stale) {
                QProcess* killed = user.startFirst(QStringLiteral("nowatch"));
                killed->kill();
                QVERIFY(killed->waitForFinished());
                QVERIFY(QFileInfo::exists(user.socketFile()));
            }
            // A short raise wait: neither watches, so the later start hands over at once.
            const QStringList mode{QStringLiteral("nowatch")};
            QProcess* a = user.start(mode, 50);
            QProcess* b = user.start(mode, 50);
            // Until one of them has ended, or both have gone on as the client.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const bool ended = a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning;
                    return ended || (waitForLine(a, "first", 0) && waitForLine(b, "first", 0));
                },
                10000));
            QProcess* later = a->state() == QProcess::NotRunning ? a : b;
            QProcess* first = later == a ? b : a;
            QVERIFY2(!waitForLine(later, "first", 0), qPrintable(QStringLiteral("pair %1: both are clients").arg(pair)));
            QCOMPARE(later->exitStatus(), QProcess::NormalExit);
            QCOMPARE(later->exitCode(), 0);
            QVERIFY(waitForLine(first, "first"));
            QVERIFY(waitForLine(first, "args"));
            QCOMPARE(first->state(), QProcess::Running);
        }
    }

    // Without a runtime folder (a file stands where Qt would make one), the guard works from
    // a folder of the user's own in the temporary folder, made private.
    void fallbackFolderServesTheGuard()
    {
        QTemporaryDir shared;
        User user;
        user.sharedTemp = shared.path();
        QFile blocker(shared.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name)));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcess* first = user.startFirst(QStringLiteral("nowatch"));
        const QString fallback = shared.filePath(QStringLiteral("ostrim-%1").arg(::getuid()));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QVERIFY(QFileInfo(fallback + QStringLiteral("/ostrim.sock")).exists());
        QProcess* later = user.start({QStringLiteral("nowatch"), QStringLiteral("--later")}, 100);
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitCode(), 0);
        QVERIFY(waitForLine(first, "args"));
        QVERIFY(output(first).contains("--later"));
    }

    // Where another local user got at the state folder first: with no runtime folder (the
    // temporary folder is shared, and Qt refuses the runtime folder that the other user
    // made in it under this user's name), at the name of the fallback folder or as its owner;
    // or in the user's own runtime folder while it was open to all, with the other user
    // holding the instance lock there too. The other user's answer is never taken for the
    // running client: nothing is handed to it and the start goes on, without the guard.
    void anotherUsersSocketIsNotTrusted_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::newRow("a socket at the fallback folder's name") << QStringLiteral("socket at the name");
        QTest::newRow("the fallback folder made by the other user") << QStringLiteral("folder");
        QTest::newRow("in the user's own folder, with the lock") << QStringLiteral("own folder");
    }
    void anotherUsersSocketIsNotTrusted()
    {
        QFETCH(QString, plant);
        const uid_t other = otherUser();
        if (other == ::getuid()) {
            QSKIP("needs root, to act as another user");
        }
        QTemporaryDir shared;
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        User user;
        User intruder;
        intruder.uid = other;
        QString socket;
        QStringList lock;
        if (plant == QLatin1String("own folder")) {
            const QString folder = user.runtime.path() + QStringLiteral("/Ostrim");
            // Open to all for the plant, private again before the start.
            QCOMPARE(::chmod(QFile::encodeName(user.runtime.path()).constData(), 0755), 0);
            giveTo(folder, ::getuid(), 0777);
            socket = user.socketFile();
            lock = QStringList{user.lockFile()};
        } else {
            user.sharedTemp = shared.path();
            giveTo(shared.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name)),
                   other, 0700);
            const QString fallback = shared.filePath(QStringLiteral("ostrim-%1").arg(::getuid()));
            if (plant == QLatin1String("folder")) {
                giveTo(fallback, other, 0777);
                socket = fallback + QStringLiteral("/ostrim.sock");
            } else {
                socket = fallback;
            }
        }
        QProcess* planted = intruder.start(QStringList{QStringLiteral("plant"), socket} + lock);
        QVERIFY2(waitForLine(planted, "listening"), output(planted).constData());
        QCOMPARE(::chmod(QFile::encodeName(user.runtime.path()).constData(), 0700), 0);

        QProcess* start = user.start({QStringLiteral("nowatch"), QStringLiteral("--secret")}, 100);
        QVERIFY(start->waitForFinished(10000));
        QCOMPARE(output(start), QByteArray("no guard\n"));
        QVERIFY2(!output(planted).contains("got"), output(planted).constData());
    }

    // A hand-over that another local user writes to the running client's socket (reachable
    // where its folder was opened to all) is not taken; the user's own still is.
    void handOverFromAnotherUserIsNotTaken()
    {
        const uid_t other = otherUser();
        if (other == ::getuid()) {
            QSKIP("needs root, to act as another user");
        }
        User user;
        User intruder;
        intruder.uid = other;
        QProcess* first = user.startFirst(QStringLiteral("nowatch"));
        for (const QString& path : {user.runtime.path(), user.runtime.path() + QStringLiteral("/Ostrim"), user.socketFile()}) {
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0777), 0);
        }
        QProcess* sent = intruder.start({QStringLiteral("send"), user.socketFile(), QStringLiteral(R"(["--foreign"])")});
        QVERIFY2(waitForLine(sent, "sent"), output(sent).constData());
        QCOMPARE(::chmod(QFile::encodeName(user.runtime.path()).constData(), 0700), 0);

        QProcess* own = user.start({QStringLiteral("nowatch"), QStringLiteral("--own")}, 100);
        QVERIFY(own->waitForFinished(10000));
        // Hand-overs come in the order they were written: the foreign one, if taken, first.
        QVERIFY(QTest::qWaitFor(
            [first] {
                waitForLine(first, "args", 0);
                return first->property("seen").toByteArray().contains("--own");
            },
            10000));
        QVERIFY2(!output(first).contains("--foreign"), output(first).constData());
    }

    // Another user's running client is not this user's: both run.
    void usersDoNotShareTheGuard()
    {
        User one;
        User two;
        one.startFirst(QStringLiteral("watch"));
        QProcess* other = two.start({QStringLiteral("watch")});
        QVERIFY(waitForLine(other, "first"));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
