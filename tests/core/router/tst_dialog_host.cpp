/*
 * Tests dialogs shown over one area of a window: where they appear, who has the focus, how they
 * close and what result they deliver. A case builds a Window, which installs a host on the area
 * below the title bar, and passes openDialog() a context widget and a body from makeContent(); the
 * context decides which host is used. The returned route reports its end once through finished and
 * is deleted later by the event loop, so the cases hold it in a QPointer. The last cases cover the
 * root overlay, a layer above the dialogs that spans the whole window.
 */
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QSignalSpy>
#include <QTest>

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/router/dialog_host.h"

using namespace ostrim;

namespace {

// A window with a title bar above an area that hosts dialogs, like the root window.
struct Window {
    // Declared first, since the widgets below take it or its children as their parent. They are
    // freed with it, so a test may also delete one early without a second delete.
    QWidget window;
    QWidget* titleBar = new QWidget(&window);
    QPushButton* titleButton = new QPushButton(QStringLiteral("min"), titleBar);
    QWidget* area = new QWidget(&window);
    QLineEdit* below = new QLineEdit(area);
    QPushButton* belowButton = new QPushButton(QStringLiteral("below"), area);
    DialogHost* host = nullptr;

    Window()
    {
        window.resize(800, 600);
        titleBar->setGeometry(0, 0, 800, 40);
        area->setGeometry(0, 40, 800, 560);
        below->setGeometry(10, 10, 200, 30);
        belowButton->setGeometry(10, 50, 100, 30);
        // The area lies 40 pixels below the window's top, so a dialog centred in the window by
        // mistake would sit 20 pixels too high.
        host = DialogHost::install(area);
        window.show();
        window.activateWindow();
    }
};

// A dialog body with two buttons and a field.
QWidget* makeContent(QLineEdit** field = nullptr, QPushButton** ok = nullptr)
{
    // Made without a parent: openDialog() takes it over, also when it finds no host. The creation
    // order gives the tab order, field, Cancel, OK, so the field is the first control to get the
    // focus.
    auto* w = new QWidget;
    w->setFixedSize(300, 200);
    auto* l = new QVBoxLayout(w);
    auto* f = new QLineEdit(w);
    auto* a = new QPushButton(QStringLiteral("Cancel"), w);
    auto* b = new QPushButton(QStringLiteral("OK"), w);
    l->addWidget(f);
    l->addWidget(a);
    l->addWidget(b);
    if (field) {
        *field = f;
    }
    if (ok) {
        *ok = b;
    }
    return w;
}

QPoint inWindow(QWidget* w, QPoint p, QWidget* window) { return w->mapTo(window, p); }

// The reason of the last focus a widget took.
class FocusReasonSpy : public QObject {
public:
    // A child of the watched widget, so it goes away with it. Events are recorded and passed on,
    // never swallowed.
    explicit FocusReasonSpy(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    std::optional<Qt::FocusReason> reason;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            reason = static_cast<QFocusEvent*>(event)->reason();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class DialogHostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensCentredOverTheAreaWithFocusInside()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.below->setFocus();
        QLineEdit* field = nullptr;
        QWidget* content = makeContent(&field);
        // The focus is in the field below at this moment and has to move into the dialog without
        // any help from the test.
        QPointer<DialogRoute> route = openDialog(w.below, content);
        QVERIFY(route);
        QVERIFY(route->isOpen());
        QCOMPARE(route->content(), content);
        QVERIFY(w.area->isAncestorOf(content));
        QVERIFY(content->isVisible());
        QVERIFY(w.host->isVisible());
        QCOMPARE(w.host->geometry(), w.area->rect());
        // Centred in the area, not in the window: the title bar stays clear.
        QCOMPARE(content->mapTo(w.area, content->rect().center()), w.area->rect().center());
        // The focus may arrive after openDialog() has returned, hence the wait.
        QTRY_VERIFY(content->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(dialogRouteOf(field), route.data());
        QCOMPARE(dialogRouteOf(w.below), nullptr);
        QCOMPARE(w.host->topRoute(), route.data());

        // A field the content focused before opening keeps that focus.
        QPushButton* ok = nullptr;
        QWidget* second = makeContent(nullptr, &ok);
        // The second body picks its OK button before it is opened. Without that its field, the
        // first control, would be focused.
        ok->setFocus();
        openDialog(field, second);
        QTRY_COMPARE(QApplication::focusWidget(), ok);
    }

    // The first control of a dialog is focused as the keyboard would focus it (its ring shows)
    // only when the user's last press was a key; a dialog opened by a click shows no ring.
    void theFirstControlShowsItsRingOnlyAfterAKey_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("reason");
        QTest::newRow("after a click") << false << int(Qt::OtherFocusReason);
        QTest::newRow("after a key") << true << int(Qt::TabFocusReason);
    }
    void theFirstControlShowsItsRingOnlyAfterAKey()
    {
        QFETCH(bool, byKey);
        QFETCH(int, reason);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // Both are pressed, in the order that makes the other one the last.
        QTest::keyClick(w.below, Qt::Key_A);
        QTest::mouseClick(w.belowButton, Qt::LeftButton);
        if (byKey) {
            // Shift alone is a key press that neither triggers the button nor moves the focus; it
            // just makes a key the last thing pressed.
            QTest::keyClick(w.belowButton, Qt::Key_Shift);
        }
        QLineEdit* field = nullptr;
        QWidget* content = makeContent(&field);
        auto* spy = new FocusReasonSpy(field);
        openDialog(w.belowButton, content);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Checked before it is read: an empty reason would mean that the focus came without an
        // event on the field.
        QVERIFY(spy->reason);
        QCOMPARE(int(*spy->reason), reason);
    }

    void escapeDismisses_data()
    {
        QTest::addColumn<bool>("escapeDismisses");
        QTest::newRow("allowed") << true;
        QTest::newRow("refused") << false;
    }
    void escapeDismisses()
    {
        QFETCH(bool, escapeDismisses);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QLineEdit* field = nullptr;
        QPointer<DialogRoute> route = openDialog(w.area, makeContent(&field), {.escapeDismisses = escapeDismisses});
        QSignalSpy finished(route.data(), &DialogRoute::finished);
        QTest::keyClick(field, Qt::Key_Escape);
        if (escapeDismisses) {
            QCOMPARE(finished.count(), 1);
            // An invalid QVariant is the result of a dismissal, which tells it apart from a close
            // with a value.
            QVERIFY(!finished.at(0).at(0).isValid());
            // The route outlives its finished signal and is deleted from the event loop, so this
            // has to wait.
            QTRY_VERIFY(!route);
            QVERIFY(!w.host->isVisible());
        } else {
            QCOMPARE(finished.count(), 0);
            QVERIFY(route->isOpen());
        }
    }

    void clicks_data()
    {
        QTest::addColumn<bool>("barrierDismissible");
        QTest::addColumn<bool>("onScrim");
        QTest::addColumn<bool>("closes");
        QTest::newRow("scrim, dismissible") << true << true << true;
        QTest::newRow("scrim, not dismissible") << false << true << false;
        QTest::newRow("inside, dismissible") << true << false << false;
    }
    void clicks()
    {
        QFETCH(bool, barrierDismissible);
        QFETCH(bool, onScrim);
        QFETCH(bool, closes);
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QWidget* content = makeContent();
        QPointer<DialogRoute> route = openDialog(w.area, content, {.barrierDismissible = barrierDismissible});
        QSignalSpy finished(route.data(), &DialogRoute::finished);
        // The body of 300x200 is centred in the area of 800x560 and spans x 250 to 550, y 180 to
        // 380. The button, at x 10 to 110 and y 50 to 80, therefore lies under the scrim.
        QSignalSpy belowClicked(w.belowButton, &QPushButton::clicked);
        // The scrim covers the screen below: a click on it never reaches the button there.
        const QPoint at = onScrim ? inWindow(w.belowButton, w.belowButton->rect().center(), &w.window)
                                  : inWindow(content, QPoint(5, content->height() - 5), &w.window);
        // QTest sends a click straight to the widget it is given, whatever covers it. Looking up
        // the topmost widget at the point first makes the click land where a user's would.
        QWidget* target = w.window.childAt(at);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&w.window, at));
        QCOMPARE(belowClicked.count(), 0);
        QCOMPARE(finished.count(), closes ? 1 : 0);
        if (!closes) {
            QVERIFY(route->isOpen());
        }
    }

    void resultDeliveredOnce()
    {
        Window w;
        QLineEdit* field = nullptr;
        QPointer<DialogRoute> route = openDialog(w.area, makeContent(&field));
        QSignalSpy finished(route.data(), &DialogRoute::finished);
        route->close(QStringLiteral("first"));
        // The route still exists here, as its deletion waits for the event loop, so the call is
        // valid and has to be ignored. The same goes for the Escape that follows.
        route->close(QStringLiteral("second"));
        QTest::keyClick(&w.window, Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("first"));
        QVERIFY(!route->isOpen());
        QCOMPARE(w.host->topRoute(), nullptr);
        QTRY_VERIFY(!route);
    }

    void destroyedContentOrAreaDismissesOnce()
    {
        {
            Window w;
            QWidget* content = makeContent();
            QPointer<DialogRoute> route = openDialog(w.area, content);
            QSignalSpy finished(route.data(), &DialogRoute::finished);
            // Deleting the body from outside counts as a dismissal: finished comes during the
            // delete, with no result, and the host hides at once.
            delete content;
            QCOMPARE(finished.count(), 1);
            QVERIFY(!finished.at(0).at(0).isValid());
            QVERIFY(!w.host->isVisible());
        }
        {
            Window w;
            QPointer<DialogRoute> route = openDialog(w.area, makeContent());
            QSignalSpy finished(route.data(), &DialogRoute::finished);
            // The host is inside the area and dies with it, yet whoever waits for the dialog must
            // still hear that it ended, and hear it once.
            delete w.area;
            QCOMPARE(finished.count(), 1);
            QVERIFY(!finished.at(0).at(0).isValid());
            QTRY_VERIFY(!route);
        }
    }

    void withoutHostNothingOpens()
    {
        QWidget bare;
        // With no host the call returns null and frees the body, since the caller has already
        // given it away. A null context is treated in the same way.
        QPointer<QWidget> content = makeContent();
        QCOMPARE(openDialog(&bare, content), nullptr);
        QVERIFY(!content);
        QPointer<QWidget> second = makeContent();
        QCOMPARE(openDialog(nullptr, second), nullptr);
        QVERIFY(!second);
    }

    void stackedEscapeClosesTopOnly()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QLineEdit* firstField = nullptr;
        QLineEdit* secondField = nullptr;
        QPointer<DialogRoute> first = openDialog(w.area, makeContent(&firstField));
        QTRY_COMPARE(QApplication::focusWidget(), firstField);
        // Opened from inside the first dialog: it lands in the same host, on top.
        QPointer<DialogRoute> second = openDialog(firstField, makeContent(&secondField));
        // The list runs from bottom to top, so the last entry is the one that Escape closes.
        QCOMPARE(w.host->routes(), (QList<DialogRoute*>{first, second}));
        QTRY_COMPARE(QApplication::focusWidget(), secondField);
        QSignalSpy firstDone(first.data(), &DialogRoute::finished);
        QSignalSpy secondDone(second.data(), &DialogRoute::finished);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(secondDone.count(), 1);
        QCOMPARE(firstDone.count(), 0);
        QVERIFY(first->isOpen());
        // The focus is back in the first dialog as soon as the second closes. The next Escape is
        // sent to the focused widget, so it depends on this.
        QCOMPARE(QApplication::focusWidget(), firstField);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(firstDone.count(), 1);
        QCOMPARE(secondDone.count(), 1);
        QVERIFY(!w.host->isVisible());
    }

    void tabStaysInsideAndFocusReturns()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.below->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w.below);
        QLineEdit* field = nullptr;
        QWidget* content = makeContent(&field);
        // The context sits in the title bar, outside the area, and still leads to the area's host.
        QPointer<DialogRoute> route = openDialog(w.titleButton, content);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QSet<QWidget*> visited;
        // Three controls and four steps each way force a wrap in both directions: Tab goes to
        // Cancel, OK, field, Cancel, then Backtab to field, OK, Cancel, field.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i < 4 ? Qt::Key_Tab : Qt::Key_Backtab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(content->isAncestorOf(now), qPrintable(now ? now->metaObject()->className() : "none"));
            visited.insert(now);
        }
        QCOMPARE(visited.size(), 3);
        // A screen below taking focus by itself is sent back into the dialog.
        w.belowButton->setFocus();
        QVERIFY(content->isAncestorOf(QApplication::focusWidget()));
        // The title bar stays usable.
        w.titleButton->setFocus();
        QCOMPARE(QApplication::focusWidget(), w.titleButton);
        // Puts the focus back inside, so that closing has a focus to hand on.
        field->setFocus();

        route->close(1);
        // The focus returns to the widget that had it before the dialog opened, not to the context
        // button and not to the title button focused in between.
        QCOMPARE(QApplication::focusWidget(), w.below);
    }

    void contextAboveTheAreaFindsTheWindowsHost()
    {
        Window w;
        // A host deeper in the tree (a gallery panel) wins for contexts inside it, while
        // views outside every host reach the outermost one.
        auto* panel = new QWidget(w.below->parentWidget());
        panel->setGeometry(300, 100, 400, 400);
        auto* inPanel = new QPushButton(panel);
        DialogHost* inner = DialogHost::install(panel);
        // Installing twice on one widget gives the same host, so callers need not check for one
        // first.
        QCOMPARE(DialogHost::install(panel), inner);
        QCOMPARE(DialogHost::forContext(inPanel), inner);
        QCOMPARE(DialogHost::forContext(w.titleButton), w.host);
        QCOMPARE(DialogHost::forContext(&w.window), w.host);
        QCOMPARE(DialogHost::forContext(w.below), w.host);
    }

    void showDialogReturnsTheResult()
    {
        Window w;
        QVariant result = QStringLiteral("unset");
        bool done = false;
        QPushButton* ok = nullptr;
        QWidget* content = makeContent(nullptr, &ok);
        // The route is looked up at the click, because the body has none until it is opened.
        connect(ok, &QPushButton::clicked, content, [content] { dialogRouteOf(content)->close(42); });
        // The coroutine uses its captures through the lambda object, so the lambda is kept in a
        // named variable until the task has finished.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await showDialog(w.area, content);
            done = true;
        };
        run();
        // The task runs at once up to the co_await and stops there while the dialog is open.
        QVERIFY(!done);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Closing resumes the waiting coroutine within the click, with no turn of the event loop
        // needed.
        QVERIFY(done);
        QCOMPARE(result.toInt(), 42);

        QWidget bare;
        done = false;
        auto none = [&]() -> QCoro::Task<> {
            // With no host there is nothing to wait for: the task ends within the call, and the 42
            // left in result is replaced by an invalid value.
            result = co_await showDialog(&bare, makeContent());
            done = true;
        };
        none();
        QVERIFY(done);
        QVERIFY(!result.isValid());
    }

    void rootOverlayIsTransparentAboveDialogs()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QWidget* overlay = rootOverlay(w.below);
        QVERIFY(overlay);
        // Any widget of the window leads to the same layer, also one from the title bar, which
        // lies outside the dialogs' area.
        QCOMPARE(rootOverlay(w.titleButton), overlay);
        QCOMPARE(rootOverlay(nullptr), nullptr);
        QCOMPARE(overlay->geometry(), w.window.rect());

        auto* toast = new QPushButton(QStringLiteral("toast"), overlay);
        toast->setGeometry(500, 500, 200, 40);
        toast->show();
        // Opened after the toast was shown, so the toast would be covered if the order of opening
        // decided what is on top.
        QPointer<DialogRoute> route = openDialog(w.area, makeContent());
        QTRY_VERIFY(overlay->isVisible());
        // The toast sits above the dialog's scrim; elsewhere the overlay lets clicks through.
        QCOMPARE(w.window.childAt(QPoint(600, 520)), toast);
        QWidget* elsewhere = w.window.childAt(QPoint(20, 20));
        // The point is in the title bar. Neither the layer nor a child of it may be hit there, or
        // the window's own buttons would be dead while a toast is shown.
        QVERIFY(elsewhere != overlay && !overlay->isAncestorOf(elsewhere));
        route->close();
        QTRY_VERIFY(!route);
        QVERIFY(toast->isVisible());
        // With the dialog gone the button can be reached again, although the layer is still
        // visible for the toast.
        QCOMPARE(w.window.childAt(w.belowButton->mapTo(&w.window, QPoint(5, 5))), w.belowButton);

        delete toast;
        // The layer hides once its last child is gone.
        QTRY_VERIFY(!overlay->isVisible());
    }

    // A card on the layer that casts a shadow is shown with it: the layer lets the shadow's
    // pixels show instead of cutting the card's outline out of it.
    void aShadowOnTheOverlayIsNotCutAway()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QWidget* overlay = rootOverlay(w.below);
        auto* card = new QWidget(overlay);
        card->setGeometry(400, 300, 200, 60);
        auto* shadow = new QGraphicsDropShadowEffect(card);
        shadow->setOffset(0, 6);
        shadow->setBlurRadius(20);
        card->setGraphicsEffect(shadow);
        card->show();
        QTRY_VERIFY(overlay->isVisible());
        // The effect gives its rectangle relative to the card, so it is moved to the card's place
        // on the layer. With an offset of 6 and a blur of 20 it reaches below the card's bottom at
        // 359, which the next check makes sure of.
        const QRect drawn =
            shadow->boundingRectFor(QRectF(QPointF(0, 0), QSizeF(card->size()))).toAlignedRect().translated(card->pos());
        QVERIFY(drawn.bottom() > card->geometry().bottom());
        QCOMPARE(overlay->mask(), QRegion(drawn));
        // Moved, as a toast slides in, the shadow goes with it.
        card->move(420, 320);
        // The card went from (400, 300) to (420, 320), so the mask has to move by 20 both ways and
        // keep its size. An old mask would cut the shadow off at its former place.
        QTRY_COMPARE(overlay->mask(), QRegion(drawn.translated(20, 20)));
        delete card;
    }
};

QTEST_MAIN(DialogHostTest)
#include "tst_dialog_host.moc"
