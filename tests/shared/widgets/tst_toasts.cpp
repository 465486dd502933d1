/*
 * Raises toasts and spoken notices over real, shown windows and checks where they appear, how long
 * they stay, how they leave and what a screen reader is told. A toast is raised on some widget but
 * lives as a direct child of the window's root overlay, and the tests find it there. Entering,
 * leaving and speech run on timers and the event loop, so results that come later are polled for,
 * while values that must hold at once are compared straight after the call. A toast deletes itself
 * after it has left, so tests that wait for that hold it in a QPointer.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/router/dialog_host.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/toast_host.h"
#include "shared/keyboard_test_support.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::test;
using namespace std::chrono_literals;
using detail::ToastHost;

namespace {

// Owns a dark-themed 900 x 600 window and looks up the toasts raised over it. The toasts belong to
// the window, so a plain pointer to one is good only while both the window and that toast live.
struct ToastWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    ToastWindow()
    {
        AppTheme::attach(window.get(), HalvoColors::dark());
        window->resize(900, 600);
    }

    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Reads the overlay afresh on each call, in child order, so the newest toast comes last. With
    // no overlay the list is empty, and last() then gives null.
    QList<ToastHost*> toasts() const
    {
        QWidget* overlay = rootOverlay(window.get());
        return overlay ? overlay->findChildren<ToastHost*>(Qt::FindDirectChildrenOnly) : QList<ToastHost*>();
    }

    // The toast the last call made, with a count of its removals.
    ToastHost* last() const { return toasts().isEmpty() ? nullptr : toasts().last(); }
};

} // namespace

// Holds no state of its own: tests that need a window build one locally, so a toast left over from
// one test cannot show up in the next.
class ToastsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindNames_data();
    void kindNames();
    void noOverlayNoToast();
    void placedAtTopRight();
    void toastsStackAndLeaveInOrder();
    void closeDuringEntranceLeavesAtOnce();
    void removedOnceWhateverTheOrder_data();
    void removedOnceWhateverTheOrder();
    void longMessageWrapsBesideTopAlignedIconAndClose();
    void toastOutlivesTheDialogThatRaisedIt();
    void aToastIsAnnouncedAsAnAlert();
    void noticesOfOneTurnAreSpokenTogetherOnce();
    void noticesWaitWhileTheUserTypes_data();
    void noticesWaitWhileTheUserTypes();
    void messageIsPlainText();
    void takesAndFollowsTheThemeItCameFrom();
};

void ToastsTest::kindNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // The numbers are cast to ToastKind in the test, so these rows fix the enum's values as well
    // as the names.
    QTest::newRow("info") << 0 << "ToastKind.info";
    QTest::newRow("success") << 1 << "ToastKind.success";
    QTest::newRow("error") << 2 << "ToastKind.error";
}

void ToastsTest::kindNames()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(toString(ToastKind(kind)), name);
}

void ToastsTest::noOverlayNoToast()
{
    // There is nothing to compare afterwards: the call passes by returning without a crash when it
    // has no widget to start from.
    showToast(nullptr, "Nobody sees this");
    QCOMPARE(ToastOptions().duration, std::chrono::milliseconds(4000));
    QVERIFY(ToastOptions().kind == ToastKind::info);
}

void ToastsTest::placedAtTopRight()
{
    ToastWindow w;
    QVERIFY(w.show());
    showToast(w.window.get(), "Saved", {.kind = ToastKind::success});
    ToastHost* toast = w.last();
    QVERIFY(toast);
    QVERIFY(toast->kind() == ToastKind::success);
    // Must be read before the event loop runs again, while the entrance has not yet moved the card
    // to its resting place at x = 564.
    QVERIFY(toast->x() > 900 - 16 - 320); // shifted right while entering
    QTRY_COMPARE(toast->progress(), 1.0);
    // The resting place is exact only at progress 1. The card is 320 px wide and 16 px from the
    // right edge: 900 - 16 - 320 = 564, and 364 once the window is 700 px wide.
    QCOMPARE(toast->geometry().topLeft(), QPoint(900 - 16 - 320, 52));
    QCOMPARE(toast->width(), 320);
    w.window->resize(700, 600);
    QTRY_COMPARE(toast->x(), 700 - 16 - 320);
}

void ToastsTest::toastsStackAndLeaveInOrder()
{
    ToastWindow w;
    QVERIFY(w.show());
    QStringList left;
    for (const char* text : {"one", "two", "three"}) {
        showToast(w.window.get(), text, {.duration = 400ms});
        ToastHost* toast = w.last();
        // Connected before the event loop runs again, so no departure is missed. The message is
        // read inside the handler because the toast may be gone by the time the list is compared.
        connect(toast, &ToastHost::left, this, [&left, toast] { left << toast->message(); });
    }
    const QList<ToastHost*> toasts = w.toasts();
    QCOMPARE(toasts.size(), 3);
    QTRY_COMPARE(toasts.at(2)->progress(), 1.0);
    // Same place, newest on top (last among the overlay's children).
    QCOMPARE(toasts.at(0)->pos(), toasts.at(2)->pos());
    QCOMPARE(w.toasts().last()->message(), QStringLiteral("three"));
    // All three have the same 400 ms duration, so they are expected to leave in the order they
    // were raised.
    QTRY_COMPARE_WITH_TIMEOUT(left.size(), 3, 3000);
    QCOMPARE(left, QStringList({"one", "two", "three"}));
    QTRY_VERIFY(w.toasts().isEmpty());
}

void ToastsTest::closeDuringEntranceLeavesAtOnce()
{
    ToastWindow w;
    QVERIFY(w.show());
    showToast(w.window.get(), "Bye", {.duration = 300ms});
    QPointer<ToastHost> toast = w.last();
    QSignalSpy removed(toast.data(), &ToastHost::left);
    // Waits for the entrance to have begun, so that the click has to turn a running animation
    // round.
    QTRY_VERIFY(toast->progress() > 0);
    QTest::mouseClick(toast->closeButton(), Qt::LeftButton);
    QVERIFY(toast->isLeaving());
    // From the click on it only fades: it never gets further in than it was.
    const qreal at = toast->progress();
    // The toast may be deleted during any of the waits, so the pointer is tested before each read
    // of the progress. The loop ends with the signal or with the toast.
    while (toast && removed.isEmpty()) {
        QVERIFY(toast->progress() <= at);
        QTest::qWait(5);
    }
    QCOMPARE(removed.count(), 1);
    // Well past the duration: the timer did not fire again.
    QTest::qWait(400);
    QCOMPARE(removed.count(), 1);
}

void ToastsTest::removedOnceWhateverTheOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("close twice") << "close twice";
    QTest::newRow("timer, then close while leaving") << "timer then close";
    QTest::newRow("close, then the duration passes") << "close then timer";
}

void ToastsTest::removedOnceWhateverTheOrder()
{
    QFETCH(QString, order);
    ToastWindow w;
    QVERIFY(w.show());
    // Only the timer case gets a duration short enough to run out while the test waits. The others
    // get 2000 ms, so that the first request to leave comes from the test.
    showToast(w.window.get(), "Once", {.duration = order == "timer then close" ? 260ms : 2000ms});
    QPointer<ToastHost> toast = w.last();
    QSignalSpy removed(toast.data(), &ToastHost::left);
    QTRY_COMPARE(toast->progress(), 1.0);
    if (order == "close twice") {
        // The second request comes while the toast is already on its way out, and must neither
        // restart the exit nor report it twice.
        toast->dismiss();
        QTest::mouseClick(toast->closeButton(), Qt::LeftButton);
    } else if (order == "timer then close") {
        QTRY_VERIFY(toast->isLeaving());
        QTest::mouseClick(toast->closeButton(), Qt::LeftButton);
    } else {
        QTest::mouseClick(toast->closeButton(), Qt::LeftButton);
    }
    QTRY_COMPARE(removed.count(), 1);
    // Deletion may come later than the signal, so it is waited for separately. The spy keeps its
    // count after the toast is gone, which lets the count be checked once more.
    QTRY_VERIFY(!toast);
    QCOMPARE(removed.count(), 1);
    QVERIFY(w.toasts().isEmpty());
}

void ToastsTest::longMessageWrapsBesideTopAlignedIconAndClose()
{
    ToastWindow w;
    QVERIFY(w.show());
    showToast(w.window.get(), "Short");
    ToastHost* shortToast = w.last();
    showToast(w.window.get(),
              "A much longer sentence that cannot possibly fit on one line of a card only three hundred and "
              "twenty pixels wide, so it wraps onto several lines.",
              {.kind = ToastKind::error});
    ToastHost* longToast = w.last();
    QTRY_COMPARE(longToast->progress(), 1.0);
    // A margin of 20 px means real extra lines of text, not a pixel or two of rounding.
    QVERIFY(longToast->height() > shortToast->height() + 20);
    // Takes the first label found in the card, so this relies on the message being that label.
    auto* text = longToast->findChild<QLabel*>();
    QVERIFY(text);
    // Icon, text and close button start on the same line, 12 px below the card's top.
    QCOMPARE(text->y(), 12);
    QCOMPARE(longToast->closeButton()->y(), 12);
    // The button keeps its own height instead of stretching with the tall card, and its right edge
    // is 12 px inside the card, at 308.
    QVERIFY(longToast->closeButton()->height() < 30);
    QCOMPARE(longToast->closeButton()->x() + longToast->closeButton()->width(), 320 - 12);
}

void ToastsTest::toastOutlivesTheDialogThatRaisedIt()
{
    ToastWindow w;
    DialogHost::install(w.window.get());
    QVERIFY(w.show());
    auto* content = new QWidget;
    content->resize(200, 100);
    DialogRoute* route = openDialog(w.window.get(), content);
    QVERIFY(route);
    QPointer<QWidget> dialogContent = content;
    // Raised from inside the dialog with 2000 ms to live, so that closing the dialog, not the
    // timer, is what could take it away.
    showToast(content, "Sent", {.duration = 2000ms});
    QPointer<ToastHost> toast = w.last();
    QVERIFY(toast);
    // As a descendant of the dialog's content the toast would be deleted along with it.
    QVERIFY(!content->isAncestorOf(toast));
    route->close();
    QTRY_VERIFY(!dialogContent);
    QVERIFY(toast);
    QVERIFY(toast->isVisible());
    QVERIFY(!toast->isLeaving());
}

void ToastsTest::messageIsPlainText()
{
    ToastWindow w;
    QVERIFY(w.show());
    showToast(w.window.get(), "<b>Ann</b> & <a href='x'>co</a>");
    auto* text = w.last()->findChild<QLabel*>();
    QVERIFY(text);
    // A QLabel left on its default format would guess that this text is rich text and render the
    // tags, so the format is checked as well as the text.
    QCOMPARE(text->textFormat(), Qt::PlainText);
    QCOMPARE(text->text(), QStringLiteral("<b>Ann</b> & <a href='x'>co</a>"));
}

void ToastsTest::takesAndFollowsTheThemeItCameFrom()
{
    ToastWindow w;
    auto* panel = new QWidget(w.window.get());
    panel->setGeometry(0, 0, 300, 300);
    // The panel is light inside a dark window. The toast sits on the window's overlay, outside the
    // panel, so light colours can only have come from the widget it was raised on.
    AppTheme::attach(panel, HalvoColors::light());
    auto* button = new QWidget(panel);
    QVERIFY(w.show());
    showToast(button, "Saved");
    ToastHost* toast = w.last();
    QVERIFY(toast);
    QCOMPARE(HalvoColorsContext::colors(toast), HalvoColors::light());
    AppTheme::attach(panel, HalvoColors::dark());
    QCOMPARE(HalvoColorsContext::colors(toast), HalvoColors::dark());
    // Once that view is gone the toast keeps the theme it last had.
    delete panel;
    QCOMPARE(HalvoColorsContext::colors(toast), HalvoColors::dark());
}

// A screen reader hears a toast as it comes (the sign-in error lasts only 4 seconds): an alert
// named by its text.
void ToastsTest::aToastIsAnnouncedAsAnAlert()
{
    ToastWindow w;
    QVERIFY(w.show());
    // The log has to exist before the toast is raised, or the first events would be missed.
    test::AccessibleEventLog log;
    showToast(w.window.get(), "Invalid email or password", {.kind = ToastKind::error});
    ToastHost* toast = w.last();
    QVERIFY(toast);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(toast);
    QCOMPARE(iface->role(), QAccessible::AlertMessage);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Invalid email or password"));
    // The events may come on a later turn, so the alert is waited for. The show event is not, and
    // must have been logged by then.
    QTRY_VERIFY(log.told(QAccessible::Alert, QAccessible::AlertMessage, QStringLiteral("Invalid email or password")));
    QVERIFY(log.told(QAccessible::ObjectShow, QAccessible::AlertMessage, QStringLiteral("Invalid email or password")));
    // What a reader speaks of it by itself: the window's notification, shown with its text.
    QTRY_COMPARE(log.spoken(), QStringList{QStringLiteral("Invalid email or password.")});
}

// Notices raised together (a call connects as a shortcut mutes it) are one speech, each once:
// told one by one, each would cut the one before it off.
void ToastsTest::noticesOfOneTurnAreSpokenTogetherOnce()
{
    ToastWindow w;
    QVERIFY(w.show());
    test::AccessibleEventLog log;
    // No events are processed between these three calls, so they fall into one turn. "Muted" is
    // raised twice, as a notice and as a toast, yet appears once in the joined speech.
    announce(w.window.get(), QStringLiteral("Connected · 3 people"));
    announce(w.window.get(), QStringLiteral("Muted"));
    showToast(w.window.get(), QStringLiteral("Muted"));
    // The first speech must be out before the next notice is raised, or "Unmuted" would be joined
    // to it.
    QTRY_VERIFY(!log.spoken().isEmpty());
    announce(w.window.get(), QStringLiteral("Unmuted"));
    QTRY_COMPARE(log.spoken(), (QStringList{QStringLiteral("Connected · 3 people. Muted."), QStringLiteral("Unmuted.")}));
    // Only its name is heard: the notification has no text of its own to read out.
    QAccessibleInterface* shown = nullptr;
    // Leaves the last notification logged in shown, and null if there was none.
    for (const auto& e : log.entries) {
        if (e.role == QAccessible::Notification) {
            shown = QAccessible::queryAccessibleInterface(e.object);
        }
    }
    QVERIFY(shown);
    QCOMPARE(shown->text(QAccessible::Description), QString());
    QCOMPARE(shown->childCount(), 0);
}

void ToastsTest::noticesWaitWhileTheUserTypes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("waits");
    QTest::newRow("a letter") << "hel" << int(Qt::Key_L) << true;
    QTest::newRow("a wiped letter") << "hel" << int(Qt::Key_Backspace) << true;
    QTest::newRow("the caret moved while typing") << "hel" << int(Qt::Key_Left) << true;
    // Return sends or signs in: what comes of it is to be heard at once.
    QTest::newRow("return") << "hel" << int(Qt::Key_Return) << false;
    // A key of 0 means that no extra key is pressed. The field still has focus here, so focus
    // alone must not hold a notice back.
    QTest::newRow("nothing typed") << "" << 0 << false;
}

// A reader speaking over the keys a user types drowns out the letters it echoes: a notice
// waits until the typing pauses, then is spoken once.
void ToastsTest::noticesWaitWhileTheUserTypes()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, waits);
    ToastWindow w;
    auto* field = new QLineEdit(w.window.get());
    QVERIFY(w.show());
    w.window->activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    test::AccessibleEventLog log;
    QTest::keyClicks(field, typed);
    if (key) {
        QTest::keyClick(field, Qt::Key(key));
    }
    announce(field, QStringLiteral("alice: lunch?"));
    // A few rounds of events let a notice that is not held go out, without waiting long enough for
    // a typing pause to release one that is.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    QCOMPARE(log.spoken().size(), waits ? 0 : 1);
    // Either way it ends as one speech. The text already closes with a question mark, so no full
    // stop is added, unlike "Muted", which is spoken as "Muted."
    QTRY_COMPARE(log.spoken(), QStringList{QStringLiteral("alice: lunch?")});
}

QTEST_MAIN(ToastsTest)
#include "tst_toasts.moc"
