// Builds the agent and GitHub sections of the gallery in both themes and grabs each to a
// PNG file beside the test binary (github-<section>-dark.png, -light.png), so the cards and
// screens can be looked at without a display.
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "gallery_section.h"
#include "core/a11y_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

class GithubGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grabEverySection()
    {
        for (const GallerySection& s : githubSections()) {
            for (bool light : {false, true}) {
                QWidget window;
                window.setAutoFillBackground(true);
                AppTheme::attach(&window, light ? HalvoColors::light() : HalvoColors::dark());
                auto* layout = new QVBoxLayout(&window);
                layout->setContentsMargins(16, 16, 16, 16);
                QWidget* content = s.build();
                layout->addWidget(content);
                window.resize(layout->sizeHint().expandedTo(QSize(560, 200)));
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                // The screens load their (fixed) data over a few turns of the event loop.
                QTest::qWait(50);
                window.resize(layout->sizeHint().expandedTo(QSize(560, 200)));
                QTest::qWait(20);
                QVERIFY2(content->height() > 0, qPrintable(s.title));
                const QString name = QStringLiteral("github-%1-%2.png").arg(s.title.toLower().replace(' ', '-'), light ? "light" : "dark");
                const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
                OSTRIM_VERIFY_NAMED(&window);
                QVERIFY(window.grab().save(path));
                qInfo("%s", qPrintable(path));
            }
        }
    }
};

QTEST_MAIN(GithubGalleryTest)
#include "tst_github_gallery.moc"
