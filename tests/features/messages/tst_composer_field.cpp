// The composer's field at its real size (this test also runs at a scale of 2): every line it
// shows is whole, descenders included, from the placeholder to three lines; a fourth scrolls.
#include <algorithm>

#include <QApplication>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QTextBlock>

#include "features/messages/presentation/composer_field.h"
#include "features/messages/presentation/message_input.h"
#include "messages_fixture.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;

class ComposerFieldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesAreShownWhole_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("placeholder") << 0;
        QTest::newRow("one line") << 1;
        QTest::newRow("two lines") << 2;
        QTest::newRow("three lines") << 3;
        QTest::newRow("four lines scroll") << 4;
    }
    void linesAreShownWhole()
    {
        QFETCH(int, lines);
        MessagesFixture f;
        test::ThemedWindow window{HalvoColors::dark(), QSize(640, 300)};
        auto* input = window.add(new MessageInput(f.c, f.channelId, [] {}));
        input->setFixedWidth(600);
        QVERIFY(window.show());
        ostrim::detail::ComposerField* field = input->field();
        field->setFocus();
        for (int i = 0; i < lines; ++i) {
            if (i > 0) {
                QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
            }
            QTest::keyClicks(field, QStringLiteral("gjpqy Agy"));
        }
        const int shown = std::clamp(lines, 1, ostrim::detail::ComposerField::kMaxLines);
        // Until the field has grown to its lines, in its place, with its scroll range set.
        QTRY_VERIFY(field->visibleRegion().boundingRect() == field->rect()
                    && (field->verticalScrollBar()->maximum() > 0) == (lines > shown));
        QCOMPARE(field->visibleRegion().boundingRect(), field->rect());
        QTextCursor line(field->document());
        const int viewport = field->viewport()->height();
        int top = -1;
        int bottom = -1;
        // Shift+Return breaks the line inside one paragraph: the lines are walked from the top.
        for (int i = 0; i < std::max(lines, 1); ++i) {
            if (i > 0) {
                QVERIFY(line.movePosition(QTextCursor::Down));
            }
            const QRect r = field->cursorRect(line);
            if (lines <= shown || i >= lines - shown) {
                QVERIFY2(r.top() >= 0 && r.bottom() < viewport,
                         qPrintable(QStringLiteral("line %1: %2..%3 of %4").arg(i).arg(r.top()).arg(r.bottom()).arg(viewport)));
                top = top < 0 ? r.top() : top;
                bottom = r.bottom();
            }
        }
        // As high as the lines shown and no more (a line's worth of room would be empty space).
        const int lineHeight = field->cursorRect(line).height();
        const int margins = int(2 * field->document()->documentMargin());
        QVERIFY2(viewport - (bottom - top + 1) - margins < lineHeight / 2,
                 qPrintable(QStringLiteral("%1 px for %2 lines of %3 (%4..%5)").arg(viewport).arg(shown).arg(lineHeight).arg(top).arg(bottom)));
        QCOMPARE(field->verticalScrollBar()->maximum() > 0, lines > shown);
        test::grabInBothThemes(window.window.get(),
                               QStringLiteral("composer-%1-lines-x%2").arg(lines).arg(field->devicePixelRatio()));
    }

    void thePlaceholderIsNeverCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wide") << 600 << "Send a message... (/ for commands)";
        QTest::newRow("narrow") << 260 << "Send a message...";
        QTest::newRow("very narrow") << 150 << "";
    }
    // The placeholder is one line the field's width shows whole: in full where it fits, else
    // without its hint, else cut with an ellipsis; never a second line clipped away.
    void thePlaceholderIsNeverCut()
    {
        QFETCH(int, width);
        QFETCH(QString, shown);
        MessagesFixture f;
        test::ThemedWindow window{HalvoColors::dark(), QSize(640, 300)};
        auto* input = window.add(new MessageInput(f.c, f.channelId, [] {}));
        input->setFixedWidth(width);
        QVERIFY(window.show());
        ostrim::detail::ComposerField* field = input->field();
        QTRY_COMPARE(field->visibleRegion().boundingRect(), field->rect());
        const QString placeholder = field->placeholderText();
        QVERIFY(!placeholder.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(placeholder, shown);
        } else {
            QVERIFY2(placeholder.endsWith(QChar(0x2026)), qPrintable(placeholder));
        }
        const qreal room = field->viewport()->width() - field->document()->documentMargin();
        QVERIFY2(QFontMetricsF(field->font()).horizontalAdvance(placeholder) <= room,
                 qPrintable(QStringLiteral("%1 in %2 px").arg(placeholder).arg(room)));
        test::grabInBothThemes(window.window.get(),
                               QStringLiteral("composer-placeholder-%1-x%2").arg(width).arg(field->devicePixelRatio()));
    }

    void noSliverOfAnotherLineShows_data()
    {
        QTest::addColumn<QString>("scroll");
        QTest::newRow("typing on the last line") << "none";
        QTest::newRow("back at the first line") << "home";
        QTest::newRow("a wheel notch up") << "wheel";
        QTest::newRow("a line up from the end") << "up";
    }
    // Past three lines the field scrolls: what it shows is whole lines and the room around them,
    // never the top or the bottom strip of a line scrolled out.
    void noSliverOfAnotherLineShows()
    {
        QFETCH(QString, scroll);
        MessagesFixture f;
        test::ThemedWindow window{HalvoColors::dark(), QSize(640, 300)};
        auto* input = window.add(new MessageInput(f.c, f.channelId, [] {}));
        input->setFixedWidth(600);
        QVERIFY(window.show());
        ostrim::detail::ComposerField* field = input->field();
        field->setFocus();
        for (int i = 0; i < 6; ++i) {
            if (i > 0) {
                QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
            }
            QTest::keyClicks(field, QStringLiteral("Agy line %1 gjpq").arg(i));
        }
        QTRY_VERIFY(field->verticalScrollBar()->maximum() > 0 && field->visibleRegion().boundingRect() == field->rect());
        QScrollBar* bar = field->verticalScrollBar();
        if (scroll == QLatin1String("home")) {
            QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
            QTRY_COMPARE(bar->value(), 0);
        } else if (scroll == QLatin1String("wheel")) {
            const int before = bar->value();
            const QPoint at = field->viewport()->rect().center();
            QWheelEvent wheel(at, field->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(field->viewport(), &wheel);
            QTRY_VERIFY(bar->value() < before);
        } else if (scroll == QLatin1String("up")) {
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(field, Qt::Key_Up);
            }
            QTRY_VERIFY(bar->value() < bar->maximum());
        }
        QCoreApplication::processEvents();

        // Where each line of the text sits in the viewport, and which of them are whole in it.
        QWidget* viewport = field->viewport();
        const int height = viewport->height();
        QList<std::pair<qreal, qreal>> whole;
        QTextCursor line(field->document());
        do {
            const QRect r = field->cursorRect(line);
            if (r.top() >= 0 && r.bottom() < height) {
                whole.append({qreal(r.top()), qreal(r.bottom() + 1)});
            }
        } while (line.movePosition(QTextCursor::Down));
        QCOMPARE(whole.size(), int(ostrim::detail::ComposerField::kMaxLines));

        const QImage shot = window.window->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QPoint origin = viewport->mapTo(window.window.get(), QPoint(0, 0));
        const int width = viewport->width();
        for (int y = 0; y < int(height * ratio); ++y) {
            const qreal logical = y / ratio;
            const bool inWhole = std::any_of(whole.cbegin(), whole.cend(), [&](const auto& l) {
                return logical >= l.first - 1 && logical <= l.second + 1;
            });
            if (inWhole) {
                continue;
            }
            // Outside every whole line the row is all the field's background: the same colour
            // as far right, where no text reaches.
            const int py = int(origin.y() * ratio) + y;
            const QColor empty = shot.pixelColor(int((origin.x() + width - 4) * ratio), py);
            for (int x = int(origin.x() * ratio); x < int((origin.x() + width / 2) * ratio); ++x) {
                const QColor c = shot.pixelColor(x, py);
                QVERIFY2(std::abs(c.lightness() - empty.lightness()) < 24,
                         qPrintable(QStringLiteral("ink at %1,%2 (logical row %3 of %4)").arg(x).arg(y).arg(logical).arg(height)));
            }
        }
        test::grabInBothThemes(window.window.get(),
                               QStringLiteral("composer-scrolled-%1-x%2").arg(scroll).arg(field->devicePixelRatio()));
    }
};

QTEST_MAIN(ComposerFieldTest)
#include "tst_composer_field.moc"
