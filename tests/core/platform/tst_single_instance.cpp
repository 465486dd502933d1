#include <QTest>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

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

    QProcess* start(const QStringList& arguments, int raiseWaitMs = 0)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        if (raiseWaitMs > 0) {
            env.insert(QStringLiteral("OSTRIM_TEST_RAISE_WAIT_MS"), QString::number(raiseWaitMs));
        }
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/instance_probe"), arguments);
        if (!p->waitForStarted()) {
            qFatal("the probe did not start");
        }
        processes.push_back(std::move(p));
        return processes.back().get();
    }
    // A running instance, once it serves the socket.
    QProcess* startFirst(const QString& mode)
    {
        QProcess* p = start({mode});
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
    // watching) still gets the later start's arguments, and that start ends.
    void unacknowledgedRaiseStillHandsOver()
    {
        User user;
        QProcess* first = user.startFirst(QStringLiteral("nowatch"));
        QProcess* second = user.start({QStringLiteral("nowatch"), QStringLiteral("--from-second")}, 300);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!output(second).contains("first"));
        QVERIFY(waitForLine(first, "args"));
        QVERIFY(output(first).contains("--from-second"));
    }

    // An instance that was killed leaves its socket behind; the next start takes over.
    void staleSocketIsTakenOver()
    {
        User user;
        QProcess* first = user.startFirst(QStringLiteral("watch"));
        first->kill();
        QVERIFY(first->waitForFinished());
        QVERIFY(QFileInfo::exists(user.socketFile()));
        QProcess* next = user.start({QStringLiteral("watch")}, 300);
        QVERIFY(waitForLine(next, "first"));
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
