// The kit's pop-up menu chosen from as a user does it: the menu closes itself first and
// only then reports what was taken.

#include <QPointer>
#include <QTest>

#include "core/storage/sync_wait.h"
#include "shared/widgets/icon_menu.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::test;

namespace {

// Runs each way of taking an entry (mouse, keys, Escape) against two fresh menus in one test body.
// The first menu goes through IconMenu::choose, whose result is awaited; the second gets a
// callback and is opened with popupInside. Both must show before input is sent and must be deleted
// afterwards, which the test sees when its QPointer turns null.
enum class How { click, keys, escape };

IconMenu* makeMenu(QWidget* parent, std::function<void(const QVariant&)> onChosen = {})
{
    const QList<IconMenu::Entry> entries{
        IconMenu::header(QStringLiteral("Bo"), QStringLiteral("@bo")),
        IconMenu::divider(),
        {QStringLiteral("person"), &HalvoColors::textSecondary, QStringLiteral("View profile"), nullptr,
         QStringLiteral("profile")},
        {QStringLiteral("tag"), &HalvoColors::textSecondary, QStringLiteral("Copy user ID"), nullptr,
         QStringLiteral("copy_id")},
        IconMenu::divider(),
        {QStringLiteral("block"), &HalvoColors::danger, QStringLiteral("Block"), &HalvoColors::danger,
         QStringLiteral("block")},
    };
    return new IconMenu(entries, {&HalvoColors::surfaceRaised, 48, 16, 10}, std::move(onChosen), parent);
}

// Needs a visible menu; value is ignored for Escape. A failed QVERIFY here marks the test failed
// but returns only from this helper, so the caller carries on.
void take(IconMenu* menu, How how, const QString& value)
{
    if (how == How::escape) {
        QTest::keyClick(menu, Qt::Key_Escape);
        return;
    }
    QAction* entry = menu->actionFor(value);
    QVERIFY(entry);
    if (how == How::click) {
        clickMenuEntry(menu, entry);
    } else {
        QVERIFY(keyToMenuEntry(menu, entry));
    }
}

} // namespace

Q_DECLARE_METATYPE(How)

class IconMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportsTheChoiceAfterClosing_data()
    {
        QTest::addColumn<How>("how");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("reported");
        QTest::newRow("a click") << How::click << "copy_id" << "copy_id";
        QTest::newRow("Down and Return") << How::keys << "block" << "block";
        // An empty reported column means nothing was chosen: an invalid QVariant from choose, and
        // no callback at all.
        QTest::newRow("Escape") << How::escape << "" << "";
    }
    // Both ways of waiting for the choice: the coroutine and the callback.
    void reportsTheChoiceAfterClosing()
    {
        QFETCH(How, how);
        QFETCH(QString, entry);
        QFETCH(QString, reported);
        ThemedWindow window;
        QVERIFY(window.show());

        QPointer<IconMenu> menu = makeMenu(window.window.get());
        bool closedFirst = false;
        auto chosen = IconMenu::choose(menu, window.window.get(), window.window->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(menu->isVisible());
        take(menu, how, entry);
        // Waits only after the entry is taken, since the input that settles the choice comes from
        // this same thread.
        const QVariant value = testing::syncWait(std::move(chosen));
        QCOMPARE(value.toString(), reported);
        // An invalid QVariant and an empty string both convert to "", so validity is compared
        // separately.
        QCOMPARE(value.isValid(), !reported.isEmpty());
        QTRY_VERIFY(!menu);

        QVariant called;
        int calls = 0;
        // Captures menu by reference, so the callback sees the pointer assigned here; a menu
        // already deleted counts as closed, as does a hidden one.
        menu = makeMenu(window.window.get(), [&](const QVariant& v) {
            closedFirst = !menu || !menu->isVisible();
            called = v;
            ++calls;
        });
        menu->popupInside(window.window.get(), window.window->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(menu->isVisible());
        take(menu, how, entry);
        QTRY_VERIFY(!menu);
        QCOMPARE(calls, reported.isEmpty() ? 0 : 1);
        QCOMPARE(called.toString(), reported);
        // After Escape the callback never ran and closedFirst is still false, so the order is
        // checked only for a real choice.
        QVERIFY(reported.isEmpty() || closedFirst);
    }
};

QTEST_MAIN(IconMenuTest)
#include "tst_icon_menu.moc"
