// The composer's field at its real size (this test also runs at a scale of 2): every line it
// shows is whole, descenders included, from the placeholder to three lines; a fourth scrolls.
#include <QScrollBar>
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
};

QTEST_MAIN(ComposerFieldTest)
#include "tst_composer_field.moc"
