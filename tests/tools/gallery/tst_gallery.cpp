#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/router/dialog_host.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "features/voice/presentation/voice_channel_view.h"
#include "gallery.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/toast_host.h"
#include "core/a11y_check.h"
#include "gallery_grab.h"

using namespace ostrim;
using namespace ostrim::gallery;

// Builds the gallery and grabs it, with dialogs and toasts open, to PNG files next to the
// test binary, so the views can be looked at without a display.
class GalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everySectionBuildsInBothThemes();
    void panelsFitTheirWidth();
    void toastsFollowThePanelTheyComeFrom();
    void everyWidgetUsesTheTypeScaleFamily();
    void aBlankSectionFailsItsGrab_data();
    void aBlankSectionFailsItsGrab();
    void grabKit();
    void grabDialogs();
    void grabToasts();
    void grabSelectLists();

private:
    // The button with this text in a section of one panel, or nullptr.
    QAbstractButton* button(bool light, const QString& section, const QString& text) const
    {
        for (QAbstractButton* b : _gallery->section(light, section)->findChildren<QAbstractButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }
    std::unique_ptr<Gallery> _gallery;
};

void GalleryTest::init()
{
    _gallery = std::make_unique<Gallery>();
    _gallery->resize(1400, 1500);
    _gallery->show();
    QVERIFY(QTest::qWaitForWindowExposed(_gallery.get()));
}

void GalleryTest::cleanup() { _gallery.reset(); }

void GalleryTest::everySectionBuildsInBothThemes()
{
    for (const GallerySection& s : allSections()) {
        for (bool light : {false, true}) {
            QWidget* content = _gallery->section(light, s.title);
            QVERIFY2(content, qPrintable(s.title));
            QVERIFY2(content->isVisible() && content->height() > 0, qPrintable(s.title));
            QCOMPARE(&HalvoColorsContext::colors(content), AppTheme::attachedTo(light ? _gallery->lightPanel()
                                                                                       : _gallery->darkPanel()));
        }
    }
}

void GalleryTest::panelsFitTheirWidth()
{
    for (QWidget* panel : {_gallery->darkPanel(), _gallery->lightPanel()}) {
        auto* scroll = panel->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible(), qPrintable(panel->objectName()));
    }
}

void GalleryTest::toastsFollowThePanelTheyComeFrom()
{
    for (bool light : {false, true}) {
        QAbstractButton* info = button(light, "Toasts", "Info");
        QVERIFY(info);
        info->click();
        const QList<detail::ToastHost*> toasts = rootOverlay(_gallery.get())->findChildren<detail::ToastHost*>();
        QVERIFY(!toasts.isEmpty());
        detail::ToastHost* toast = toasts.last();
        const HalvoColors& expected = light ? HalvoColors::light() : HalvoColors::dark();
        QCOMPARE(HalvoColorsContext::colors(toast), expected);
        QTRY_COMPARE(toast->progress(), 1.0);
        const QImage card = toast->grab().toImage();
        QCOMPARE(card.pixelColor(card.width() / 2, 4), expected.surfaceRaised);
    }
}

// Stock widgets too (fields, buttons, menus), not only the labels the type scale styles.
void GalleryTest::everyWidgetUsesTheTypeScaleFamily()
{
    QAbstractButton* opener = button(true, "Dialog frame", "Open dialog");
    QVERIFY(opener);
    opener->click();
    DialogHost* host = DialogHost::of(_gallery->lightPanel());
    QVERIFY(host && host->topRoute());
    QLineEdit* field = host->topRoute()->content()->findChild<QLineEdit*>();
    QVERIFY(field);
    QCOMPARE(field->placeholderText(), QStringLiteral("Channel name"));
    // Everything under the two themed panels, the open dialog's field included.
    QList<QWidget*> widgets = _gallery->lightPanel()->findChildren<QWidget*>() + _gallery->darkPanel()->findChildren<QWidget*>();
    QVERIFY(widgets.contains(field));
    for (QWidget* w : std::as_const(widgets)) {
        // A field whose text is meant to be monospace (an invite code) says so.
        if (!w->isVisible() || w->inherits("QScrollBar") || w->property("ostrimMonospace").toBool()) {
            continue;
        }
        QVERIFY2(QFontInfo(w->font()).family() == QLatin1String(AppTypography::family),
                 qPrintable(QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                                             QFontInfo(w->font()).family())));
    }
    host->topRoute()->close();
}

// The grab of a section that draws nothing, or that has no room, fails.
void GalleryTest::aBlankSectionFailsItsGrab_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("failure");
    QTest::newRow("nothing drawn") << 40 << "is one flat colour";
    QTest::newRow("no room") << 0 << "has no size";
}

void GalleryTest::aBlankSectionFailsItsGrab()
{
    QFETCH(int, height);
    QFETCH(QString, failure);
    Gallery blank({{QStringLiteral("Blank"), [height] {
                        auto* w = new QWidget;
                        w->setFixedHeight(height);
                        return w;
                    }}});
    blank.resize(600, 300);
    blank.show();
    QVERIFY(QTest::qWaitForWindowExposed(&blank));
    const QString why = test::grabSection(blank, false, QStringLiteral("Blank"), QStringLiteral("gallery-blank.png"));
    QVERIFY2(why.contains(failure), qPrintable(why));
}

void GalleryTest::grabKit()
{
    OSTRIM_VERIFY_NAMED(_gallery.get());
    // The voice channel section is empty until the demo call's sign-in has answered, which
    // a slow machine may not have by now.
    for (bool light : {false, true}) {
        QWidget* voice = _gallery->section(light, QStringLiteral("Voice channel"));
        QTRY_VERIFY_WITH_TIMEOUT(voice->findChild<VoiceChannelView*>() && voice->findChild<VoiceChannelView*>()->isVisible(),
                                 15000);
    }
    OSTRIM_VERIFY_GRAB(test::grabView(_gallery.get(), "gallery-kit.png"));
    // Each section alone too, at full size, with a little of the panel around it.
    for (const GallerySection& s : allSections()) {
        for (bool light : {false, true}) {
            QString name = s.title.toLower().replace(' ', '-');
            const QString file = QStringLiteral("gallery-%1-%2.png").arg(name, light ? "light" : "dark");
            OSTRIM_VERIFY_GRAB(test::grabSection(*_gallery, light, s.title, file));
        }
    }
}

void GalleryTest::grabDialogs()
{
    // A form dialog over the dark panel, a confirmation over the light one.
    auto* open = _gallery->section(false, "Dialog frame")->findChild<QAbstractButton*>();
    QVERIFY(open);
    QAbstractButton* opener = button(false, "Dialog frame", "Open dialog");
    QVERIFY(opener);
    opener->click();
    DialogHost* darkHost = DialogHost::of(_gallery->darkPanel());
    QVERIFY(darkHost && darkHost->topRoute());
    auto confirm = showConfirmDialog(_gallery->lightPanel(), "Remove friend?",
                                     "You will no longer see each other's status. Ann & co. stay in your servers.",
                                     "Remove");
    DialogHost* lightHost = DialogHost::of(_gallery->lightPanel());
    QVERIFY(lightHost && lightHost->topRoute());
    OSTRIM_VERIFY_NAMED(_gallery.get());
    // Lets the two dialogs lay out and paint before the picture.
    QTest::qWait(100);
    OSTRIM_VERIFY_GRAB(test::grabView(darkHost->topRoute()->content(), "gallery-dialogs.png", _gallery.get()));
    darkHost->topRoute()->close();
    lightHost->topRoute()->close();
}

void GalleryTest::grabToasts()
{
    using namespace std::chrono_literals;
    // Raised from the light panel, over which they lie, so they come out in its theme.
    QWidget* from = _gallery->lightPanel();
    showToast(from, "User ID copied", {.duration = 10s});
    showToast(from, "Check your email to verify your account.", {.duration = 10s, .kind = ToastKind::success});
    showToast(from,
              "Could not reach the server — check your connection. The message stays in the composer until it is "
              "sent.",
              {.duration = 10s, .kind = ToastKind::error});
    QWidget* overlay = rootOverlay(_gallery.get());
    const QList<detail::ToastHost*> toasts = overlay->findChildren<detail::ToastHost*>();
    QCOMPARE(toasts.size(), 3);
    QTRY_COMPARE(toasts.last()->progress(), 1.0);
    OSTRIM_VERIFY_GRAB(test::grabView(toasts.last(), "gallery-toasts.png", _gallery.get()));
    // The three lie at the same place; grab each card alone as well.
    for (int i = 0; i < toasts.size(); ++i) {
        OSTRIM_VERIFY_GRAB(test::grabView(toasts.at(i), QStringLiteral("gallery-toast-%1.png").arg(i)));
    }
}

void GalleryTest::grabSelectLists()
{
    for (bool light : {false, true}) {
        auto* field = _gallery->section(light, "Select")->findChild<detail::SelectField*>();
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        QMenu* menu = field->optionMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        menu->setActiveAction(menu->actions().at(2));
        OSTRIM_VERIFY_GRAB(test::grabView(menu, QStringLiteral("gallery-select-list-%1.png").arg(light ? "light" : "dark")));
        menu->close();
    }
}

QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
