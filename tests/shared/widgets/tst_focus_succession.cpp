// Where the keyboard focus goes when the control that has it goes away, and when its ring
// shows: a window with a close chip first in its Tab chain, as the settings page has, and a
// list of rows below it.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "shared/keyboard_test_support.h"
#include "core/router/focus_region.h"
#include "shared/widgets/focus_succession.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/widget_swap.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::test;
using detail::ButtonKind;
using detail::KitButton;

namespace {

struct Page {
    ThemedWindow w{HalvoColors::dark(), QSize(480, 420)};
    KitButton* chip = nullptr;
    QWidget* region = new QWidget;
    QVBoxLayout* rows = new QVBoxLayout(region);
    QWidget* list = nullptr;
    int closes = 0;

    Page()
    {
        chip = w.add(new KitButton(QStringLiteral("esc"), ButtonKind::text));
        chip->setObjectName(QStringLiteral("chip"));
        QObject::connect(chip, &QAbstractButton::clicked, [this] { ++closes; });
        markFocusRegion(region);
        w.add(region);
        build({QStringLiteral("Ada"), QStringLiteral("Bob"), QStringLiteral("Cy")});
    }

    // The rows built anew, as a panel redraws: the old ones hidden at once, deleted later.
    void build(const QStringList& names)
    {
        detail::retireWidget(list);
        list = new QWidget;
        auto* column = new QVBoxLayout(list);
        for (const QString& name : names) {
            auto* b = new KitButton(QStringLiteral("Unblock"), ButtonKind::text);
            b->setObjectName(QStringLiteral("unblock:") + name);
            column->addWidget(b);
        }
        rows->addWidget(list);
    }
    KitButton* row(const QString& name) const { return region->findChild<KitButton*>(QStringLiteral("unblock:") + name); }
};

QString focusedName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

} // namespace

class FocusSuccessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The focused row goes away in the ways a list changes; the focus stays in the list, on
    // the row built again in its place or else its nearest neighbour, and shows its ring
    // only when it came from the keyboard.
    void focusGoesToTheNearestNeighbour_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("expected");
        const QStringList all{"Ada", "Bob", "Cy"};
        QTest::newRow("clicked, removed from the middle") << false << "Bob" << QStringList{"Ada", "Cy"} << "unblock:Cy";
        QTest::newRow("tabbed, removed from the middle") << true << "Bob" << QStringList{"Ada", "Cy"} << "unblock:Cy";
        QTest::newRow("clicked, the last removed") << false << "Cy" << QStringList{"Ada", "Bob"} << "unblock:Bob";
        QTest::newRow("tabbed, the last removed") << true << "Cy" << QStringList{"Ada", "Bob"} << "unblock:Bob";
        QTest::newRow("clicked, rebuilt as it was") << false << "Bob" << all << "unblock:Bob";
        QTest::newRow("tabbed, rebuilt as it was") << true << "Bob" << all << "unblock:Bob";
    }
    void focusGoesToTheNearestNeighbour()
    {
        QFETCH(bool, byKeyboard);
        QFETCH(QString, focused);
        QFETCH(QStringList, after);
        QFETCH(QString, expected);
        Page p;
        QVERIFY(p.w.show());
        if (byKeyboard) {
            p.chip->setFocus(Qt::OtherFocusReason);
            while (focusedName() != QStringLiteral("unblock:") + focused) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        } else {
            QTest::mouseClick(p.row(focused), Qt::LeftButton);
        }
        QCOMPARE(focusedName(), QStringLiteral("unblock:") + focused);
        QCOMPARE(showsFocusRing(p.row(focused)), byKeyboard);

        p.build(after);
        QTRY_COMPARE(focusedName(), expected);
        QVERIFY(p.row(after.first())->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.region->findChild<KitButton*>(expected)));
        QCOMPARE(showsFocusRing(QApplication::focusWidget()), byKeyboard);
        QVERIFY(!showsFocusRing(p.chip));
        // The next Space acts where the focus went, not on the chip.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(p.closes, 0);
    }

    // A list emptied (a spinner while it reloads) keeps the focus in its region, and the
    // first row shown there takes it; a focused row deleted without being hidden first is
    // followed as well.
    void focusWaitsInAnEmptiedRegion()
    {
        Page p;
        QVERIFY(p.w.show());
        QTest::mouseClick(p.row(QStringLiteral("Ada")), Qt::LeftButton);
        p.build({});
        QTRY_COMPARE(QApplication::focusWidget(), p.region);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(p.closes, 0);
        p.build({QStringLiteral("Dee"), QStringLiteral("Eve")});
        QTRY_COMPARE(focusedName(), QStringLiteral("unblock:Dee"));
        QVERIFY(!showsFocusRing(p.row(QStringLiteral("Dee"))));

        delete p.row(QStringLiteral("Dee"));
        QTRY_COMPARE(focusedName(), QStringLiteral("unblock:Eve"));
    }

    // The user moved the focus while it waited: it is not taken back.
    void focusMovedMeanwhileStays()
    {
        Page p;
        QVERIFY(p.w.show());
        QTest::mouseClick(p.row(QStringLiteral("Bob")), Qt::LeftButton);
        p.build({});
        QTRY_COMPARE(QApplication::focusWidget(), p.region);
        QTest::mouseClick(p.chip, Qt::LeftButton);
        QCOMPARE(p.closes, 1);
        p.build({QStringLiteral("Bob")});
        QTest::qWait(20); // a turn for a hand-over that must not come
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.chip));
    }
};

QTEST_MAIN(FocusSuccessionTest)
#include "tst_focus_succession.moc"
