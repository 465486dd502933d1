/*
 * Tests the pane layout from its stored preferences to its published state and back. A fixture
 * seeds a temporary preference store, makes it the global instance and loads a container's
 * preferences from it; after that the layout notifier is read from the container. One table checks
 * which layout comes out of given stored values, another runs a script of commands and checks the
 * layout, the number of change notifications and what the store then holds. A last test swaps in a
 * store that cannot write its file.
 */
#include <QSignalSpy>
#include <QTest>

#include <QTemporaryDir>

#include "core/layout/pane_layout_provider.h"
#include "core/settings/prefs_controller.h"

using namespace ostrim;
using Value = PreferenceStore::Value;

namespace {

using Stored = QMap<QString, QVariant>; // key to bool or double; an absent key is not stored

// A store on a throwaway file with `stored` in it, loaded into a container's preferences
// the way start-up loads them.
struct LayoutFixture {
    // Members are destroyed in reverse order: the container goes first, then the store, then the
    // directory with the store's file in it. Keep this order, so that nothing outlives what it
    // works on.
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    state::Container c;

    explicit LayoutFixture(const Stored& stored)
    {
        store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (it.value().typeId() == QMetaType::Bool) {
                store->set(it.key(), it.value().toBool());
            } else {
                store->set(it.key(), it.value().toDouble());
            }
        }
        // load() is given no store, so the instance must be set, and already seeded, before the
        // call.
        PreferenceStore::setInstance(store.get());
        c.read(prefsProvider.ref()).load();
    }
    ~LayoutFixture() { PreferenceStore::setInstance(nullptr); }

    PaneLayoutNotifier& layout() { return c.read(paneLayoutProvider.ref()); }
    // Gives an invalid QVariant for a key the store does not hold, which is how a row says "not
    // stored". A value that is neither bool nor double makes std::get throw.
    QVariant storedValue(const QString& key) const
    {
        const auto v = store->value(key);
        if (!v) {
            return {};
        }
        if (const bool* b = std::get_if<bool>(&*v)) {
            return *b;
        }
        return std::get<double>(*v);
    }
};

// The keys are spelled out here, so a key renamed in the layout's code makes the rows with stored
// values fail.
const QString sidebarW = QStringLiteral("pane.sidebar.width");
const QString membersW = QStringLiteral("pane.members.width");
const QString collapsed = QStringLiteral("pane.sidebar.collapsed");
const QString visible = QStringLiteral("pane.members.visible");
const QString remember = QStringLiteral("remember_panel_widths");

// The order is the one each expected list uses: sidebar width, members width, collapsed, visible.
QVariantList asList(const PaneLayout& l) { return {l.sidebarWidth, l.membersWidth, l.sidebarCollapsed, l.membersVisible}; }

} // namespace

class PaneLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loads_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QVariantList>("expected"); // sidebar width, members width, collapsed, visible
        QTest::newRow("nothing stored") << Stored{} << QVariantList{240.0, 240.0, false, true};
        QTest::newRow("stored values") << Stored{{sidebarW, 300.0}, {membersW, 200.0}, {collapsed, true}, {visible, false}}
                                       << QVariantList{300.0, 200.0, true, false};
        // A width out of bounds is pulled to the nearest bound, not replaced by the default: 100
        // gives 180, while the default is 240.
        QTest::newRow("sidebar below its bounds") << Stored{{sidebarW, 100.0}} << QVariantList{180.0, 240.0, false, true};
        QTest::newRow("sidebar above its bounds") << Stored{{sidebarW, 900.0}} << QVariantList{420.0, 240.0, false, true};
        QTest::newRow("members above its bounds") << Stored{{membersW, 400.0}} << QVariantList{240.0, 360.0, false, true};
        QTest::newRow("widths remembered") << Stored{{sidebarW, 300.0}, {remember, true}} << QVariantList{300.0, 240.0, false, true};
        // With remembering off both stored widths of 300 are passed over for the default 240, but
        // the collapsed flag is still taken from the store.
        QTest::newRow("widths not remembered")
            << Stored{{sidebarW, 300.0}, {membersW, 300.0}, {remember, false}, {collapsed, true}}
            << QVariantList{240.0, 240.0, true, true};
    }
    void loads()
    {
        QFETCH(Stored, stored);
        QFETCH(QVariantList, expected);
        LayoutFixture f(stored);
        // No event loop runs between the fixture's load and this check, so the layout must have
        // its data on the first read.
        QVERIFY(f.layout().state().isData());
        QCOMPARE(asList(f.layout().current()), expected);
    }

    void operations_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QVariantList>("expected");
        QTest::addColumn<Stored>("storedAfter"); // every pane key; invalid: not stored
        // A drag alone must leave the store as it was, so all four keys are expected to be absent.
        const Stored untouched{{sidebarW, {}}, {membersW, {}}, {collapsed, {}}, {visible, {}}};
        QTest::newRow("drag past the sidebar's end") << Stored{} << "sidebar 500" << QVariantList{420.0, 240.0, false, true}
                                                 << untouched;
        QTest::newRow("drag past the members' start") << Stored{} << "members 100" << QVariantList{240.0, 180.0, false, true}
                                                  << untouched;
        QTest::newRow("drag, then its end") << Stored{} << "sidebar 300, persist" << QVariantList{300.0, 240.0, false, true}
                                        << Stored{{sidebarW, 300.0}, {membersW, 240.0}, {collapsed, false}, {visible, true}};
        // Only the sidebar width is stored at first, yet one toggle writes the whole layout, so
        // the other three keys appear with their current values.
        QTest::newRow("toggle twice stores the same") << Stored{{sidebarW, 250.0}} << "toggle sidebar, toggle sidebar"
                                                  << QVariantList{250.0, 240.0, false, true}
                                                  << Stored{{sidebarW, 250.0}, {membersW, 240.0}, {collapsed, false}, {visible, true}};
        QTest::newRow("members toggle") << Stored{} << "toggle members" << QVariantList{240.0, 240.0, false, false}
                                    << Stored{{sidebarW, 240.0}, {membersW, 240.0}, {collapsed, false}, {visible, false}};
        QTest::newRow("reset") << Stored{{sidebarW, 400.0}, {membersW, 300.0}} << "reset sidebar, reset members"
                           << QVariantList{240.0, 240.0, false, true}
                           << Stored{{sidebarW, 240.0}, {membersW, 240.0}, {collapsed, false}, {visible, true}};
        // A toggle as the very first command keeps what was stored (the layout comes from
        // the preferences already loaded, not from defaults while a read is under way).
        QTest::newRow("first command keeps stored widths") << Stored{{sidebarW, 300.0}, {membersW, 200.0}} << "toggle members"
                                                       << QVariantList{300.0, 200.0, false, false}
                                                       << Stored{{sidebarW, 300.0}, {membersW, 200.0}, {collapsed, false}, {visible, false}};
        // The layout follows the drag to 350, but the stored 300 stays and no members width is
        // added; only the two flags are written.
        QTest::newRow("not remembered: drag end writes visibility only")
            << Stored{{sidebarW, 300.0}, {remember, false}} << "sidebar 350, persist" << QVariantList{350.0, 240.0, false, true}
            << Stored{{sidebarW, 300.0}, {membersW, {}}, {collapsed, false}, {visible, true}};
        QTest::newRow("not remembered: reset writes visibility only")
            << Stored{{sidebarW, 300.0}, {remember, false}} << "sidebar 350, reset sidebar" << QVariantList{240.0, 240.0, false, true}
            << Stored{{sidebarW, 300.0}, {membersW, {}}, {collapsed, false}, {visible, true}};
    }
    void operations()
    {
        QFETCH(Stored, stored);
        QFETCH(QString, operation);
        QFETCH(QVariantList, expected);
        QFETCH(Stored, storedAfter);
        LayoutFixture f(stored);
        PaneLayoutNotifier& layout = f.layout();
        int changes = 0;
        // Registered after the layout is first read, so the counter sees only what the steps below
        // cause.
        state::Watch watch = f.c.watch(paneLayoutProvider.ref(), [&] { ++changes; });
        const QStringList steps = operation.split(QStringLiteral(", "));
        for (const QString& step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (step == QLatin1String("persist")) {
                layout.persist();
            } else if (step == QLatin1String("toggle sidebar")) {
                layout.toggleSidebar();
            } else if (step == QLatin1String("toggle members")) {
                layout.toggleMembers();
            } else if (step == QLatin1String("reset sidebar")) {
                layout.resetSidebarWidth();
            } else if (step == QLatin1String("reset members")) {
                layout.resetMembersWidth();
            } else if (words.first() == QLatin1String("sidebar")) {
                // A drag step is a pane and a width: "sidebar 500" splits into "sidebar" and
                // "500", and the notifier gets 500.0.
                layout.setSidebarWidth(words.last().toDouble());
            } else if (words.first() == QLatin1String("members")) {
                layout.setMembersWidth(words.last().toDouble());
            } else {
                // QFAIL leaves the test function, so a misspelt step cannot pass as one that did
                // nothing.
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(asList(layout.current()), expected);
        // For "sidebar 300, persist" that is two steps less one persist, so one change. Toggling
        // twice must notify twice, although the layout ends where it began.
        QCOMPARE(changes, int(steps.size() - steps.count(QStringLiteral("persist")))); // only commands that change it publish
        for (auto it = storedAfter.begin(); it != storedAfter.end(); ++it) {
            // Only keys listed in the row are checked, so a row must list a key with an invalid
            // value to prove it was not written.
            QCOMPARE(f.storedValue(it.key()), it.value());
        }
    }

    // A failed write is handled in two ways: a toggle logs a warning and keeps its new state,
    // while persist() throws to its caller.
    void failedStoreKeepsTheLayoutForTheRun()
    {
        QTemporaryDir dir;
        // A store below a plain file can never write its own.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferenceStore broken(dir.filePath(QStringLiteral("blocker/prefs.json")));
        PreferenceStore::setInstance(&broken);
        state::Container c;
        c.read(prefsProvider.ref()).load();
        PaneLayoutNotifier& layout = c.read(paneLayoutProvider.ref());
        // Must come before the toggle. It also makes the warning compulsory, as Qt Test fails a
        // test whose expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Layout\\] Could not store"));
        layout.toggleSidebar();
        QCOMPARE(layout.current().sidebarCollapsed, true);
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, layout.persist());
        PreferenceStore::setInstance(nullptr);
    }
};

QTEST_MAIN(PaneLayoutTest)
#include "tst_pane_layout.moc"
