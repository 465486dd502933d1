/*
 * Tests the theme from the stored mode down to single pixels: the mode's text in the preferences,
 * the two palettes and the steps between them, palettes attached to widget subtrees, fonts, arrow
 * images, icons, and the reading of the desktop's appearance. Many tests touch state of the whole
 * process, such as the preference instance, reduced motion, the first-frame gate and the
 * application palette. cleanup() resets the first two, the arrow test releases the gate itself,
 * and the test that themes the application runs last.
 */
#include <QSignalSpy>
#include <QTest>
#include <QTimeLine>
#include <chrono>

#include <QApplication>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/settings/prefs_controller.h"
#include "core/startup/first_frame.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_style.h"
#include "core/theme/icons.h"
#include "core/theme/system_appearance.h"
#include "core/theme/theme_transition.h"
#include "core/theme/theme_images.h"
#include "core/theme/theme_provider.h"
#include "core/theme/tokens.h"

using namespace ostrim;

// Makes the two enums usable as test data columns. The macro has to stand at global scope, hence
// the full names.
Q_DECLARE_METATYPE(ostrim::ThemeMode)
Q_DECLARE_METATYPE(ostrim::TextStyle)

namespace {

// Counts the events through which custom-painted widgets learn of a theme change.
class Probe : public QWidget {
public:
    using QWidget::QWidget;
    // The two kinds are counted apart, but paletteContext adds them up where either one will do.
    int styleChanges = 0;
    int paletteChanges = 0;

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::StyleChange) {
            ++styleChanges;
        } else if (e->type() == QEvent::PaletteChange) {
            ++paletteChanges;
        }
        QWidget::changeEvent(e);
    }
};

// Counts the pixels that are more than half opaque, so faint smoothed edges do not pass for a
// drawn icon. It goes by the image's real pixels, not by its logical size.
int inkPixels(const QPixmap& pm)
{
    const QImage img = pm.toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            n += qAlpha(img.pixel(x, y)) > 128;
        }
    }
    return n;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the last test depends on that. The
// temporary folder is shared by the whole run, so the preference files in it need different names.
class ThemeTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private Q_SLOTS:
    // Runs after each test and each data row, also after a failed one, so that no later test meets
    // a store or a motion setting left behind here.
    void cleanup()
    {
        PreferenceStore::setInstance(nullptr);
        Motion::setReducedMotion(false);
    }

    void themeModeText_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("light") << std::optional<QString>(QStringLiteral("light")) << ThemeMode::light;
        QTest::newRow("dark") << std::optional<QString>(QStringLiteral("dark")) << ThemeMode::dark;
        QTest::newRow("system") << std::optional<QString>(QStringLiteral("system")) << ThemeMode::system;
        // The match is exact. Another case, a padding space, an empty text or no entry at all end
        // up as dark.
        QTest::newRow("Light") << std::optional<QString>(QStringLiteral("Light")) << ThemeMode::dark;
        QTest::newRow("SYSTEM") << std::optional<QString>(QStringLiteral("SYSTEM")) << ThemeMode::dark;
        QTest::newRow("padded") << std::optional<QString>(QStringLiteral(" light")) << ThemeMode::dark;
        QTest::newRow("empty") << std::optional<QString>(QString()) << ThemeMode::dark;
        QTest::newRow("nothing stored") << std::optional<QString>() << ThemeMode::dark;
    }
    void themeModeText()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(ThemeMode, mode);
        // One file per row, named after its tag, so no row reads what another one stored.
        PreferenceStore store(_dir.filePath(QStringLiteral("%1.json").arg(QTest::currentDataTag())));
        if (stored) {
            store.set(ThemeModeNotifier::key, *stored);
        }
        PreferenceStore::setInstance(&store);
        state::Container c;
        auto& holder = c.read(themeModeProvider.ref());
        // The state may not hold a value right after the first read, so this keeps the event loop
        // turning until it does.
        QTRY_VERIFY(holder.state().isData());
        QCOMPARE(holder.state().value(), mode);
        QCOMPARE(holder.current(), mode);
    }

    void setThemeModeStoresTheName()
    {
        PreferenceStore store(_dir.filePath(QStringLiteral("set.json")));
        PreferenceStore::setInstance(&store);
        {
            state::Container c;
            auto& holder = c.read(themeModeProvider.ref());
            QTRY_VERIFY(holder.state().isData());
            holder.setThemeMode(ThemeMode::system);
            QCOMPARE(holder.state().value(), ThemeMode::system);
            // Checked without running the event loop in between, so the name has to be in the
            // store when setThemeMode returns.
            QCOMPARE(store.stringValue(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("system")));
        }
        // Reads the file again while the first store is still alive, so the text must have reached
        // the disk without waiting for that store's destruction.
        PreferenceStore reopened(store.filePath());
        QCOMPARE(reopened.stringValue(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("system")));
        QCOMPARE(isDarkMode(ThemeMode::light), false);
        QCOMPARE(isDarkMode(ThemeMode::dark), true);
    }

    // The theme stands in the store of the container's preferences, as every other setting.
    void themeModeUsesTheContainersStore()
    {
        PreferenceStore shared(_dir.filePath(QStringLiteral("shared.json")));
        // The shared instance is set on purpose, as the store that would be used if the
        // container's own preferences were passed over.
        PreferenceStore::setInstance(&shared);
        PreferenceStore own(_dir.filePath(QStringLiteral("own.json")));
        own.set(QStringLiteral("theme_mode"), QStringLiteral("light"));
        state::Container c;
        PreferenceStore* store = &own;
        // Has to come before the first read of the theme mode. The container gets its own
        // controller object, while the store stays a local of this test.
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        auto& holder = c.read(themeModeProvider.ref());
        QTRY_VERIFY(holder.state().isData());
        QCOMPARE(holder.state().value(), ThemeMode::light);
        holder.setThemeMode(ThemeMode::system);
        QCOMPARE(own.stringValue(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("system")));
        // Nothing may have leaked into the shared store when the mode was set.
        QCOMPARE(shared.stringValue(QStringLiteral("theme_mode")), std::nullopt);
    }

    // The ends must give back the two palettes exactly, and a missing target leaves the palette as
    // it is. The scrim check shows the rounding: 0x99 is 153 and 0x66 is 102, halfway is 127.5,
    // and (153 + 102 + 1) / 2 gives 128.
    void lerp()
    {
        const HalvoColors& dark = HalvoColors::dark();
        const HalvoColors& light = HalvoColors::light();
        QVERIFY(dark.lerp(&light, 0) == dark);
        QVERIFY(dark.lerp(&light, 1) == light);
        QVERIFY(dark.lerp(nullptr, 0.5) == dark);
        // Alpha is interpolated too: scrim 0x99000000 -> 0x66000000.
        QCOMPARE(dark.lerp(&light, 0.5).scrim.alpha(), (0x99 + 0x66 + 1) / 2);
        // If the two palettes were equal, the checks above would prove nothing.
        QVERIFY(!(dark == light));
    }

    // Online, idle and do-not-disturb wear the success, warning and danger colours.
    void statusColorsEqualTheirSemanticSlots()
    {
        for (const HalvoColors* c : {&HalvoColors::dark(), &HalvoColors::light()}) {
            QCOMPARE(c->success, c->statusOnline);
            QCOMPARE(c->warning, c->statusIdle);
            QCOMPARE(c->danger, c->statusDnd);
        }
    }

    void translucentSlotsKeepTheirAlpha()
    {
        // The first byte is the alpha: 0x1F is 31 of 255, about 12 percent, and 0x66 below is 102,
        // or 40 percent. Written as plain RGB, these colours would turn solid.
        QCOMPARE(HalvoColors::dark().accentSoft.rgba(), 0x1F00E06Au);
        QCOMPARE(HalvoColors::light().scrim.rgba(), 0x66000000u);
    }

    void motion()
    {
        QWidget w;
        QCOMPARE(Motion::of(&w), 90);
        // No widget is a valid argument and gets the same duration as a real one.
        QCOMPARE(Motion::of(nullptr), 90);
        Motion::setReducedMotion(true);
        // Zero, not merely a shorter time. The flag is static and so counts for all widgets at
        // once.
        QCOMPARE(Motion::of(&w), 0);
        Motion::setReducedMotion(false);
        QCOMPARE(Motion::of(&w), 90);
    }

    // Builds top with the children plain and themed, and inside and deeper below themed. A lookup
    // goes from the widget up to the nearest attached palette.
    void paletteContext()
    {
        QWidget top;
        auto* plain = new QWidget(&top);
        auto* themed = new QWidget(&top);
        auto* inside = new Probe(themed);
        auto* deeper = new QWidget(inside);

        // Dark is the fallback for no widget as well as for a tree without an attached palette.
        // This holds only until the last test has themed the application.
        QVERIFY(HalvoColorsContext::colors(nullptr) == HalvoColors::dark());
        QVERIFY(HalvoColorsContext::colors(deeper) == HalvoColors::dark());

        AppTheme::attach(themed, HalvoColors::light());
        QVERIFY(HalvoColorsContext::colors(themed) == HalvoColors::light());
        QVERIFY(HalvoColorsContext::colors(deeper) == HalvoColors::light());
        // Siblings and parents of the attached widget are not touched.
        QVERIFY(HalvoColorsContext::colors(plain) == HalvoColors::dark());
        QVERIFY(HalvoColorsContext::colors(&top) == HalvoColors::dark());
        // The attachment was made on the parent, so the event has to reach widgets further down.
        QVERIFY(inside->styleChanges > 0);

        // Attaching again replaces the palette in place and tells the subtree.
        const int before = inside->styleChanges + inside->paletteChanges;
        AppTheme::attach(themed, HalvoColors::dark());
        QVERIFY(HalvoColorsContext::colors(deeper) == HalvoColors::dark());
        // Which of the two events arrives is left open, as long as custom-painted widgets get at
        // least one.
        QVERIFY(inside->styleChanges + inside->paletteChanges > before);

        // A nested attachment wins below it.
        AppTheme::attach(inside, HalvoColors::light());
        QVERIFY(HalvoColorsContext::colors(deeper) == HalvoColors::light());
        // The attachment further down does not reach back up to its parent.
        QVERIFY(HalvoColorsContext::colors(themed) == HalvoColors::dark());
    }

    // Styled labels take the style's colour from the palette of their theme, and follow it.
    void labelColourFollowsTheme_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::newRow("bodyMedium") << TextStyle::bodyMedium;
        QTest::newRow("bodySmall") << TextStyle::bodySmall;
        QTest::newRow("labelSmall") << TextStyle::labelSmall;
    }
    void labelColourFollowsTheme()
    {
        QFETCH(TextStyle, style);
        QWidget root;
        auto* label = new QLabel(QStringLiteral("text"), &root);
        // Applied before any theme is attached, so the colour has to arrive with the theme and
        // cannot be settled here.
        AppTypography::apply(label, style);
        AppTheme::attach(&root, HalvoColors::light());
        // The widgets are never shown, so polishing, which normally happens before the first show,
        // is asked for by hand.
        root.ensurePolished();
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), AppTypography::color(style, HalvoColors::light()));
        AppTheme::attach(&root, HalvoColors::dark());
        // The label is not styled again between the two themes. The new colour has to come through
        // the attachment.
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), AppTypography::color(style, HalvoColors::dark()));
        QCOMPARE(label->font().pixelSize(), AppTypography::spec(style).pixelSize);
        QCOMPARE(label->font().weight(), QFont::Weight(AppTypography::spec(style).weight));
        // Qt stores letter spacing in steps of 1/64 pixel, so 0.4 comes back slightly off and an
        // exact comparison would fail.
        QVERIFY(qAbs(label->font().letterSpacing() - AppTypography::spec(style).letterSpacing) < 0.02);
    }

    // Samples the scale from its largest style to its smallest. Changing a size, weight, line
    // height or colour of one of these styles means changing its row too.
    void typeScale_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("lineHeight");
        QTest::addColumn<QColor>("darkColour");
        const HalvoColors& d = HalvoColors::dark();
        QTest::newRow("displayLarge") << TextStyle::displayLarge << 36 << 700 << 41 << d.textPrimary;
        QTest::newRow("titleSmall") << TextStyle::titleSmall << 13 << 600 << 18 << d.textPrimary;
        QTest::newRow("bodySmall") << TextStyle::bodySmall << 12 << 400 << 17 << d.textSecondary;
        QTest::newRow("labelMedium") << TextStyle::labelMedium << 12 << 500 << 14 << d.textSecondary;
        QTest::newRow("labelSmall") << TextStyle::labelSmall << 11 << 600 << 13 << d.textMuted;
    }
    void typeScale()
    {
        QFETCH(TextStyle, style);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(int, lineHeight);
        QFETCH(QColor, darkColour);
        const QFont f = AppTypography::font(style);
        QCOMPARE(f.family(), QStringLiteral("Inter"));
        QCOMPARE(f.pixelSize(), size);
        QCOMPARE(f.weight(), QFont::Weight(weight));
        QCOMPARE(AppTypography::lineHeight(style), lineHeight);
        QCOMPARE(AppTypography::color(style, HalvoColors::dark()), darkColour);
        // Of the styles listed here, labelSmall alone is spaced out. The tolerance covers the
        // rounding of the stored spacing.
        QVERIFY(qAbs(f.letterSpacing() - (style == TextStyle::labelSmall ? 0.4 : 0.0)) < 0.02);
        // The family is installed here, so the font really resolves to it.
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("Inter"));
    }

    // A part's size or weight between the steps of the scale changes only what it names: the
    // family, the letter spacing and the other of the two stay the style's.
    void aFontChangeKeepsWhatItDoesNotName_data()
    {
        // In the first two columns 0 stands for "not named". The last two hold what must come out,
        // starting from the 11 pixels and weight 600 of labelSmall.
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("shownSize");
        QTest::addColumn<int>("shownWeight");
        QTest::newRow("nothing") << 0 << 0 << 11 << 600;
        QTest::newRow("size only") << 9 << 0 << 9 << 600;
        QTest::newRow("weight only") << 0 << 400 << 11 << 400;
        QTest::newRow("both") << 14 << 700 << 14 << 700;
    }
    void aFontChangeKeepsWhatItDoesNotName()
    {
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(int, shownSize);
        QFETCH(int, shownWeight);
        AppTypography::FontChange change{.pixelSize = pixelSize};
        // The size goes in even as 0, which has to mean "keep". The weight is set only when the
        // row names one, so the other rows test the default of its field.
        if (weight > 0) {
            change.weight = QFont::Weight(weight);
        }
        const QFont f = AppTypography::font(TextStyle::labelSmall, change);
        QCOMPARE(f.family(), AppTypography::font(TextStyle::labelSmall).family());
        QCOMPARE(f.pixelSize(), shownSize);
        QCOMPARE(f.weight(), QFont::Weight(shownWeight));
        // Stays at 0.4 in each row, so it does not grow with the size, even at 14 pixels.
        QVERIFY(qAbs(f.letterSpacing() - 0.4) < 0.02);
    }

    void styleSheetUsesEverySlotName()
    {
        for (const HalvoColors* c : {&HalvoColors::dark(), &HalvoColors::light()}) {
            const QString sheet = AppTheme::styleSheet(*c);
            // A misspelt slot would stay behind as "{name}" and void its rule.
            QVERIFY2(!sheet.contains(QRegularExpression(QStringLiteral("\\{[A-Za-z]+\\}"))), qPrintable(sheet));
            // A sheet without any rules would pass the check above, so one known rule is looked
            // for as well.
            QVERIFY(sheet.contains(QStringLiteral("QPushButton[variant=\"outlined\"]")));
        }
    }

    void chevronImagesAreTheStylesChevron_data()
    {
        QTest::addColumn<bool>("beforeFirstFrame");
        QTest::newRow("written at once") << false;
        // Asked for while the first screen is being built: nothing is written before its
        // frame, everything once it is on screen.
        QTest::newRow("written after the first frame") << true;
    }

    // The stylesheet's arrow images, written afresh, hold the style's own chevron at 1x and 2x.
    void chevronImagesAreTheStylesChevron()
    {
        QFETCH(bool, beforeFirstFrame);
        const QColor colour(0x12, 0x9a, 0xe4);
        for (const Qt::ArrowType direction : {Qt::DownArrow, Qt::UpArrow}) {
            // This first call is there to learn the file names and to have the files written,
            // whichever way the row goes on.
            const QString url = detail::chevronImageUrl(direction, colour);
            QVERIFY2(url.startsWith(QStringLiteral("url(\"")) && url.endsWith(QStringLiteral(".png\")")), qPrintable(url));
            // Cuts off the 5 characters of url(" in front and the 2 of ") at the end: from
            // url("/a.png"), 13 characters long, the 6 of /a.png remain.
            const QString file = url.mid(5, url.size() - 7);
            const QString files[] = {file, file.chopped(4) + QStringLiteral("@2x.png")};
            for (const QString& f : files) {
                // The result is checked, which proves that both files existed. With them gone, the
                // next call has to write them again and cannot reuse them.
                QVERIFY(QFile::remove(f));
            }
            FirstFrameGate& gate = FirstFrameGate::instance();
            if (beforeFirstFrame) {
                // An hour is far longer than the row takes, so release() below is what opens the
                // gate.
                gate.hold(std::chrono::hours(1));
            }
            // The URL has to be the same even while its files are still held back, because the
            // stylesheet is built from it at once.
            QCOMPARE(detail::chevronImageUrl(direction, colour), url);
            if (beforeFirstFrame) {
                QCOMPARE(detail::chevronImageUrl(direction, colour), url); // asked again, written once
                for (const QString& f : files) {
                    QVERIFY2(!QFile::exists(f), qPrintable(f));
                }
                // The files are read right after this without running the event loop, so they have
                // to be written by the time release() returns.
                gate.release();
            }
            for (int scale = 1; scale <= 2; ++scale) {
                // 12 pixels at 1x and 24 at 2x. Drawing the larger one afresh shows that the file
                // is no stretched copy of the smaller one.
                QImage drawn(12 * scale, 12 * scale, QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds undefined pixels, which would spoil the comparison.
                drawn.fill(Qt::transparent);
                {
                    // The painter lives in its own block so that it has finished before the image
                    // is changed and compared.
                    QPainter p(&drawn);
                    HalvoStyle::paintChevron(p, QRectF(drawn.rect()), direction, colour);
                }
                drawn.setColorSpace(QColorSpace::SRgb); // the files say what their pixels are
                // Set after painting, or the painter would scale its coordinates and draw the
                // chevron at twice the size. QCOMPARE also compares the ratio of two images.
                drawn.setDevicePixelRatio(scale); // as an "@2x" name is read
                const QImage read(files[scale - 1]);
                QVERIFY2(!read.isNull(), qPrintable(files[scale - 1]));
                // A PNG may load in another pixel format than the drawn image has, so both are
                // brought to the same one first.
                QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), drawn.convertToFormat(QImage::Format_ARGB32));
            }
        }
    }

    void iconNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("glyph");
        // The endings _rounded and _outlined name a variant and are cut off, while _outline
        // belongs to the glyph. So person_outline_rounded loses just its last part.
        QTest::newRow("rounded") << QStringLiteral("tune_rounded") << QStringLiteral("tune");
        QTest::newRow("rounded, two words") << QStringLiteral("cloud_off_rounded") << QStringLiteral("cloud_off");
        QTest::newRow("outlined") << QStringLiteral("notifications_outlined") << QStringLiteral("notifications");
        QTest::newRow("outline is part of the glyph")
            << QStringLiteral("person_outline_rounded") << QStringLiteral("person_outline");
        QTest::newRow("outline alone") << QStringLiteral("star_outline") << QStringLiteral("star_outline");
        QTest::newRow("base name") << QStringLiteral("search") << QStringLiteral("search");
        // An alias that no cutting of endings could produce.
        QTest::newRow("renamed") << QStringLiteral("hashtag") << QStringLiteral("tag");
    }
    void iconNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, glyph);
        // The icon font has to have loaded, or the names would lead to nothing that can be drawn.
        QVERIFY(Icons::available());
        QCOMPARE(Icons::glyphName(name), glyph);
    }

    // The font shapes a glyph name into one icon: it has ink, and two names differ.
    void iconsDrawGlyphs()
    {
        const QPixmap tune = Icons::pixmap(QStringLiteral("tune_rounded"), Qt::black, 24);
        const QPixmap search = Icons::pixmap(QStringLiteral("search"), Qt::black, 24);
        QCOMPARE(tune.size(), QSize(24, 24));
        // A low bar, just enough to tell a drawn icon from an empty pixmap.
        QVERIFY(inkPixels(tune) > 20);
        QVERIFY(tune.toImage() != search.toImage());
        // The size is logical and the last argument is the pixel ratio: 16 at 2.0 gives 32 real
        // pixels.
        QCOMPARE(Icons::pixmap(QStringLiteral("tune"), Qt::black, 16, 2.0).size(), QSize(32, 32));
    }

    // A theme change steps through the palettes' lerp; the first palette, and every change
    // while animations are off, lands at once; a change mid-way starts from where it is.
    void themeChangeGoesThroughLerp()
    {
        const HalvoColors& dark = HalvoColors::dark();
        const HalvoColors& light = HalvoColors::light();
        QList<HalvoColors> applied;
        // Keeps a copy of each palette handed out, so both the steps and their number can be
        // checked.
        ThemeTransition t([&](const HalvoColors& c) { applied << c; });
        // The checks below rest on this: with 200 in total, time 100 is exactly half way.
        QCOMPARE(t.timeLine()->duration(), 200);
        // Animation is asked for, but there is no earlier palette to start from, so this one lands
        // at once.
        t.moveTo(dark, true);
        QCOMPARE(applied, QList<HalvoColors>{dark});
        t.moveTo(light, true);
        QVERIFY(t.isRunning());
        // Starting the animation does not yet apply anything, so the list still holds just the
        // first palette.
        QCOMPARE(applied.size(), 1);
        // The time is moved by hand. As the event loop does not run here, the real timer cannot
        // step in between.
        t.timeLine()->setCurrentTime(100);
        QVERIFY(applied.last() == dark.lerp(&light, 0.5));
        t.timeLine()->setCurrentTime(200);
        QVERIFY(applied.last() == light);
        QVERIFY(!t.isRunning());

        t.moveTo(dark, true);
        t.timeLine()->setCurrentTime(100);
        // A copy, because the list may move its elements as it grows.
        const HalvoColors midway = applied.last();
        t.moveTo(light, true);
        t.timeLine()->setCurrentTime(100);
        // Measured from the half-way palette, not from dark, so the colours do not jump when the
        // direction turns. By now they are about three quarters light.
        QVERIFY(applied.last() == midway.lerp(&light, 0.5));

        // Without animation the target is applied inside the call, and a change still running ends
        // with it.
        t.moveTo(dark, false);
        QVERIFY(applied.last() == dark);
        QVERIFY(!t.isRunning());
        const qsizetype before = applied.size();
        // Even with animation asked for, moving to the palette already shown must neither start a
        // run nor apply it again.
        t.moveTo(dark, true); // already there: nothing to do
        QCOMPARE(applied.size(), before);
    }

    // The desktop's settings are read again when the platform says they may have changed.
    void systemAppearanceRereadsOnPlatformNotices_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<bool>("reread");
        QTest::newRow("theme change") << int(QEvent::ThemeChange) << true;
        QTest::newRow("application palette change") << int(QEvent::ApplicationPaletteChange) << true;
        // Widgets get this event whenever their own palette changes, for instance when a theme is
        // attached. Rereading the desktop on it would be wasted work.
        QTest::newRow("a widget's palette change") << int(QEvent::PaletteChange) << false;
    }
    void systemAppearanceRereadsOnPlatformNotices()
    {
        QFETCH(int, event);
        QFETCH(bool, reread);
        SystemAppearance desktop{true, false};
        int reads = 0;
        state::Container c;
        // Has to be in place before the first read. The reader refers to desktop and reads by
        // reference, so the test can change the answer later and count the calls.
        c.overrideProvider(systemAppearanceProvider.ref(), [&] {
            return std::make_unique<SystemAppearanceNotifier>([&] {
                ++reads;
                return desktop;
            });
        });
        auto& appearance = c.read(systemAppearanceProvider.ref());
        QCOMPARE(appearance.value(), desktop);
        // Created after the first value is there, so it counts only changes that come later.
        QSignalSpy changed(&appearance, &state::Holder::changed);
        desktop = {false, true};
        // The notifier knows nothing of this widget, so a notice must be noticed wherever in the
        // application it is delivered.
        QWidget somewhere;
        QEvent notice(static_cast<QEvent::Type>(event));
        QCoreApplication::sendEvent(&somewhere, &notice);
        QCoreApplication::sendEvent(&somewhere, &notice); // a burst reads once
        // Gives work queued by the notices the chance to run before anything is counted.
        QCoreApplication::processEvents();
        // One read came from creating the notifier. The two notices add a single one, so 2 is
        // expected and not 3.
        QCOMPARE(reads, reread ? 2 : 1);
        const SystemAppearance before{true, false};
        QCOMPARE(appearance.value(), reread ? desktop : before);
        // Listeners hear of the new value once. In the row without a reread they hear nothing,
        // although desktop has changed underneath.
        QCOMPARE(changed.count(), reread ? 1 : 0);
    }

    // Last: it themes the whole application. The system mode keeps following the platform's
    // palette, not the one the theme installs over it.
    void systemModeIgnoresTheInstalledPalette()
    {
        // Stands in for a dark desktop: a nearly black window with light text, installed before
        // the theme lays its own palette on top.
        QPalette platformDark;
        platformDark.setColor(QPalette::Window, QColor(30, 30, 30));
        platformDark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        QApplication::setPalette(platformDark);
        QVERIFY(systemPrefersDark());
        AppTheme::applyToApplication(HalvoColors::light());
        // The application palette is light by now, so the answer has to come from the platform
        // palette kept aside. Otherwise system mode would follow its own theme.
        QVERIFY(systemPrefersDark());
        QVERIFY(isDarkMode(ThemeMode::system));
        QWidget loose;
        // No palette is attached to this widget or above it, yet it gets light and not the dark
        // fallback. That is why this test has to run after paletteContext.
        QVERIFY(HalvoColorsContext::colors(&loose) == HalvoColors::light());
        QCOMPARE(QApplication::palette().color(QPalette::Window), HalvoColors::light().background);

        // After the platform announces a theme change its palette is fetched anew, from under
        // ours, which stays installed.
        AppTheme::refreshPlatformPalette();
        QCOMPARE(QApplication::palette().color(QPalette::Window), HalvoColors::light().background);
        QVERIFY(AppTheme::platformPalette().color(QPalette::Window) != HalvoColors::light().background);
        // The dark palette set by hand is no longer the platform's, which shows that it was really
        // fetched again and not taken from the copy kept before.
        QVERIFY(AppTheme::platformPalette().color(QPalette::Window) != QColor(30, 30, 30));
    }
};

// Widgets, pixmaps and palettes need a full QApplication, which this macro creates before the
// tests run.
QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
