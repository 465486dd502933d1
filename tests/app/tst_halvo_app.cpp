#include <QtTest>

#include "app/halvo_app.h"
#include "app/root_window.h"
#include "app/window_setup.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/system_appearance.h"
#include "core/theme/theme_transition.h"
#include "core/theme/tokens.h"

using namespace ostrim;

// Start-up as main() does it, on a throwaway preference file.
class HalvoAppTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<PreferenceStore> _store;

    void freshStore()
    {
        PreferenceStore::setInstance(nullptr);
        QFile::remove(_dir.filePath("prefs.json"));
        _store = std::make_unique<PreferenceStore>(_dir.filePath("prefs.json"));
        PreferenceStore::setInstance(_store.get());
    }

private Q_SLOTS:
    void cleanup() { PreferenceStore::setInstance(nullptr); }

    void windowSizeFromStore_data()
    {
        QTest::addColumn<QVariantList>("stored"); // width, height (either may be missing)
        QTest::addColumn<QSize>("expected");
        QTest::newRow("nothing stored") << QVariantList{} << QSize(1280, 800);
        QTest::newRow("only the width") << QVariantList{1600.0} << QSize(1280, 800);
        QTest::newRow("both") << QVariantList{1600.0, 900.0} << QSize(1600, 900);
    }
    void windowSizeFromStore()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QSize, expected);
        freshStore();
        if (stored.size() > 0) {
            _store->set("window.width", stored[0].toDouble());
        }
        if (stored.size() > 1) {
            _store->set("window.height", stored[1].toDouble());
        }
        QCOMPARE(readWindowStartOptions(*_store).size, expected);
    }

    void showsThemedHomeAndGrabs_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark (nothing stored)") << QString() << true;
        QTest::newRow("light") << "light" << false;
    }
    void showsThemedHomeAndGrabs()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        freshStore();
        if (!mode.isEmpty()) {
            _store->set("theme_mode", mode);
        }
        HalvoAppWindow window;
        const WindowStartOptions opts = readWindowStartOptions(*_store);
        prepareWindow(&window, opts);
        showWindow(&window, opts);
        state::Container container;
        container.read(prefsProvider.ref()).load();
        auto* root = new HalvoApp(container);
        window.setRoot(root);
        QCOMPARE(window.minimumSize(), QSize(1000, 640));
        QCOMPARE(window.windowTitle(), QStringLiteral("Ostrim"));
        QCOMPARE(root->router()->location().path, QStringLiteral("/home"));
        const QColor expected = (dark ? HalvoColors::dark() : HalvoColors::light()).background;
        QTRY_COMPARE(HalvoColorsContext::colors(root).background, expected);
        // The home page fades in; the grab is taken once it is fully drawn.
        QTRY_COMPARE(window.grab().toImage().pixelColor(10, 10), expected);
        QTest::qWait(200);
        const QImage shot = window.grab().toImage();
        shot.save(QStringLiteral("%1/app_home_%2.png").arg(QCoreApplication::applicationDirPath(), dark ? "dark" : "light"));
        // The title is drawn in the middle of the window.
        bool inked = false;
        for (int x = shot.width() / 2 - 40; x < shot.width() / 2 + 40 && !inked; ++x) {
            for (int y = shot.height() / 2 - 20; y < shot.height() / 2 + 20 && !inked; ++y) {
                inked = shot.pixelColor(x, y) != expected;
            }
        }
        QVERIFY(inked);
        window.setRoot(nullptr);
    }

    void storedReducedMotionOverridesPlatform()
    {
        freshStore();
        _store->set("a11y.reduced_motion", true);
        state::Container container;
        container.read(prefsProvider.ref()).load();
        HalvoAppWindow window;
        window.setRoot(new HalvoApp(container));
        QCOMPARE(Motion::of(&window), 0);
        PrefsRef(container).setPref(Prefs::reducedMotion, false);
        QTRY_COMPARE(Motion::of(&window), Motion::standardMs);
        window.setRoot(nullptr);
    }

    // In "system" mode the window follows the desktop while it runs, and so does reduced
    // motion while no preference is stored; a change is animated unless motion is reduced.
    void followsTheDesktopWhileRunning()
    {
        freshStore();
        _store->set("theme_mode", "system");
        SystemAppearance desktop{true, false};
        state::Container container;
        container.overrideProvider(systemAppearanceProvider.ref(), [&] {
            return std::make_unique<SystemAppearanceNotifier>([&] { return desktop; });
        });
        container.read(prefsProvider.ref()).load();
        HalvoAppWindow window;
        auto* root = new HalvoApp(container);
        window.setRoot(root);
        auto* transition = root->findChild<ThemeTransition*>();
        QVERIFY(transition);
        auto shown = [root] { return *AppTheme::attachedTo(root); };
        QTRY_VERIFY(shown() == HalvoColors::dark() && !transition->isRunning());
        auto announce = [root](QEvent::Type type) {
            QEvent notice(type);
            QCoreApplication::sendEvent(root, &notice);
            QCoreApplication::processEvents();
        };

        desktop = {false, false};
        announce(QEvent::ThemeChange);
        QVERIFY(transition->isRunning());
        QTRY_VERIFY(shown() == HalvoColors::light());
        QCOMPARE(Motion::of(root), Motion::standardMs);

        desktop = {true, true};
        announce(QEvent::ApplicationPaletteChange);
        QCOMPARE(Motion::of(root), 0);
        QVERIFY(!transition->isRunning());
        QVERIFY(shown() == HalvoColors::dark());

        // A stored preference wins over the desktop's.
        PrefsRef(container).setPref(Prefs::reducedMotion, false);
        QTRY_COMPARE(Motion::of(root), Motion::standardMs);
        desktop = {true, true};
        announce(QEvent::ThemeChange);
        QCOMPARE(Motion::of(root), Motion::standardMs);
        window.setRoot(nullptr);
    }

public:
    HalvoAppTest() { QVERIFY(_dir.isValid()); }
};

QTEST_MAIN(HalvoAppTest)
#include "tst_halvo_app.moc"
