// Builds the agent and GitHub sections of the gallery in both themes and grabs each to a
// PNG file beside the test binary (github-<section>-dark.png, -light.png), so the cards and
// screens can be looked at without a display.
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "gallery_section.h"
#include "core/a11y_check.h"
#include "core/grab_check.h"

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
                // The screens load their (fixed) data over a few turns of the event loop,
                // showing a spinner until it is in.
                QTRY_VERIFY2(!content->findChild<QWidget*>(QStringLiteral("loadingSpinner")), qPrintable(s.title));
                window.resize(layout->sizeHint().expandedTo(QSize(560, 200)));
                QTRY_COMPARE(window.size(), layout->sizeHint().expandedTo(QSize(560, 200)));
                const QString name = QStringLiteral("github-%1-%2.png").arg(s.title.toLower().replace(' ', '-'), light ? "light" : "dark");
                OSTRIM_VERIFY_NAMED(&window);
                OSTRIM_VERIFY_GRAB(test::grabView(content, name, &window));
            }
        }
    }
};

QTEST_MAIN(GithubGalleryTest)
#include "tst_github_gallery.moc"
