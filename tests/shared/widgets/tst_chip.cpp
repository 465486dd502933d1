/*
 * Checks that a chip resizes to fit when its text changes, with or without a glyph or dot before
 * the text. The chip is shown with the first text, given the second, and measured after the
 * layouts have settled each time against the width its parts need.
 */
#include <QFontMetricsF>
#include <QTest>

#include "shared/widgets/chip.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::detail;
using ostrim::test::ThemedWindow;

// The kit's chip, as the views that change a chip's text use it (the banner's chip says
// "Uploading…" while a picture goes up, then its hint again).
class ChipTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aChipTakesTheRoomOfItsNewText_data();
    void aChipTakesTheRoomOfItsNewText();
};

void ChipTest::aChipTakesTheRoomOfItsNewText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("glyph");
    QTest::addColumn<bool>("dot");
    QTest::newRow("longer") << "Uploading…"
                            << "Change banner (GIF works)" << false << false;
    QTest::newRow("shorter") << "Change banner (GIF works)"
                             << "Uploading…" << false << false;
    QTest::newRow("longer, after a glyph") << "Muted"
                                           << "Locally Muted" << true << false;
    QTest::newRow("longer, after a dot") << "Mod"
                                         << "Moderator of everything" << false << true;
}

void ChipTest::aChipTakesTheRoomOfItsNewText()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, glyph);
    QFETCH(bool, dot);
    ChipLook look = ChipLook::tinted(Tint::of(&HalvoColors::accent), 0.14, QFont());
    look.font.setPixelSize(12);
    if (glyph) {
        look.glyph = QStringLiteral("mic_off");
    }
    if (dot) {
        look.dot = Tint::of(&HalvoColors::success);
    }
    ThemedWindow w;
    auto* chip = w.add(new Chip(before, look));
    QVERIFY(w.show());
    test::settleLayouts();
    // The data rows set at most one of glyph and dot, so the room before the text is that mark's
    // size plus its gap, or 0.
    const int lead = glyph ? look.glyphSize + look.glyphGap : dot ? look.dotSize + look.dotGap : 0;
    const auto fits = [&](const QString& text) {
        // The padding counts twice, once for each side of the chip.
        return chip->width() >= lead + QFontMetricsF(look.font).horizontalAdvance(text) + 2 * look.padX;
    };
    QVERIFY(fits(before));

    chip->setText(after);
    test::settleLayouts();
    // Fitting alone would also pass for a chip that kept its old, wider size, so the row with the
    // shorter text depends on this exact comparison.
    QCOMPARE(chip->width(), chip->sizeHint().width());
    QVERIFY(fits(after));
    QCOMPARE(chip->accessibleName(), after);
}

QTEST_MAIN(ChipTest)
#include "tst_chip.moc"
