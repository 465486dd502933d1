#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <utility>

#include "shared/widgets/hover_index.h"

using namespace ostrim;
using detail::HoverIndex;

namespace {

// Three painted rows 20 px high with 10 px between them; it keeps what each paint covered.
class Rows : public QWidget {
public:
    static QRect rowRect(int i) { return QRect(0, i * 30, 100, 20); }
    static int rowAt(QPoint pos)
    {
        for (int i = 0; i < 3; ++i) {
            if (rowRect(i).contains(pos)) {
                return i;
            }
        }
        return -1;
    }

    Rows() : hover(new HoverIndex(this, &Rows::rowAt, &Rows::rowRect))
    {
        resize(100, 100);
        hover->setOnChanged([this](int i) { changes << i; });
    }

    HoverIndex* hover;
    QRegion painted;
    QList<int> changes;

    // What was repainted since the last call, once the pending paints have run: an update
    // is a request posted to the window, delivered here rather than waited for.
    QRegion takePainted()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        return std::exchange(painted, QRegion());
    }
    void moveTo(QPoint pos)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), mapToGlobal(QPointF(pos)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(this, &move);
    }
    void leave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(this, &leave);
    }

protected:
    void paintEvent(QPaintEvent* event) override { painted += event->region(); }
};

} // namespace

class HoverIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The item under the pointer, and only the items it leaves and enters repaint.
    void followsThePointer()
    {
        Rows rows;
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        rows.takePainted();
        QVERIFY(rows.hasMouseTracking());

        rows.moveTo(QPoint(50, 5));
        QCOMPARE(rows.hover->index(), 0);
        QCOMPARE(rows.takePainted(), QRegion(Rows::rowRect(0)));

        rows.moveTo(QPoint(70, 15));
        QCOMPARE(rows.hover->index(), 0);
        QVERIFY(rows.takePainted().isEmpty());

        rows.moveTo(QPoint(50, 35));
        QCOMPARE(rows.hover->index(), 1);
        QCOMPARE(rows.takePainted(), QRegion(Rows::rowRect(0)) + Rows::rowRect(1));

        // Between the rows: none.
        rows.moveTo(QPoint(50, 25));
        QCOMPARE(rows.hover->index(), -1);
        QCOMPARE(rows.takePainted(), QRegion(Rows::rowRect(1)));

        rows.moveTo(QPoint(50, 65));
        rows.takePainted();
        rows.leave();
        QCOMPARE(rows.hover->index(), -1);
        QCOMPARE(rows.takePainted(), QRegion(Rows::rowRect(2)));
        QCOMPARE(rows.changes, (QList<int>{0, 1, -1, 2, -1}));
    }

    // Items replaced under the pointer: the old index is dropped without painting, and the
    // next move takes the item there afresh.
    void resetForgetsTheItem()
    {
        Rows rows;
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        rows.moveTo(QPoint(50, 35));
        rows.takePainted();
        rows.hover->reset();
        QCOMPARE(rows.hover->index(), -1);
        QVERIFY(rows.takePainted().isEmpty());
        rows.moveTo(QPoint(50, 35));
        QCOMPARE(rows.hover->index(), 1);
        QCOMPARE(rows.takePainted(), QRegion(Rows::rowRect(1)));
    }
};

QTEST_MAIN(HoverIndexTest)
#include "tst_hover_index.moc"
