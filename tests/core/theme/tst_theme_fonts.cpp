// A process of its own, so that no font has been added before it.

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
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
};

QTEST_MAIN(ThemeFontsTest)
#include "tst_theme_fonts.moc"
