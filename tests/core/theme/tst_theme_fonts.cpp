// A process of its own, so that no font has been added before it.

#include <QApplication>
#include <QFontDatabase>
#include <QFile>
#include <QFontMetrics>
#include <QRawFont>
#include <QTest>

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"

using namespace ostrim;

class ThemeFontsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Adding a font to the font database drops every font loaded until then, so the first
    // screen's would be loaded twice: the theme adds the icon font before any text is laid
    // out, and drawing an icon afterwards adds nothing more.
    void theThemeAddsTheIconFontBeforeAnyText()
    {
        QVERIFY(QFontDatabase::applicationFontFamilies(0).isEmpty());
        AppTheme::applyToApplication(HalvoColors::dark());
        QCOMPARE(QFontDatabase::applicationFontFamilies(0), QStringList{QStringLiteral("Material Icons")});
        QVERIFY(QFontMetrics(AppTypography::font(TextStyle::bodyMedium)).horizontalAdvance(QStringLiteral("Sign in")) > 0);
        QVERIFY(!Icons::pixmap(QStringLiteral("mail"), Qt::white, 16).isNull());
        QVERIFY(QFontDatabase::applicationFontFamilies(1).isEmpty());
    }

    // The system may hold the same family in other files (Debian installs the icon font as
    // WOFF and WOFF2 too): the icons are still drawn from the file the theme added, not from
    // a compressed copy unpacked afresh at every start. An unpacked WOFF2 copy tells itself
    // by its header table, which the unpacking marks as transformed.
    void iconsAreDrawnFromTheAddedFontFile()
    {
        const QString file =
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        if (!QFile::exists(file)) {
            QSKIP("the icon font is not installed here");
        }
        const QByteArray added = QRawFont(file, 24).fontTable("head");
        QVERIFY(!added.isEmpty());
        QCOMPARE(QRawFont::fromFont(Icons::font(24)).fontTable("head"), added);
    }
};

QTEST_MAIN(ThemeFontsTest)
#include "tst_theme_fonts.moc"
