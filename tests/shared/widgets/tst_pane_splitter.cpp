#include <QAccessible>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "shared/widgets/pane_splitter.h"
#include "shared/widgets/splitter_handle.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::test;

namespace {

// Two panes with a splitter between them, wired the way the shell wires it: the owner
// keeps the width and passes it back after every report.
struct SplitRow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* left = new QWidget;
    QWidget* right = new QWidget;
    QPushButton* edgeButton = new QPushButton(QStringLiteral("Edge"), left);
    PaneSplitter* splitter;
    double width;
    QList<double> changes;
    int ends = 0;
    int resets = 0;

    SplitRow(double start, double min, double max, bool growsRight, const HalvoColors& colors = HalvoColors::dark())
        : width(start)
    {
        AppTheme::attach(window.get(), colors);
        auto* row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(left, 1);
        splitter = new PaneSplitter(
            start, min, max,
            [this](double w) {
                changes << w;
                width = w;
                splitter->setValue(w);
            },
            [this] { ++ends; }, growsRight, [this] { ++resets; });
        row->addWidget(splitter);
        row->addWidget(right, 1);
        window->resize(400, 200);
    }

    bool show()
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) {
            return false;
        }
        // A button flush with the pane's right edge, under the hit area's left part.
        edgeButton->setGeometry(left->width() - 40, 20, 40, 24);
        edgeButton->show();
        return true;
    }

    QWindow* handle() const { return window->windowHandle(); }
    // A point on the splitter's own pixel, or `dx` from it, at height y.
    QPoint at(int dx = 0, int y = 100) const { return splitter->geometry().topLeft() + QPoint(dx, y); }

    void drag(QPoint from, const QList<int>& steps)
    {
        QTest::mousePress(handle(), Qt::LeftButton, {}, from);
        QPoint p = from;
        for (int dx : steps) {
            p += QPoint(dx, 0);
            QTest::mouseMove(handle(), p);
        }
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, p);
    }
};

} // namespace

class PaneSplitterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dragReportsClampedWidths_data();
    void dragReportsClampedWidths();
    void overshootIsNotRemembered();
    void endOnceAfterDragNothingForHover();
    void cancelledDragReportsNoEnd_data();
    void cancelledDragReportsNoEnd();
    void doubleClickResetsWithoutDragging();
    void hitAreaIsWiderThanTheLine();
    void neighbourControlsKeepTheirClicks();
    void paneEdgesKeepClicksAndHover();
    void lineHighlightsOnHover();
    void lineIsCrisp_data();
    void lineIsCrisp();
    void keysMoveAndResetTheLine_data();
    void keysMoveAndResetTheLine();
};

void PaneSplitterTest::dragReportsClampedWidths_data()
{
    QTest::addColumn<bool>("growsRight");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("dx");
    QTest::addColumn<double>("last");
    // The channel pane (180..420, grows right) and the members pane (180..360, grows left).
    QTest::newRow("channel pane 50 right") << true << 420.0 << 50 << 290.0;
    QTest::newRow("channel pane far right") << true << 420.0 << 600 << 420.0;
    QTest::newRow("channel pane far left") << true << 420.0 << -600 << 180.0;
    QTest::newRow("members pane 50 left") << false << 360.0 << -50 << 290.0;
    QTest::newRow("members pane 50 right") << false << 360.0 << 50 << 190.0;
}

void PaneSplitterTest::dragReportsClampedWidths()
{
    QFETCH(bool, growsRight);
    QFETCH(double, max);
    QFETCH(int, dx);
    QFETCH(double, last);
    SplitRow row(240, 180, max, growsRight);
    row.window->resize(1600, 200);
    QVERIFY(row.show());
    // In steps of 10 px, the way a pointer moves.
    QList<int> steps;
    for (int done = 0; done != dx; done += (dx > 0 ? 10 : -10)) {
        steps << (dx > 0 ? 10 : -10);
    }
    row.drag(row.at(), steps);
    QVERIFY(!row.changes.isEmpty());
    QCOMPARE(row.changes.last(), last);
    QCOMPARE(row.ends, 1);
}

void PaneSplitterTest::overshootIsNotRemembered()
{
    SplitRow row(400, 180, 420, true);
    row.window->resize(1200, 200);
    QVERIFY(row.show());
    row.drag(row.at(), {10, 10, 100, -10});
    QCOMPARE(row.changes, QList<double>({410, 420, 420, 410}));
}

void PaneSplitterTest::endOnceAfterDragNothingForHover()
{
    SplitRow row(240, 180, 420, true);
    QVERIFY(row.show());
    QTest::mouseMove(row.handle(), row.at(-2, 50));
    QTest::mouseMove(row.handle(), row.at(2, 60));
    QTRY_VERIFY(row.splitter->isHovering());
    QVERIFY(row.changes.isEmpty());
    QCOMPARE(row.ends, 0);
    // A click without travel is no drag either.
    QTest::mouseClick(row.handle(), Qt::LeftButton, {}, row.at(0, 60));
    QVERIFY(row.changes.isEmpty());
    QCOMPARE(row.ends, 0);
    row.drag(row.at(), {5, 5});
    QCOMPARE(row.ends, 1);
    QVERIFY(!row.splitter->isDragging());
}

void PaneSplitterTest::cancelledDragReportsNoEnd_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("hit area hidden") << "hide";
    QTest::newRow("release lost") << "lost";
}

void PaneSplitterTest::cancelledDragReportsNoEnd()
{
    QFETCH(QString, how);
    SplitRow row(240, 180, 420, true);
    QVERIFY(row.show());
    QTest::mousePress(row.handle(), Qt::LeftButton, {}, row.at());
    QTest::mouseMove(row.handle(), row.at(20));
    QVERIFY(row.splitter->isDragging());
    QCOMPARE(row.changes, QList<double>({260}));
    if (how == "escape") {
        QTest::keyClick(row.splitter->hitArea(), Qt::Key_Escape);
    } else if (how == "hide") {
        row.splitter->hide();
        QVERIFY(!row.splitter->hitArea()->isVisible());
    } else {
        // A move with no button held: the release went to someone else.
        QMouseEvent move(QEvent::MouseMove, QPointF(4, 50), QPointF(), QCursor::pos(), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(row.splitter->hitArea(), &move);
    }
    QVERIFY(!row.splitter->isDragging());
    if (how != "hide") {
        QTest::mouseMove(row.handle(), row.at(40));
        QTest::mouseRelease(row.handle(), Qt::LeftButton, {}, row.at(40));
    }
    QCOMPARE(row.ends, 0);
    QCOMPARE(row.changes, QList<double>({260}));
}

void PaneSplitterTest::doubleClickResetsWithoutDragging()
{
    SplitRow row(300, 180, 420, true);
    QVERIFY(row.show());
    QTest::mouseDClick(row.handle(), Qt::LeftButton, {}, row.at(1));
    QCOMPARE(row.resets, 1);
    QVERIFY(row.changes.isEmpty());
    QCOMPARE(row.ends, 0);
    QVERIFY(!row.splitter->isDragging());
}

void PaneSplitterTest::keysMoveAndResetTheLine_data()
{
    QTest::addColumn<bool>("growsRight");
    QTest::newRow("channel pane") << true;
    QTest::newRow("members pane") << false;
}

// Tab reaches the line (a slider over the pane's width); Left and Right move it a step as
// the arrow points, each step reported and ended; Home and End ask for the bounds; Return
// and Space reset it as a double click does.
void PaneSplitterTest::keysMoveAndResetTheLine()
{
    QFETCH(bool, growsRight);
    SplitRow row(240, 180, 420, growsRight);
    row.splitter->setAccessibleName(QStringLiteral("Channel list width"));
    QVERIFY(row.show());
    QWidget* line = row.splitter->hitArea();
    row.edgeButton->setFocus(Qt::TabFocusReason);
    QVERIFY(tabTo(line));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(line);
    QCOMPARE(a->role(), QAccessible::Slider);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Channel list width"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("240 px"));
    QTest::keyClick(line, Qt::Key_Right);
    QTest::keyClick(line, Qt::Key_Left);
    QTest::keyClick(line, Qt::Key_Left);
    const double step = growsRight ? 16 : -16;
    QCOMPARE(row.changes, (QList<double>{240 + step, 240, 240 - step}));
    QCOMPARE(row.ends, 3);
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClick(line, Qt::Key_Home);
    QCOMPARE(row.changes.mid(3), (QList<double>{420, 180}));
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Space);
    QCOMPARE(row.resets, 2);
    QCOMPARE(a->valueInterface()->maximumValue().toDouble(), 420.0);
}

void PaneSplitterTest::hitAreaIsWiderThanTheLine()
{
    SplitRow row(240, 180, 420, true);
    QVERIFY(row.show());
    QCOMPARE(row.splitter->width(), 1);
    QWidget* area = row.splitter->hitArea();
    QCOMPARE(area->width(), detail::SplitterHandle::kWidth);
    QCOMPARE(area->height(), row.splitter->height());
    QCOMPARE(area->cursor().shape(), Qt::SplitHCursor);
    // A drag that starts 3 px inside the left pane, over empty pane space, is a splitter drag.
    row.drag(row.at(-3), {10});
    QCOMPARE(row.changes, QList<double>({250}));
    // 3 px into the right pane as well.
    row.drag(row.at(4), {-10});
    QCOMPARE(row.changes.last(), 240.0);
}

void PaneSplitterTest::neighbourControlsKeepTheirClicks()
{
    SplitRow row(240, 180, 420, true);
    QVERIFY(row.show());
    QSignalSpy clicked(row.edgeButton, &QPushButton::clicked);
    // The button's last pixels lie under the hit area.
    const QPoint onButton = row.edgeButton->mapTo(row.window.get(), QPoint(row.edgeButton->width() - 2, 12));
    QVERIFY(row.splitter->hitArea()->geometry().contains(onButton));
    QTest::mouseClick(row.handle(), Qt::LeftButton, {}, onButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(row.changes.isEmpty());
    QCOMPARE(row.resets, 0);
    // A drag from there is the button's too: no width change.
    row.drag(onButton, {10, 10});
    QVERIFY(row.changes.isEmpty());
    QCOMPARE(row.ends, 0);
    // Hovering the button shows its own cursor and does not light the line.
    QTest::mouseMove(row.handle(), onButton);
    QTRY_COMPARE(row.splitter->hitArea()->cursor().shape(), row.edgeButton->cursor().shape());
    QVERIFY(!row.splitter->isHovering());
}

void PaneSplitterTest::paneEdgesKeepClicksAndHover()
{
    SplitRow row(240, 180, 420, true);
    QVERIFY(row.show());
    // A list that fills its pane to the edge, so its rows reach under the hit area.
    auto* list = new QListWidget(row.left);
    list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")});
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setGeometry(0, 60, row.left->width(), 120);
    list->show();
    QSignalSpy entered(list, &QListWidget::itemEntered);
    auto rowPoint = [&](int index) {
        const QPoint centre = list->viewport()->mapTo(row.window.get(), list->visualItemRect(list->item(index)).center());
        return QPoint(row.at(-2).x(), centre.y());
    };
    QVERIFY(row.splitter->hitArea()->geometry().contains(rowPoint(2)));

    // Hover reaches the row under the strip.
    QTest::mouseMove(row.handle(), rowPoint(1) - QPoint(20, 0));
    QTest::mouseMove(row.handle(), rowPoint(2));
    QTRY_VERIFY(!entered.isEmpty());
    QCOMPARE(entered.last().at(0).value<QListWidgetItem*>(), list->item(2));

    // A press that becomes a drag is the splitter's: no row is chosen.
    row.drag(rowPoint(1), {10});
    QCOMPARE(row.changes, QList<double>({250}));
    QVERIFY(list->selectedItems().isEmpty());

    // One that does not is the row's.
    QTest::mouseClick(row.handle(), Qt::LeftButton, {}, rowPoint(2));
    QCOMPARE(list->currentRow(), 2);
    QVERIFY(list->item(2)->isSelected());
    QCOMPARE(row.changes.size(), 1);
    QCOMPARE(row.resets, 0);
}

void PaneSplitterTest::lineHighlightsOnHover()
{
    SplitRow row(240, 180, 420, true);
    QVERIFY(row.show());
    auto* area = static_cast<detail::SplitterHandle*>(row.splitter->hitArea());
    const HalvoColors& c = HalvoColors::dark();
    QCOMPARE(area->lineWidth(), 1.0);
    QVERIFY(near(pixelAt(area, QPoint(detail::SplitterHandle::kLineOffset, 100)), c.border, 2));
    QTest::mouseMove(row.handle(), row.at(0, 100));
    QTRY_VERIFY(row.splitter->isHovering());
    // The line widens and turns accent over a fixed 90 ms, reduced motion or not.
    QTRY_COMPARE(area->lineWidth(), 2.0);
    QVERIFY(near(pixelAt(area, QPoint(detail::SplitterHandle::kLineOffset, 100)), c.accent, 2));
}

// Idle a 1 px border line, lit a 2 px accent line, both on whole pixels: the pixels beside
// the line keep the panes' own colour.
void PaneSplitterTest::lineIsCrisp_data()
{
    QTest::addColumn<bool>("light");
    QTest::newRow("dark") << false;
    QTest::newRow("light") << true;
}

void PaneSplitterTest::lineIsCrisp()
{
    QFETCH(bool, light);
    const HalvoColors& c = light ? HalvoColors::light() : HalvoColors::dark();
    SplitRow row(240, 180, 420, true, c);
    QVERIFY(row.show());
    auto* area = static_cast<detail::SplitterHandle*>(row.splitter->hitArea());
    const int line = detail::SplitterHandle::kLineOffset;
    auto column = [&](int x) { return pixelAt(area, QPoint(x, 150)); };
    QVERIFY(near(column(line), c.border, 1));
    QVERIFY(near(column(line - 1), c.background, 1));
    QVERIFY(near(column(line + 1), c.background, 1));
    QTest::mouseMove(row.handle(), row.at(-30, 90));
    QTest::mouseMove(row.handle(), row.at(0, 90));
    QTRY_COMPARE(area->lineWidth(), 2.0);
    QVERIFY(near(column(line), c.accent, 1));
    QVERIFY(near(column(line + 1), c.accent, 1));
    QVERIFY(near(column(line - 1), c.background, 1));
    QVERIFY(near(column(line + 2), c.background, 1));
    row.window->grab(QRect(row.at(-40, 0), QSize(80, 200)))
        .save(QStringLiteral("%1/splitter-lit-%2.png").arg(QCoreApplication::applicationDirPath(), light ? "light" : "dark"));
}

QTEST_MAIN(PaneSplitterTest)
#include "tst_pane_splitter.moc"
