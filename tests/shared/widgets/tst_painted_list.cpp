#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "shared/widgets/painted_list.h"

using namespace ostrim;

namespace {

enum class Layout { uniform, varied, grid };

// Rows named by their index; it keeps which rows each paint drew and how often a height was
// asked for.
class Rows : public PaintedList {
public:
    Rows(Layout layout, int count)
    {
        if (layout == Layout::uniform) {
            setUniformRowHeight(20);
        } else if (layout == Layout::grid) {
            setColumns(8, 30);
        }
        setRows(count, 0);
    }

    QString rowText(int index, QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("row %1").arg(index) : QString();
    }

    QList<int> painted;
    int heightsAsked = 0;
    QList<int> chosen;

protected:
    int rowHeight(int index) const override
    {
        ++const_cast<Rows*>(this)->heightsAsked;
        return 15 + index % 3 * 10;
    }
    void paintRow(QPainter& p, int index, const QRect& rect) override
    {
        painted << index;
        p.drawText(rect, rowText(index, QAccessible::Name));
    }
    void rowChosen(int index) override { chosen << index; }
};

void addLayouts()
{
    QTest::addColumn<Layout>("layout");
    QTest::newRow("rows of one height") << Layout::uniform;
    QTest::newRow("rows of different heights") << Layout::varied;
    QTest::newRow("a grid of cells") << Layout::grid;
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestPaintedList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aScrollStepCostsWhatIsInView_data() { addLayouts(); }
    // In a list of 200,000 rows a scroll step asks no row for its height and paints only the
    // rows in view, and a point of the view finds the row painted under it, at the top, in
    // the middle and at the very end of the list.
    void aScrollStepCostsWhatIsInView()
    {
        QFETCH(Layout, layout);
        Rows list(layout, 200000);
        list.resize(240, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QScrollBar* bar = list.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const int perLine = layout == Layout::grid ? 8 : 1;
        const int smallest = layout == Layout::grid ? 30 : 15;
        for (int value : {0, bar->maximum() / 2, bar->maximum()}) {
            list.heightsAsked = 0;
            bar->setValue(value);
            list.painted.clear();
            list.viewport()->repaint();
            QCOMPARE(list.heightsAsked, 0);
            QVERIFY(!list.painted.isEmpty());
            QVERIFY2(list.painted.size() <= (300 / smallest + 2) * perLine,
                     qPrintable(QString::number(list.painted.size())));
            for (int i : std::as_const(list.painted)) {
                QVERIFY(list.rowRect(i).intersects(list.viewport()->rect()));
            }
            const QSet<int> shown(list.painted.cbegin(), list.painted.cend());
            for (QPoint p : {QPoint(1, 0), QPoint(120, 150), QPoint(1, 299)}) {
                const int at = list.rowAt(p);
                QVERIFY2(at >= 0 && list.rowRect(at).contains(p) && shown.contains(at),
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(at).arg(p.x()).arg(p.y())));
            }
        }
        QVERIFY(list.painted.contains(199999));
    }

    void theKeysKeepTheirRowWholeInView_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("rows");
        const QList<int> downs{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down};
        // A row that ends one pixel below the view is not in view.
        QTest::newRow("down past a view one pixel short") << Layout::uniform << 99 << downs << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("down through rows of different heights")
            << Layout::varied << 100 << downs << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("the ends and a page")
            << Layout::uniform << 100 << QList<int>{Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Up}
            << QList<int>{999, 0, 5, 4};
        QTest::newRow("a grid: sideways, a line down, the ends")
            << Layout::grid << 100 << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left,
                                                 Qt::Key_End,   Qt::Key_Down, Qt::Key_Up,   Qt::Key_Home, Qt::Key_Left}
            << QList<int>{1, 9, 17, 25, 24, 999, 999, 991, 0, 0};
    }
    // The arrow, page and end keys move the keyboard's row, the view follows so that the row
    // is seen whole, and a reader is on the row; Return chooses it.
    void theKeysKeepTheirRowWholeInView()
    {
        QFETCH(Layout, layout);
        QFETCH(int, height);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, rows);
        Rows list(layout, 1000);
        list.resize(300, height);
        list.show();
        list.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&list));
        list.clearFocus();
        list.setFocus(Qt::TabFocusReason);
        QVERIFY(list.showsFocusRing());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&list);
        QCOMPARE(reader->role(), QAccessible::List);
        QCOMPARE(reader->childCount(), 1000);
        for (int n = 0; n < keys.size(); ++n) {
            QTest::keyClick(&list, Qt::Key(keys.at(n)));
            QCOMPARE(list.currentRow(), rows.at(n));
            const QRect row = list.rowRect(list.currentRow());
            QVERIFY2(list.viewport()->rect().contains(row),
                     qPrintable(QStringLiteral("row %1 at %2..%3").arg(rows.at(n)).arg(row.top()).arg(row.bottom())));
            QCOMPARE(reader->focusChild()->text(QAccessible::Name), QStringLiteral("row %1").arg(rows.at(n)));
        }
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.chosen, QList<int>{rows.last()});
    }
};

QTEST_MAIN(TestPaintedList)
#include "tst_painted_list.moc"
