/*
 * Checks preferences from the file on disk up to the views that watch them. PreferenceStore keeps
 * typed entries in a JSON file, PrefsController holds them in memory and applies defaults, and
 * PrefsRef and the single-key notifiers reach them through a state container. A test creates the
 * store before the controller that points to it, and calls load() where stored entries matter.
 * Tests that use a container first make their store the process-wide instance. The files share one
 * temporary folder, which is emptied before each test.
 */
#include <QSignalSpy>
#include <QTest>

#include <QTemporaryDir>

#include "core/settings/appearance_prefs_provider.h"
#include "core/settings/prefs_controller.h"
#include "core/settings/sound_prefs_provider.h"
#include "core/settings/window_behavior_provider.h"

using namespace ostrim;
using Value = PreferenceStore::Value;

// Lets the value type be a column of test data. The macro has to stand at global scope, hence the
// fully qualified name.
Q_DECLARE_METATYPE(ostrim::PreferenceStore::Value)

namespace {

// A file that is missing and one that is empty both give empty bytes, so comparisons need content
// that is not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY returns from this helper alone; the calling test is marked as failed but
// carries on. The file is flushed and closed on return, before a store opens it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Maps a row number to its notifier, since the providers cannot be listed as data directly. The
// numbers must agree with the rows of singleKeyHolders_data(); anything above 3 gives close to
// tray.
BoolPrefNotifier& singleKeyHolder(state::Container& c, int which)
{
    switch (which) {
    case 0: return c.read(compactGroupingProvider.ref());
    case 1: return c.read(rememberPanelWidthsProvider.ref());
    case 2: return c.read(notificationSoundsProvider.ref());
    case 3: return c.read(voiceSoundsProvider.ref());
    default: return c.read(closeToTrayProvider.ref());
    }
}

} // namespace

// One instance runs all the tests, so the temporary folder is shared among them and removed at the
// end.
class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // Every test gets the same path, which is why init() has to clear it.
    QString path() const { return _dir.filePath(QStringLiteral("prefs.json")); }

private Q_SLOTS:
    // Runs before every test and every data row. A file left from the row before would be read as
    // stored preferences.
    void init()
    {
        QFile::remove(path());
        // Lists the folder rather than naming files, so that backups such as prefs.json.bak and
        // the second store's own.json go too.
        const auto leftovers = QDir(_dir.path()).entryList(QDir::Files);
        for (const QString& f : leftovers) {
            QFile::remove(_dir.filePath(f));
        }
    }
    // The stores made the instance are locals of their tests, so the static pointer must be
    // cleared before anything uses it again.
    void cleanup() { PreferenceStore::setInstance(nullptr); }

    // Every supported type reads back as itself after a restart (a new store on the file).
    void roundTripThroughFreshController_data()
    {
        QTest::addColumn<Value>("value");
        QTest::newRow("bool true") << Value(true);
        QTest::newRow("bool false") << Value(false);
        QTest::newRow("int") << Value(qint64(400));
        QTest::newRow("int negative") << Value(qint64(-7));
        // This is 2^53 + 1, the first whole number a double cannot hold. Stored as a plain JSON
        // double it would come back as 9007199254740992.
        QTest::newRow("int beyond double precision") << Value(qint64(9007199254740993LL));
        QTest::newRow("int max") << Value(std::numeric_limits<qint64>::max());
        QTest::newRow("double") << Value(0.1);
        // Must come back as a double, not as the integer 3, although the two look alike once
        // written as a number.
        QTest::newRow("double whole") << Value(3.0);
        QTest::newRow("string") << Value(QStringLiteral("Grüße \"quoted\" ✓"));
        QTest::newRow("string empty") << Value(QString());
        QTest::newRow("string that looks like a number") << Value(QStringLiteral("400"));
        // The order must be kept rather than sorted, and the empty last element must not be
        // dropped.
        QTest::newRow("list") << Value(QStringList{QStringLiteral("b"), QStringLiteral("a"), QString()});
        QTest::newRow("list empty") << Value(QStringList{});
    }
    void roundTripThroughFreshController()
    {
        QFETCH(Value, value);
        {
            // The inner scope destroys the first controller and store, so what is read afterwards
            // can come from nowhere but the file.
            PreferenceStore store(path());
            PrefsController controller(&store);
            controller.setValue(QStringLiteral("some.key"), value);
        }
        PreferenceStore reopened(path());
        PrefsController fresh(&reopened);
        fresh.load();
        const auto it = fresh.value().find(QStringLiteral("some.key"));
        QVERIFY(it != fresh.value().end());
        // The index tells which type is held. Checking it first makes a changed type, such as 3
        // for 3.0, show up as such.
        QCOMPARE(it->second.index(), value.index());
        QVERIFY(it->second == value);
    }

    // An unreadable file starts empty, and its content survives the next write as a copy.
    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("otherEntryKept");
        QTest::newRow("not json") << QByteArray("{\"a\": {\"t\": \"bool\"") << false;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << false;
        // From here on the file parses as an object, so just the bad entry x is dropped while ok
        // is still read. In the two rows above nothing can be recovered.
        QTest::newRow("unknown entry type")
            << QByteArray(R"({"x": {"t": "date", "v": "2024"}, "ok": {"t": "int", "v": 1}})") << true;
        QTest::newRow("value of another json type")
            << QByteArray(R"({"x": {"t": "int", "v": "400"}, "ok": {"t": "int", "v": 1}})") << true;
    }
    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, otherEntryKept);
        writeFile(path(), content);
        // The store reads the file by itself; no load() is needed before asking it for values.
        PreferenceStore store(path());
        QCOMPARE(store.intValue(QStringLiteral("ok")).has_value(), otherEntryKept);
        QVERIFY(!store.value(QStringLiteral("x")));

        // This write replaces the file, so the old bytes would be lost here. The copy must match
        // them exactly, including the entry that could not be read.
        store.set(QStringLiteral("new"), true);
        QCOMPARE(readFile(path() + QStringLiteral(".bak")), content);
        QCOMPARE(PreferenceStore(path()).boolValue(QStringLiteral("new")), std::optional<bool>(true));

        // One copy is enough: later writes do not pile up backups.
        store.set(QStringLiteral("new"), false);
        QVERIFY(!QFile::exists(path() + QStringLiteral(".1.bak")));
    }

    void failedWriteChangesNothing()
    {
        // The store's folder is a plain file, so nothing can be written below it.
        const QString blocker = _dir.filePath(QStringLiteral("blocker"));
        writeFile(blocker, "x");
        PreferenceStore store(blocker + QStringLiteral("/prefs.json"));
        PrefsController controller(&store);
        // The write fails with an exception, and neither the store nor the controller may keep the
        // 600. Otherwise the running program would show a value that is gone after a restart, so
        // get() must still give the default of 400.
        QVERIFY_THROWS_EXCEPTION(PreferenceStoreError, controller.set(Prefs::imageEmbedWidth, qint64(600)));
        QVERIFY(!store.value(Prefs::imageEmbedWidth.key));
        QVERIFY(controller.value().empty());
        QCOMPARE(controller.get(Prefs::imageEmbedWidth), qint64(400));
    }

    void embedWidthSetAndReset()
    {
        PreferenceStore store(path());
        PrefsController c(&store);
        c.load();
        QCOMPARE(c.get(Prefs::imageEmbedWidth), qint64(400));
        QVERIFY(!c.isModified(Prefs::imageEmbedWidth));

        // Setting the default explicitly does store an entry, yet the preference does not count as
        // modified: the value is compared, not the presence of an entry.
        c.set(Prefs::imageEmbedWidth, qint64(400));
        QCOMPARE(store.intValue(Prefs::imageEmbedWidth.key), std::optional<qint64>(400));
        QCOMPARE(c.get(Prefs::imageEmbedWidth), qint64(400));
        QVERIFY(!c.isModified(Prefs::imageEmbedWidth));

        c.set(Prefs::imageEmbedWidth, qint64(600));
        QVERIFY(c.isModified(Prefs::imageEmbedWidth));

        // Resetting removes the entry instead of writing 400. The store, the controller's map and
        // the reopened file are checked in turn.
        c.reset(Prefs::imageEmbedWidth);
        QVERIFY(!store.value(Prefs::imageEmbedWidth.key));
        QVERIFY(!c.value().count(Prefs::imageEmbedWidth.key));
        QCOMPARE(c.get(Prefs::imageEmbedWidth), qint64(400));
        QVERIFY(!PreferenceStore(path()).value(Prefs::imageEmbedWidth.key));
    }

    // What is stored before the load decides the effective value and the modified flag.
    void effectiveValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<Value>>("stored");
        QTest::addColumn<Value>("expected");
        QTest::addColumn<bool>("modified");
        const QString minutes = Prefs::groupingWindowMinutes.key;
        const QString muted = Prefs::mutedServers.key;
        // A value of the wrong type is ignored, not converted: true does not become 1, and the
        // default of 2 applies. It does not count as modified either.
        QTest::newRow("bool under an int key") << minutes << std::optional<Value>(true) << Value(qint64(2)) << false;
        // Even a whole double is not taken as an integer; 5.0 gives the default 2, while the
        // integer 5 in the next row is accepted.
        QTest::newRow("double under an int key") << minutes << std::optional<Value>(5.0) << Value(qint64(2)) << false;
        QTest::newRow("int under an int key") << minutes << std::optional<Value>(qint64(5)) << Value(qint64(5)) << true;
        // Text is not parsed. Reading it as a boolean would give false, but the default true is
        // expected.
        QTest::newRow("text under a bool key")
            << Prefs::clock24h.key << std::optional<Value>(QStringLiteral("false")) << Value(true) << false;
        QTest::newRow("list equal to default") << muted << std::optional<Value>(QStringList{}) << Value(QStringList{})
                                               << false;
        QTest::newRow("list") << muted << std::optional<Value>(QStringList{QStringLiteral("s1")})
                              << Value(QStringList{QStringLiteral("s1")}) << true;
        QTest::newRow("nothing") << muted << std::optional<Value>() << Value(QStringList{}) << false;
    }
    void effectiveValue()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<Value>, stored);
        QFETCH(Value, expected);
        QFETCH(bool, modified);
        PreferenceStore store(path());
        // An empty optional means that nothing is stored. The entry must be in place before
        // load(), which fills the controller.
        if (stored) {
            store.set(key, *stored);
        }
        PrefsController c(&store);
        c.load();
        bool found = false;
        // The preferences have different value types, so the generic lambda is compiled for each
        // of them and the wanted one is picked by key at run time. A failed check inside returns
        // from the lambda alone, but the failure is still recorded.
        Prefs::forEach([&](const auto& pref) {
            if (pref.key != key) {
                return;
            }
            found = true;
            QVERIFY(Value(c.get(pref)) == expected);
            QCOMPARE(c.isModified(pref), modified);
        });
        // Guards against a key that matches no preference, in which case the checks above would
        // have been skipped silently.
        QVERIFY(found);
    }

    void reducedMotionAsOptional()
    {
        PreferenceStore store(path());
        PrefsController c(&store);
        c.load();
        // getOptional() keeps "never set" apart from "set to false", a difference that get()
        // cannot express.
        QCOMPARE(c.getOptional(Prefs::reducedMotion), std::optional<bool>());
        c.set(Prefs::reducedMotion, false);
        QCOMPARE(c.getOptional(Prefs::reducedMotion), std::optional<bool>(false));
        // setValue() goes by key and not by Pref, so text can land under a boolean key. An entry
        // now exists, so the answer is false and not an empty optional.
        c.setValue(Prefs::reducedMotion.key, QStringLiteral("yes"));
        QCOMPARE(c.getOptional(Prefs::reducedMotion), std::optional<bool>(false));
    }

    void runtimeValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("typeName"); // empty: accepted
        QTest::newRow("int") << QVariant(5) << QString();
        QTest::newRow("uint") << QVariant(5u) << QString();
        QTest::newRow("float") << QVariant(1.5f) << QString();
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")}) << QString();
        QTest::newRow("date") << QVariant(QDate(2024, 1, 1)) << QStringLiteral("QDate");
        QTest::newRow("map") << QVariant(QVariantMap{}) << QStringLiteral("QVariantMap");
        QTest::newRow("bytes") << QVariant(QByteArray("x")) << QStringLiteral("QByteArray");
        // Refused although its element is a string: the type of the container decides, and a
        // string list has to arrive as QStringList.
        QTest::newRow("variant list") << QVariant(QVariantList{QStringLiteral("a")}) << QStringLiteral("QVariantList");
        // An empty QVariant has no type to name, so the message says null.
        QTest::newRow("null") << QVariant() << QStringLiteral("null");
    }
    void runtimeValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, typeName);
        PreferenceStore store(path());
        PrefsController c(&store);
        c.load();
        const QString key = QStringLiteral("messages.image_embed_width");
        if (typeName.isEmpty()) {
            // This overload takes a QVariant, so the type is checked while running rather than by
            // the compiler.
            c.set(key, value);
            QVERIFY(store.value(key));
            QVERIFY(c.value().count(key));
            return;
        }
        // Caught by hand because the text of the message is compared too. Should nothing be
        // thrown, QFAIL ends the test.
        try {
            c.set(key, value);
            QFAIL("accepted an unsupported type");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Pref \"messages.image_embed_width\" holds an unsupported type %1. The preference "
                                    "store holds bool, int, double, String and List<String> values only.")
                         .arg(typeName));
        }
        QVERIFY(!store.value(key));
        QVERIFY(c.value().empty());
        // The value is refused before any write, so the file is not even created; init() made sure
        // that none was there.
        QVERIFY(!QFile::exists(path()));
    }

    void resetAllTouchesOnlyTheTwelve()
    {
        PreferenceStore store(path());
        store.set(QStringLiteral("close_to_tray"), false);
        store.set(QStringLiteral("theme_mode"), QStringLiteral("light"));
        store.set(QStringLiteral("pane.sidebar.width"), qint64(300));
        PrefsController c(&store);
        c.load();
        QCOMPARE(c.value().size(), size_t(3)); // keys no Pref names are loaded too
        // Three seeded entries and these two make five. resetAll() must take out just the two that
        // belong to a Pref, leaving three.
        c.set(Prefs::mutedServers, QStringList{QStringLiteral("s1")});
        c.set(Prefs::windowMaximized, true);
        c.resetAll();
        QCOMPARE(c.get(Prefs::mutedServers), QStringList{});
        QCOMPARE(store.all().size(), size_t(3));
        QCOMPARE(store.boolValue(QStringLiteral("close_to_tray")), std::optional<bool>(false));
        QCOMPARE(store.stringValue(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("light")));
    }

    // A view hears about its own key only, and only when the effective value changes.
    void viewWatchesOneEffectiveValue()
    {
        PreferenceStore store(path());
        // The container's controller is built on the process-wide store, so the instance has to be
        // set before the container is used.
        PreferenceStore::setInstance(&store);
        state::Container container;
        PrefsRef prefs(container);
        prefs.controller().load();

        // Each Watch holds one subscription. pref() and prefIsModified() return the current value
        // and register the callback in a single call.
        state::Watch widthWatch, modifiedWatch;
        int widthCalls = 0, modifiedCalls = 0;
        QCOMPARE(prefs.pref(Prefs::imageEmbedWidth, widthWatch, [&] { ++widthCalls; }), qint64(400));
        QCOMPARE(prefs.prefIsModified(Prefs::imageEmbedWidth, modifiedWatch, [&] { ++modifiedCalls; }), false);

        // Neither write may call back. The first concerns another key; the second stores 400 where
        // 400 was already in effect as the default.
        prefs.setPref(Prefs::clock24h, false);
        prefs.setPref(Prefs::imageEmbedWidth, qint64(400));
        QCOMPARE(widthCalls, 0);
        QCOMPARE(modifiedCalls, 0);

        // The value goes from 400 to 600 and the modified flag from false to true, so both
        // callbacks run once.
        prefs.setPref(Prefs::imageEmbedWidth, qint64(600));
        QCOMPARE(widthCalls, 1);
        QCOMPARE(modifiedCalls, 1);
        QCOMPARE(prefs.controller().get(Prefs::imageEmbedWidth), qint64(600));

        prefs.resetPref(Prefs::imageEmbedWidth);
        QCOMPARE(widthCalls, 2);
        QCOMPARE(modifiedCalls, 2);

        // Resetting the watch ends its subscription, so the change to 700 must leave the count at
        // 2.
        widthWatch.reset();
        prefs.setPref(Prefs::imageEmbedWidth, qint64(700));
        QCOMPARE(widthCalls, 2);
    }

    // The first column is the number that singleKeyHolder() understands, the second the key under
    // which that notifier must store its value.
    void singleKeyHolders_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("key");
        QTest::newRow("compact grouping") << 0 << QStringLiteral("compact_message_grouping");
        QTest::newRow("remember panel widths") << 1 << QStringLiteral("remember_panel_widths");
        QTest::newRow("notification sounds") << 2 << QStringLiteral("notification_sounds");
        QTest::newRow("voice sounds") << 3 << QStringLiteral("voice_sounds");
        QTest::newRow("close to tray") << 4 << QStringLiteral("close_to_tray");
    }
    void singleKeyHolders()
    {
        QFETCH(int, which);
        QFETCH(QString, key);
        PreferenceStore store(path());
        PreferenceStore::setInstance(&store);
        {
            state::Container c;
            // If the text were parsed, the state would be false. Expecting true shows that it was
            // passed over for the default.
            store.set(key, QStringLiteral("false")); // not a boolean: counts as absent
            // The state need not be ready at the first read, so the check repeats, with events
            // processed in between, until data has arrived.
            QTRY_VERIFY(singleKeyHolder(c, which).state().isData());
            QCOMPARE(singleKeyHolder(c, which).state().value(), true);
            QCOMPARE(singleKeyHolder(c, which).key(), key);

            // Attached after loading has finished, so that the one counted change is the one made
            // by set().
            QSignalSpy changed(&singleKeyHolder(c, which), &state::Holder::changed);
            singleKeyHolder(c, which).set(false);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(singleKeyHolder(c, which).state().value(), false);
            QCOMPARE(store.boolValue(key), std::optional<bool>(false));
        }
        // A new container builds its notifier afresh on the same store, so the false can come from
        // the store but not from the old notifier's memory.
        state::Container restarted;
        QTRY_VERIFY(singleKeyHolder(restarted, which).state().isData());
        QCOMPARE(singleKeyHolder(restarted, which).state().value(), false);
    }

    // A container whose preferences stand on a store of their own (each test's, each
    // account's) reads and writes every setting there, and nothing in the process-wide one.
    void singleKeyHoldersUseTheContainersStore_data() { singleKeyHolders_data(); }
    void singleKeyHoldersUseTheContainersStore()
    {
        QFETCH(int, which);
        QFETCH(QString, key);
        PreferenceStore shared(path());
        PreferenceStore::setInstance(&shared);
        PreferenceStore own(_dir.filePath(QStringLiteral("own.json")));
        // The two stores must differ to be told apart: own holds false, while shared holds nothing
        // and would give the default true.
        own.set(key, false);
        state::Container c;
        PreferenceStore* store = &own;
        // The override has to be in place before the first read, which would otherwise build the
        // controller on the shared store.
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        QTRY_VERIFY(singleKeyHolder(c, which).state().isData());
        QCOMPARE(singleKeyHolder(c, which).state().value(), false);
        singleKeyHolder(c, which).set(true);
        QCOMPARE(own.boolValue(key), std::optional<bool>(true));
        // Still absent, so the write went to the container's store and did not reach the shared
        // one.
        QCOMPARE(shared.boolValue(key), std::nullopt);
    }

    void prefIdentity()
    {
        // Two preferences are equal when key and value type agree; the default plays no part.
        const Pref<bool> sameKeyOtherDefault{Prefs::clock24h.key, false};
        const Pref<qint64> sameKeyOtherType{Prefs::clock24h.key, 1};
        QVERIFY(Prefs::clock24h == sameKeyOtherDefault);
        QVERIFY(!(Prefs::clock24h == sameKeyOtherType));
        QVERIFY(!(Prefs::clock24h == Prefs::enterSends));
        // The hash uses the key alone. Equal preferences therefore hash alike, and ones that
        // differ in type merely collide, which a hash table tolerates.
        QCOMPARE(qHash(Prefs::clock24h), qHash(Prefs::clock24h.key));
    }
};

// No widgets are used, so an application object without a GUI is enough; it still provides the
// event processing the waiting checks rely on.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
