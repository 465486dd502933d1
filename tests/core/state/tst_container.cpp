#include <QtTest>

#include "core/state/state.h"

using namespace ostrim::state;

namespace {

inline const StateProvider<int> counterProvider{[](auto&) { return 1; }};

int doubledBuilds = 0;
inline const StateProvider<int> doubledProvider{[](StateHolder<int>& self) {
    ++doubledBuilds;
    return self.watch(counterProvider.ref()).value() * 2;
}};

class Loader : public AsyncHolder<QString> {
public:
    QCoro::Task<QString> buildAsync() override { co_return QStringLiteral("loaded"); }
};
inline const Provider<Loader> loaderProvider{[] { return std::make_unique<Loader>(); }, Lifetime::AutoDispose};

} // namespace

class ContainerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dependencyRebuildsOnRead()
    {
        Container c;
        doubledBuilds = 0;
        QCOMPARE(c.read(doubledProvider.ref()).value(), 2);
        c.read(counterProvider.ref()).set(5);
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
        QTRY_VERIFY(!c.exists(loaderProvider.ref()));
    }
};

QTEST_GUILESS_MAIN(ContainerTest)
#include "tst_container.moc"
