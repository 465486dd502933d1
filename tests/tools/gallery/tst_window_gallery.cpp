#include <QLineEdit>
#include <QTest>

#include "app/title_bar.h"
#include "app/title_breadcrumb.h"
#include "features/channels/channel_cache.h"
#include "features/command_palette/presentation/command_palette.h"
#include "gallery.h"
#include "gallery_grab.h"
#include "servers_demo.h"
#include "core/a11y_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

// The title bar, the palette and the shortcut sheet over the demo session, grabbed to PNG
// files in both themes once the session's data has arrived.
class WindowGalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QList<GallerySection> sections = serversSections().mid(1, 1); // the channel pane fills the palette's channels
        sections += windowSections();
        _gallery = std::make_unique<Gallery>(sections);
        _gallery->resize(2200, 1900);
        _gallery->show();
        QVERIFY(QTest::qWaitForWindowExposed(_gallery.get()));
        QTRY_VERIFY_WITH_TIMEOUT(ServersDemo::instance().ready(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(ServersDemo::instance().container->read(channelCacheProvider.ref()).value().size() > 0,
                                 15000);
    }
    void cleanupTestCase() { _gallery.reset(); }

    void grabSections()
    {
        for (bool light : {false, true}) {
            auto* bar = _gallery->section(light, "Title bar")->findChild<detail::TitleBar*>();
            if (!bar) {
                bar = qobject_cast<detail::TitleBar*>(_gallery->section(light, "Title bar"));
            }
            QVERIFY(bar);
            QTRY_COMPARE(bar->breadcrumb()->crumbs().size(), 2);
            auto* palette = qobject_cast<detail::CommandPalette*>(_gallery->section(light, "Command palette"));
            QVERIFY(palette);
            // A keystroke and its undoing read the sources afresh.
            palette->searchField()->setText(QStringLiteral("x"));
            palette->searchField()->clear();
            QVERIFY(palette->sectionLabels().contains(QStringLiteral("CHANNELS")));
            // The rebuilt results lay out and their pictures come in before the pictures.
            QTest::qWait(200);
            for (const QString& title : {"Title bar", "Command palette", "Shortcut sheet"}) {
                OSTRIM_VERIFY_NAMED(_gallery->section(light, title));
                const QString file =
                    QStringLiteral("window-%1-%2.png").arg(title.toLower().replace(' ', '-'), light ? "light" : "dark");
                OSTRIM_VERIFY_GRAB(test::grabSection(*_gallery, light, title, file));
            }
        }
    }

private:
    std::unique_ptr<Gallery> _gallery;
};

QTEST_MAIN(WindowGalleryTest)
#include "tst_window_gallery.moc"
