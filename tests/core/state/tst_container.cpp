/*
 * Exercises the state container through small providers declared at the top, each saying how to
 * build one holder. A test makes its own Container, reads or watches providers in it, changes or
 * invalidates a holder, then checks values and the order and number of builds and disposals. The
 * journal and the counters outlive the containers, so init() clears them before a test. Rebuilds
 * after a change and releases of unwatched holders may wait for the event loop, hence the QTRY
 * checks and processEvents() calls. Tests of loading call makeGates() first, because a Remote
 * build picks its gate by position.
 */
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorosignal.h>

#include "core/state/state.h"

using namespace ostrim::state;

namespace {

// What the holders below did, in order, so a test can compare whole sequences.
QStringList journal;

inline const StateProvider<int> counterProvider{[](auto&) { return 1; }};

int doubledBuilds = 0;
// watch() returns the holder and also records the dependency, so setting the counter to 5 makes
// this one due for a rebuild, which gives 10.
inline const StateProvider<int> doubledProvider{[](StateHolder<int>& self) {
    ++doubledBuilds;
    return self.watch(counterProvider.ref()).value() * 2;
}};

// The coroutine never suspends, so the data is there as soon as the holder has been built; a test
// can read it without turning the event loop.
class Loader : public AsyncHolder<QString> {
public:
    QCoro::Task<QString> buildAsync() override { co_return QStringLiteral("loaded"); }
};
inline const Provider<Loader> loaderProvider{[] { return std::make_unique<Loader>(); }, Lifetime::AutoDispose};

// A holder that logs its builds and disposals under a name.
class Logged : public StateHolder<int> {
public:
    // With no builder passed, the value starts at 0; the tests of lifetimes and order need no more
    // than that.
    explicit Logged(QString name, Builder b = {}) : StateHolder<int>(std::move(b)), _name(std::move(name)) {}
    // A command that starts something needing an undo.
    void startSomething(const QString& what)
    {
        // The step reads _name through this, so it has to run while the holder still exists. The
        // text is captured by value because the caller's string may be gone by then.
        onDispose([this, what] { journal << _name + QStringLiteral(" undo ") + what; });
    }

protected:
    // The entry is written before the base class runs the builder, so a holder appears in the
    // journal ahead of the dependencies its builder creates: A, B, C for the chain. The disposal
    // step is registered on each build, because a disposal uses up the steps it runs.
    void build() override
    {
        journal << _name + QStringLiteral(" build");
        onDispose([this] { journal << _name + QStringLiteral(" dispose"); });
        StateHolder<int>::build();
    }

private:
    QString _name;
};

// C <- B <- A: A watches B, B watches C.
inline const Provider<Logged> chainC{[] { return std::make_unique<Logged>(QStringLiteral("C")); }};
// With C at 0, B is 10 and A is 110; with C at 2 they become 12 and 112. The different offsets
// show in the result which links were brought up to date.
inline const Provider<Logged> chainB{[] {
    return std::make_unique<Logged>(QStringLiteral("B"), [](StateHolder<int>& self) { return self.watch(chainC.ref()).value() + 10; });
}};
inline const Provider<Logged> chainA{[] {
    return std::make_unique<Logged>(QStringLiteral("A"), [](StateHolder<int>& self) { return self.watch(chainB.ref()).value() + 100; });
}};
// D watches C directly and through B (a diamond).
inline const Provider<Logged> diamondD{[] {
    // The factor keeps both paths visible in one number: C at 3 gives 3 * 1000 + 13 = 3013, while
    // a B left over from C at 0 would give 3010.
    return std::make_unique<Logged>(QStringLiteral("D"), [](StateHolder<int>& self) {
        return self.watch(chainC.ref()).value() * 1000 + self.watch(chainB.ref()).value();
    });
}};

inline const Provider<Logged> autoLogged{[] { return std::make_unique<Logged>(QStringLiteral("auto")); }, Lifetime::AutoDispose};
inline const Provider<Logged> keptLogged{[] { return std::make_unique<Logged>(QStringLiteral("kept")); }};
// Serves as a watcher that is itself a holder, to show that such a watcher counts like a view.
inline const StateProvider<int> dependsOnKept{[](StateHolder<int>& self) { return self.watch(keptLogged.ref()).value(); }};
// An auto-dispose holder that only another auto-dispose holder watches.
inline const Provider<Logged> autoDependent{[] {
    // The release of this holder takes away the last watcher of autoLogged, which then has to go
    // as well.
    return std::make_unique<Logged>(QStringLiteral("dependent"), [](StateHolder<int>& self) { return self.watch(autoLogged.ref()).value(); });
}, Lifetime::AutoDispose};

// The key goes into the journal name, so entries of different keys can be told apart.
inline const Family<Logged> loggedFamily{[](const QString& key) { return std::make_unique<Logged>(QStringLiteral("f:") + key); },
                                         Lifetime::AutoDispose};

// Two fields, so that one can change while the selected one stays the same.
struct Profile {
    QString name;
    int status = 0;
    bool operator==(const Profile&) const = default;
};
inline const StateProvider<Profile> profileProvider{[](auto&) { return Profile{QStringLiteral("ann"), 0}; }};
int statusViewBuilds = 0;
// Depends on the status alone: a new name in the profile must not raise the build count.
inline const StateProvider<int> statusViewProvider{[](StateHolder<int>& self) {
    ++statusViewBuilds;
    return self.watchSelect(profileProvider.ref(), [](const StateHolder<Profile>& p) { return p.value().status; });
}};

// Throws from its build while `flakyFails` is set; watches the counter.
bool flakyFails = false;
// Counts attempts, including those that throw, since it is raised before anything can fail.
int flakyBuilds = 0;
inline const StateProvider<int> flakyProvider{[](StateHolder<int>& self) {
    ++flakyBuilds;
    // The watch comes before the throw on purpose of the retry: the dependency is already recorded
    // when the build fails, so a later change of the counter can trigger a new attempt.
    const int v = self.watch(counterProvider.ref()).value();
    if (flakyFails) {
        throw std::runtime_error("build failed");
    }
    return v * 10;
}};

int readerBuilds = 0;
// The counterpart of doubledProvider: read() fetches the value but records no dependency, so a
// change of the counter leaves this holder as built.
inline const StateProvider<int> readerProvider{[](StateHolder<int>& self) {
    ++readerBuilds;
    return self.read(counterProvider.ref()).value();
}};

// Loads whatever the test later sends through the gate made for that build.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened(const QString& value);
};
QList<Gate*> gates; // one per build, in build order

// Each build waits on the next gate in the list, so a test decides when, and in what order,
// overlapping loads finish. The count belongs to the holder: a newly created one starts again at
// gates[0].
class Remote : public AsyncHolder<QString> {
public:
    int builds = 0;

protected:
    QCoro::Task<QString> buildAsync() override
    {
        // The holder can be released while the coroutine waits, so a guarded pointer is taken
        // before the wait and checked after it.
        QPointer<Remote> self(this);
        // QList::value() returns null beyond the end, so a test must make at least as many gates
        // as it causes builds.
        Gate* gate = gates.value(builds++);
        const QString v = co_await qCoro(gate, &Gate::opened);
        if (!self) {
            co_return QString();
        }
        // This one text turns the load into a failure; the exception's message is what the error
        // state later shows.
        if (v == QLatin1String("fail")) {
            throw std::runtime_error("load failed");
        }
        co_return v;
    }
};
inline const Provider<Remote> remoteProvider{[] { return std::make_unique<Remote>(); }};
inline const Provider<Remote> autoRemoteProvider{[] { return std::make_unique<Remote>(); }, Lifetime::AutoDispose};

// Stands in for the work of a command. The task starts at the call, so it is already waiting on
// the gate when it is handed to guard().
QCoro::Task<QString> afterGate(Gate* gate) { co_return co_await qCoro(gate, &Gate::opened); }

} // namespace

// A holder with a count of its own (a call it holds, a join it runs).
class Counted : public StateHolder<int> {
public:
    Generation own;
};
inline const Provider<Counted> autoCountedProvider{[] { return std::make_unique<Counted>(); }, Lifetime::AutoDispose};

class ContainerTest : public QObject {
    Q_OBJECT

    QList<Gate*> makeGates(int n)
    {
        // Gates stay alive after the test that made them and are freed on the next call. Deletion
        // waits for the event loop, but the list is emptied at once, so index 0 means the first
        // new gate.
        for (Gate* g : std::as_const(gates)) {
            g->deleteLater();
        }
        gates.clear();
        for (int i = 0; i < n; ++i) {
            gates.append(new Gate);
        }
        return gates;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so counts and journal entries
    // from one do not leak into the next.
    void init()
    {
        journal.clear();
        doubledBuilds = statusViewBuilds = readerBuilds = flakyBuilds = 0;
        flakyFails = false;
    }

    // A build that throws leaves its holder failed, not stuck: the next read, or the next
    // change of what it watches, builds it again.
    void throwingBuildIsRetried_data()
    {
        QTest::addColumn<bool>("byRead");
        QTest::newRow("next read") << true;
        QTest::newRow("dependency change") << false;
    }
    void throwingBuildIsRetried()
    {
        QFETCH(bool, byRead);
        Container c;
        flakyFails = true;
        // The reference is used again after the retry: the failed holder is rebuilt in place, not
        // replaced by another.
        auto& flaky = c.read(flakyProvider.ref());
        QCOMPARE(flakyBuilds, 1);
        QVERIFY(flaky.buildError());
        // The builder threw before returning a number, so the value is still the default 0.
        QCOMPARE(flaky.value(), 0);
        flakyFails = false;
        if (byRead) {
            QCOMPARE(c.read(flakyProvider.ref()).value(), 10);
        } else {
            // Nothing reads the failed holder here. The change alone has to rebuild it, in the
            // event loop, and 3 * 10 gives 30.
            c.read(counterProvider.ref()).set(3);
            QTRY_COMPARE(flaky.value(), 30);
        }
        QCOMPARE(flakyBuilds, 2);
        QVERIFY(!flaky.buildError());
        // Healthy again: reads do not rebuild, changes do.
        c.read(flakyProvider.ref());
        QCOMPARE(flakyBuilds, 2);
        c.read(counterProvider.ref()).set(4);
        QTRY_COMPARE(flaky.value(), 40);
    }

    void dependencyRebuildsOnRead()
    {
        Container c;
        QCOMPARE(c.read(doubledProvider.ref()).value(), 2);
        c.read(counterProvider.ref()).set(5);
        // There is no event loop turn after the set, so the read itself must do the rebuild: 5 * 2
        // = 10, in the second build.
        QCOMPARE(c.read(doubledProvider.ref()).value(), 10);
        QCOMPARE(doubledBuilds, 2);
    }

    void autoDisposeReleasedWhenUnwatched()
    {
        Container c;
        {
            Watch w = c.watch(loaderProvider.ref());
            QCOMPARE(c.read(loaderProvider.ref()).state().value(), QStringLiteral("loaded"));
        }
        // The watch ended with the block above, but the release is left to the event loop, so the
        // check has to wait for it.
        QTRY_VERIFY(!c.exists(loaderProvider.ref()));
    }

    void lifetimes()
    {
        Container c;
        Watch kept = c.watch(keptLogged.ref());
        Watch w = c.watch(autoLogged.ref());
        // The guarded pointer becomes null when the holder is destroyed, which proves more than
        // its absence from the container.
        QPointer<Holder> first = w.holder();
        // Dropped and taken again in the same turn (a view rebuilding): the same holder.
        w.reset();
        w = c.watch(autoLogged.ref());
        QCoreApplication::processEvents();
        QCOMPARE(w.holder(), first.data());
        // One build and no disposal for the auto holder, although its watch count went down to
        // none for a moment.
        QCOMPARE(journal, QStringList({"kept build", "auto build"}));

        w.reset();
        kept.reset();
        QTRY_VERIFY(!first);
        QVERIFY(!c.exists(autoLogged.ref()));
        QVERIFY(c.exists(keptLogged.ref()));
        QCOMPARE(journal, QStringList({"kept build", "auto build", "auto dispose"}));

        // A new watch builds afresh.
        w = c.watch(autoLogged.ref());
        QVERIFY(w.holder() != nullptr);
        QCOMPARE(journal.last(), QStringLiteral("auto build"));
    }

    void releaseReachesUnwatchedDependencies()
    {
        Container c;
        {
            Watch w = c.watch(autoDependent.ref());
            // The watched holder and the dependency its build created.
            QCOMPARE(c.holderCount(), 2);
        }
        QTRY_COMPARE(c.holderCount(), 0);
        // A dependent is disposed before what it watches, so its steps can still use the
        // dependency.
        QCOMPARE(journal, QStringList({"dependent build", "auto build", "dependent dispose", "auto dispose"}));
    }

    void plainReadOfAutoDisposeIsReleasedNextTurn()
    {
        Container c;
        // With no watch, the holder lasts until the event loop turns; that is long enough to use
        // the returned reference in the same statement.
        c.read(autoLogged.ref()).set(3);
        QVERIFY(c.exists(autoLogged.ref()));
        QTRY_VERIFY(!c.exists(autoLogged.ref()));
    }

    void familiesHaveOneHolderPerKey()
    {
        Container c;
        Watch a1 = c.watch(loggedFamily(QStringLiteral("a")));
        Watch a2 = c.watch(loggedFamily(QStringLiteral("a")));
        Watch b = c.watch(loggedFamily(QStringLiteral("b")));
        QCOMPARE(a1.holder(), a2.holder());
        QVERIFY(a1.holder() != b.holder());
        // The holder knows the key it was made for. The cast is needed because a Watch hands out
        // the base type.
        QCOMPARE(static_cast<Logged*>(b.holder())->arg(), QStringLiteral("b"));
        c.read(loggedFamily(QStringLiteral("a"))).set(7);
        QCOMPARE(c.read(loggedFamily(QStringLiteral("b"))).value(), 0);
        // Each key lives by its own watches.
        b.reset();
        QTRY_VERIFY(!c.exists(loggedFamily(QStringLiteral("b"))));
        QCOMPARE(c.read(loggedFamily(QStringLiteral("a"))).value(), 7);
        // The second watch on the same key is still there, so dropping the first must not release
        // the holder.
        a1.reset();
        QCoreApplication::processEvents();
        QVERIFY(c.exists(loggedFamily(QStringLiteral("a"))));
    }

    void overrideReplacesTheFactory()
    {
        Container c;
        // The override applies to this container alone and reaches dependents too: doubled gives
        // 40 * 2 = 80 here, and 1 * 2 = 2 in the other one.
        c.overrideProvider(counterProvider.ref(), [] { return std::make_unique<StateHolder<int>>([](auto&) { return 40; }); });
        QCOMPARE(c.read(doubledProvider.ref()).value(), 80);
        Container other;
        QCOMPARE(other.read(doubledProvider.ref()).value(), 2);
    }

    void watchSelectCallsBackOnlyWhenTheSelectionChanges()
    {
        Container c;
        QList<int> seen;
        Watch w = c.watchSelect(profileProvider.ref(), [](const StateHolder<Profile>& p) { return p.value().status; },
                                std::function<void(const int&)>([&](const int& s) { seen << s; }));
        QCOMPARE(c.read(statusViewProvider.ref()).value(), 0);
        auto& profile = c.read(profileProvider.ref());
        profile.set({QStringLiteral("bea"), 0});
        QCoreApplication::processEvents();
        // Only the name changed. The status is still 0, so neither the callback nor the
        // dependent's build has run again.
        QCOMPARE(seen, QList<int>());
        QCOMPARE(statusViewBuilds, 1);
        profile.set({QStringLiteral("bea"), 2});
        QCoreApplication::processEvents();
        QCOMPARE(seen, QList<int>({2}));
        QCOMPARE(c.read(statusViewProvider.ref()).value(), 2);
        QCOMPARE(statusViewBuilds, 2);
        // A rebuild that yields the same selection tells nobody.
        c.invalidate(profileProvider.ref());
        // The invalidation took the status from 2 back to 0, and this set changes just the name.
        // Together they add a single 0 to the list and one build of the dependent.
        profile.set({QStringLiteral("cy"), 0});
        QCoreApplication::processEvents();
        QCOMPARE(seen, QList<int>({2, 0}));
        QCOMPARE(statusViewBuilds, 3);
    }

    void listenFiresImmediatelyWhenAsked_data()
    {
        QTest::addColumn<bool>("fireImmediately");
        QTest::newRow("immediately") << true;
        QTest::newRow("on change only") << false;
    }
    void listenFiresImmediatelyWhenAsked()
    {
        QFETCH(bool, fireImmediately);
        Container c;
        // Set before listening, so an immediate call reports 4 and cannot be confused with the
        // initial 1.
        c.read(counterProvider.ref()).set(4);
        QList<int> seen;
        Watch w = c.listen(counterProvider.ref(), std::function<void(StateHolder<int>&)>([&](StateHolder<int>& h) { seen << h.value(); }),
                           fireImmediately);
        QCOMPARE(seen, fireImmediately ? QList<int>({4}) : QList<int>());
        c.read(counterProvider.ref()).set(5);
        c.read(counterProvider.ref()).set(5); // same value: no change
        // No event loop turn is needed: a listener on the holder that was set is called from
        // within set().
        QCOMPARE(seen.last(), 5);
        QCOMPARE(seen.size(), fireImmediately ? 2 : 1);
        w.reset();
        c.read(counterProvider.ref()).set(6);
        QCOMPARE(seen.last(), 5);
    }

    void invalidateDisposesThenRebuilds()
    {
        Container c;
        auto& kept = c.read(keptLogged.ref());
        // Registered after the build, so at disposal this step comes after the one the build
        // registered.
        kept.startSomething(QStringLiteral("subscription"));
        int changes = 0;
        Watch w = c.watch(keptLogged.ref(), [&] { ++changes; });
        c.invalidate(keptLogged.ref());
        // A disposal runs its steps in the order they were registered, and all of them before the
        // new build starts.
        QCOMPARE(journal, QStringList({"kept build", "kept dispose", "kept undo subscription", "kept build"}));
        // The callback runs for a rebuild even though nothing has set a new value.
        QCOMPARE(changes, 1);
        // Steps ran once: the next disposal runs only what was registered since.
        c.invalidate(keptLogged.ref());
        QCOMPARE(journal.mid(4), QStringList({"kept dispose", "kept build"}));
        // Never built: nothing happens.
        c.invalidate(chainA.ref());
        QVERIFY(!c.exists(chainA.ref()));
    }

    // A refetch asked for while nothing shows the holder waits for the next watch, once, the
    // latest asked; a rebuild forgets it; a watching holder counts as a view.
    void aRefetchWaitsForTheNextWatch()
    {
        Container c;
        auto& kept = c.read(keptLogged.ref());
        QStringList asked;
        const auto refetch = [&asked](const QString& what) { return [&asked, what] { asked << what; }; };
        kept.refetchWhenWatched(refetch(QStringLiteral("first")));
        // Replaces the first request rather than joining it in a queue, so the watch below runs
        // just this one.
        kept.refetchWhenWatched(refetch(QStringLiteral("second")));
        QVERIFY(kept.isStale());
        QVERIFY(asked.isEmpty());
        std::optional<Watch> shown = c.watch(keptLogged.ref());
        QCOMPARE(asked, QStringList{"second"});
        QVERIFY(!kept.isStale());
        kept.refetchWhenWatched(refetch(QStringLiteral("while shown")));
        QCOMPARE(asked.last(), QStringLiteral("while shown"));
        // Left for the next watch though one runs; a second watch at once is not the next one.
        kept.refetchAtNextWatch(refetch(QStringLiteral("refused")));
        Watch second = c.watch(keptLogged.ref());
        // Still "second" and "while shown": the deferred request has not run, although the holder
        // is watched twice.
        QCOMPARE(asked.size(), 2);
        // Both watches have to go, so that the one taken after them starts from an unwatched
        // holder.
        second.reset();
        shown.reset();
        shown = c.watch(keptLogged.ref());
        QCOMPARE(asked.last(), QStringLiteral("refused"));
        shown.reset();
        // Asked for before a rebuild: the new build has loaded afresh, nothing waits.
        kept.refetchWhenWatched(refetch(QStringLiteral("before the rebuild")));
        c.invalidate(keptLogged.ref());
        QVERIFY(!kept.isStale());
        asked.clear();
        shown = c.watch(keptLogged.ref());
        QVERIFY(asked.isEmpty());
        shown.reset();
        // Watched by another holder: asked for at once.
        Watch dependent = c.watch(dependsOnKept.ref());
        kept.refetchWhenWatched(refetch(QStringLiteral("for a dependent")));
        QCOMPARE(asked, QStringList{"for a dependent"});
    }

    void commandStepsRunAtRelease()
    {
        Container c;
        {
            Watch w = c.watch(autoLogged.ref());
            // Registered by a command and not by the build, yet the release must run it as well.
            static_cast<Logged*>(w.holder())->startSomething(QStringLiteral("timer"));
        }
        QTRY_VERIFY(!c.exists(autoLogged.ref()));
        QCOMPARE(journal, QStringList({"auto build", "auto dispose", "auto undo timer"}));
    }

    void readDoesNotDepend()
    {
        Container c;
        QCOMPARE(c.read(readerProvider.ref()).value(), 1);
        c.read(counterProvider.ref()).set(9);
        // Gives a wrongly recorded dependency the chance to rebuild the reader before the check.
        QCoreApplication::processEvents();
        QCOMPARE(c.read(readerProvider.ref()).value(), 1);
        QCOMPARE(readerBuilds, 1);
    }

    void chainRebuildsInOrderOnce()
    {
        Container c;
        int aChanges = 0;
        Watch w = c.watch(chainA.ref(), [&] { ++aChanges; });
        QCOMPARE(journal, QStringList({"A build", "B build", "C build"}));
        journal.clear();
        // Two changes in one turn must end in one rebuild with the last value: 2 + 10 + 100 = 112.
        // C itself is set, not rebuilt, so it adds no journal entry.
        c.read(chainC.ref()).set(1);
        c.read(chainC.ref()).set(2);
        QTRY_COMPARE(c.read(chainA.ref()).value(), 112);
        // Lets any update still queued run, so that a second rebuild or callback would show up in
        // the checks below.
        QCoreApplication::processEvents();
        QCOMPARE(journal, QStringList({"B dispose", "B build", "A dispose", "A build"}));
        QCOMPARE(aChanges, 1);
    }

    void readAfterADeepChangeIsFresh()
    {
        Container c;
        Watch w = c.watch(chainA.ref());
        journal.clear();
        c.read(chainC.ref()).set(5);
        // No event-loop turn in between: the read itself brings B and then A up to date.
        QCOMPARE(c.read(chainA.ref()).value(), 115);
        // The read has already done the work; the queued update must find nothing left to rebuild.
        QCoreApplication::processEvents();
        QCOMPARE(journal, QStringList({"B dispose", "B build", "A dispose", "A build"}));
    }

    void diamondRebuildsOnceWithFreshValues()
    {
        Container c;
        QList<int> seen;
        // Without asking for an immediate call, the list stays empty until D changes.
        Watch w = c.listen(diamondD.ref(), std::function<void(Logged&)>([&](Logged& d) { seen << d.value(); }));
        journal.clear();
        c.read(chainC.ref()).set(3);
        QTRY_COMPARE(seen.size(), 1);
        QCoreApplication::processEvents();
        // A single call with 3013 shows that D waited for B; updating D too early would have
        // reported a mixed value first.
        QCOMPARE(seen, QList<int>({3013}));
        QCOMPARE(journal.count(QStringLiteral("D build")), 1);
        QCOMPARE(journal.count(QStringLiteral("B build")), 1);
    }

    void destructionDisposesDependentsFirst()
    {
        QStringList order;
        {
            Container c;
            // Read first, A is created before the B and C it watches.
            Watch w = c.watch(chainA.ref());
            c.read(keptLogged.ref());
            journal.clear();
        }
        // This is not simply the reverse of creation, which would put C before B and A. A holder
        // goes before the ones it watches, and the unrelated kept one, created last, goes first.
        QCOMPARE(journal, QStringList({"kept dispose", "A dispose", "B dispose", "C dispose"}));
    }

    void asyncStates()
    {
        Container c;
        // One gate for the first build and one for each of the two invalidations.
        makeGates(3);
        auto& r = c.read(remoteProvider.ref());
        QVERIFY(r.state().isLoading());
        QVERIFY(!r.state().hasValue());
        QList<bool> loadingSeen;
        // Records the loading flag at each notification, so the whole sequence of states can be
        // compared at the end.
        Watch w = c.watch(remoteProvider.ref(), [&] { loadingSeen << r.state().isLoading(); });
        Q_EMIT gates[0]->opened(QStringLiteral("one"));
        QTRY_VERIFY(r.state().isData());
        QCOMPARE(r.state().value(), QStringLiteral("one"));

        // While reloading and after the reload failed, the last data stays readable.
        c.invalidate(remoteProvider.ref());
        QVERIFY(r.state().isLoading());
        QCOMPARE(*r.valueOrNull(), QStringLiteral("one"));
        Q_EMIT gates[1]->opened(QStringLiteral("fail"));
        QTRY_VERIFY(r.state().hasError());
        QVERIFY(!r.state().isLoading());
        QCOMPARE(r.state().errorText(), QStringLiteral("load failed"));
        // The error and the last data are held side by side; a failed reload does not wipe the
        // value.
        QCOMPARE(r.state().value(), QStringLiteral("one"));

        c.invalidate(remoteProvider.ref());
        QVERIFY(r.state().isLoading());
        // Starting a reload clears the old error at once, before the new result is known.
        QVERIFY(!r.state().hasError());
        Q_EMIT gates[2]->opened(QStringLiteral("three"));
        QTRY_VERIFY(r.state().isData());
        QCOMPARE(r.state().value(), QStringLiteral("three"));
        // Data, reload, failure, reload, data. The first loading state is not in the list because
        // the watch was added after it.
        QCOMPARE(loadingSeen, QList<bool>({false, true, false, true, false}));
    }

    void lateResultAfterRebuildIsDropped()
    {
        Container c;
        makeGates(2);
        auto& r = c.read(remoteProvider.ref());
        // The first build is still waiting on gates[0] when the second one starts on gates[1], so
        // two loads are now under way for one holder.
        c.invalidate(remoteProvider.ref());
        Q_EMIT gates[0]->opened(QStringLiteral("stale"));
        QCoreApplication::processEvents();
        QVERIFY(r.state().isLoading());
        QVERIFY(!r.state().hasValue());
        Q_EMIT gates[1]->opened(QStringLiteral("fresh"));
        QTRY_VERIFY(r.state().isData());
        QCOMPARE(r.state().value(), QStringLiteral("fresh"));
    }

    void lateResultAfterReleaseIsDropped()
    {
        Container c;
        makeGates(1);
        QPointer<Holder> h;
        {
            Watch w = c.watch(autoRemoteProvider.ref());
            h = w.holder();
        }
        // The holder must really be gone before the gate opens; otherwise the late result would
        // simply arrive at a living one.
        QTRY_VERIFY(!h);
        Q_EMIT gates[0]->opened(QStringLiteral("late"));
        QCoreApplication::processEvents();
        // The late result must not bring the holder back into the container either.
        QVERIFY(!c.exists(autoRemoteProvider.ref()));
    }

    void guardedCommandDroppedAfterRebuild()
    {
        Container c;
        makeGates(3); // first build, rebuild, command
        auto& r = c.read(remoteProvider.ref());
        Q_EMIT gates[0]->opened(QStringLiteral("one"));
        QTRY_VERIFY(r.state().isData());
        // The command puts the holder into loading but keeps "one" as its last data.
        r.guard(afterGate(gates[2]));
        QVERIFY(r.state().isLoading());
        c.invalidate(remoteProvider.ref());
        // The rebuild came after the command started, so the command's result is out of date: the
        // holder goes on loading and still shows "one".
        Q_EMIT gates[2]->opened(QStringLiteral("from command"));
        QCoreApplication::processEvents();
        QVERIFY(r.state().isLoading());
        QCOMPARE(r.state().value(), QStringLiteral("one"));
        Q_EMIT gates[1]->opened(QStringLiteral("rebuilt"));
        QTRY_COMPARE(r.state().value(), QStringLiteral("rebuilt"));
    }

    void commandDuringFirstBuildWins()
    {
        Container c;
        makeGates(2); // first build, command
        auto& r = c.read(remoteProvider.ref());
        // The first build is waiting on gates[0] at this point, so the command overtakes a load
        // that began earlier.
        r.guard(afterGate(gates[1]));
        Q_EMIT gates[1]->opened(QStringLiteral("signed in"));
        QTRY_VERIFY(r.state().hasValue());
        QCOMPARE(r.state().value(), QStringLiteral("signed in"));
        // The build that was still loading finishes later: its result must not undo the command's.
        Q_EMIT gates[0]->opened(QStringLiteral("restored"));
        QCoreApplication::processEvents();
        QCOMPARE(r.state().value(), QStringLiteral("signed in"));
    }

    // A stamp taken with the holder's own count goes stale when that count moves on, and
    // still when the holder is built again or released, whichever of them came first.
    void aStampWithACountOfItsOwn_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("current");
        QTest::newRow("nothing") << QStringLiteral("nothing") << true;
        QTest::newRow("another count's stamp taken") << QStringLiteral("stamp") << true;
        QTest::newRow("own count moved on") << QStringLiteral("advance") << false;
        QTest::newRow("holder built again") << QStringLiteral("rebuild") << false;
        QTest::newRow("holder released") << QStringLiteral("release") << false;
    }
    void aStampWithACountOfItsOwn()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, current);
        Container c;
        // The provider is auto-dispose, so a watch has to keep the holder alive; the optional lets
        // the release row drop it early.
        std::optional<Watch> watch(c.watch(autoCountedProvider.ref()));
        auto& h = static_cast<Counted&>(*watch->holder());
        h.own.advance();
        // This stamp follows both the build and the count passed in; the one below follows the
        // build alone.
        const BuildStamp stamp(h, h.own);
        const BuildStamp buildOnly(h);
        QVERIFY(stamp.current());
        if (meanwhile == QLatin1String("stamp")) {
            // A stamp taken with a different count on the same holder must leave the first stamp
            // valid.
            Generation other;
            other.advance();
            (void)BuildStamp(h, other);
        } else if (meanwhile == QLatin1String("advance")) {
            h.own.advance();
            // The build itself is the same one.
            QVERIFY(buildOnly.current());
        } else if (meanwhile == QLatin1String("rebuild")) {
            c.invalidate(autoCountedProvider.ref());
        } else if (meanwhile == QLatin1String("release")) {
            // Waiting for the pointer to clear makes sure the holder, and the count inside it, are
            // destroyed. The stamp must still be able to answer, and h may not be used from here
            // on.
            QPointer<Holder> gone(&h);
            watch.reset();
            QTRY_VERIFY(!gone);
        }
        QCOMPARE(stamp.current(), current);
    }
};

// Deferred rebuilds, releases and timed checks need an event loop but no window, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(ContainerTest)
#include "tst_container.moc"
