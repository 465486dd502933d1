/*
 * Drives the dialog widgets, the confirm dialog and the request error view inside live windows
 * with simulated clicks and keys, then compares what they show and report with fixed expectations.
 * Most dialog tests put an AppDialog on a HostWindow through openDialog and use the DialogRoute it
 * returns: its content is the dialog, and its state or finished signal tells how the dialog ended.
 * Confirm dialogs hand back a task instead of a route, so those tests find the dialog through the
 * host. Windows have to be shown and active before focus or keys are tested, and checks that
 * depend on layout or later events poll with the QTRY macros.
 */
#include <QApplication>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "core/network/api_failure.h"
#include "core/router/dialog_host.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/kit_parts.h"
#include "shared/keyboard_test_support.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::test;

namespace {

// A window whose whole area hosts dialogs.
struct HostWindow {
    // The struct owns the window alone. The host pointer is borrowed from install() and nothing
    // here deletes it, so it must not be used once the window is gone.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    DialogHost* host;

    explicit HostWindow(QSize size = QSize(800, 600))
    {
        AppTheme::attach(window.get(), HalvoColors::dark());
        window->resize(size);
        host = DialogHost::install(window.get());
    }

    bool show()
    {
        window->show();
        window->activateWindow();
        // Keyboard focus is given to widgets of the active window, so being visible is not enough
        // for the key tests. The wait gives up after a timeout and returns false, which is why
        // callers wrap show() in QVERIFY.
        return QTest::qWaitForWindowActive(window.get());
    }

    // Null means either that no route is open or that the topmost content is not an AppDialog.
    // Callers check it before use.
    AppDialog* top() const
    {
        DialogRoute* route = host->topRoute();
        return route ? qobject_cast<AppDialog*>(route->content()) : nullptr;
    }
};

// A fixed height is minimum and maximum at once, so no layout can squeeze the body. That makes
// 2000 px overflow for certain and lets 60 px enter an exact sum of heights.
QWidget* fixedBody(int height)
{
    auto* body = new QWidget;
    body->setFixedHeight(height);
    return body;
}

// Builds a request failure whose JSON body holds the sentence under "error", next to a different
// general message. A view that shows the wrong one of the two therefore fails the comparison.
ApiFailure serverFailure(const QString& text)
{
    return ApiFailure(ApiFailureKind::httpStatus, ApiRequest{"GET", "/servers", {}, {}, {}},
                      ApiFailureResponse{422, QJsonObject{{"error", text}}}, "Unprocessable");
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row with fresh local windows, so rows share no state.
class DialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void footerBarOnlyWithActionsOrNote_data();
    void footerBarOnlyWithActionsOrNote();
    void frameStaysWithinWindowHeight_data();
    void frameStaysWithinWindowHeight();
    void frameGrowsToItsContentAndWidth();
    void submitKey_data();
    void submitKey();
    void heldReturnRepeatsSubmit();
    void closeButtonDismissesRoute();
    void aTitleCutShortShowsWholeAsItsTooltip_data();
    void aTitleCutShortShowsWholeAsItsTooltip();
    void tabStopsOnlyOnControls();
    void actionLook_data();
    void actionLook();
    void busyActionIgnoresPresses();
    void confirmResult_data();
    void confirmResult();
    void confirmShowsPlainText();
    void errorViewSentenceAndRetry_data();
    void errorViewSentenceAndRetry();
};

void DialogsTest::footerBarOnlyWithActionsOrNote_data()
{
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<bool>("bar");
    QTest::newRow("neither") << false << QString() << false;
    QTest::newRow("note only") << false << "Changes apply at once" << true;
    QTest::newRow("actions only") << true << QString() << true;
    QTest::newRow("both") << true << "Note" << true;
}

void DialogsTest::footerBarOnlyWithActionsOrNote()
{
    QFETCH(bool, withAction);
    QFETCH(QString, footer);
    QFETCH(bool, bar);
    AppDialogOptions options;
    options.footer = footer;
    if (withAction) {
        options.actions = {new AppDialogAction("Save", [] {}, {.primary = true})};
    }
    // The dialog is never shown here: the bar and the dividers have to exist as soon as the
    // constructor returns. For "note only" that means a footer bar and two dividers although there
    // is no action.
    AppDialog dialog("Title", fixedBody(40), options);
    QCOMPARE(dialog.footerBar() != nullptr, bar);
    // One divider under the header, a second one above the footer bar.
    QCOMPARE(dialog.findChildren<detail::Divider*>().size(), bar ? 2 : 1);
    if (!footer.isEmpty()) {
        // The search starts at the footer bar rather than the dialog, so a label elsewhere in the
        // dialog cannot be mistaken for the note.
        auto* note = dialog.footerBar()->findChild<QLabel*>();
        QVERIFY(note);
        QCOMPARE(note->text(), footer);
        QCOMPARE(note->textFormat(), Qt::PlainText);
    }
}

void DialogsTest::frameStaysWithinWindowHeight_data()
{
    QTest::addColumn<bool>("scrollable");
    QTest::newRow("scrollable body scrolls") << true;
    QTest::newRow("fixed body is cut") << false;
}

void DialogsTest::frameStaysWithinWindowHeight()
{
    QFETCH(bool, scrollable);
    HostWindow w(QSize(800, 600));
    QVERIFY(w.show());
    AppDialogOptions options;
    options.scrollable = scrollable;
    DialogRoute* route = openDialog(w.window.get(), new AppDialog("Tall", fixedBody(2000), options));
    QVERIFY(route);
    auto* dialog = qobject_cast<AppDialog*>(route->content());
    QTRY_VERIFY(dialog->isVisible());
    QTRY_VERIFY(dialog->height() <= 510); // 0.85 of 600
    // A lower bound as well, since a frame that collapsed to almost nothing would also pass the
    // upper limit.
    QVERIFY(dialog->height() > 300);
    if (scrollable) {
        QVERIFY(dialog->scrollArea());
        // The scroll range is the content height minus the visible part. With 2000 px of body and
        // at most 510 px of frame it is at least 1490, so 1000 leaves a wide margin for header and
        // padding.
        QTRY_VERIFY(dialog->scrollArea()->verticalScrollBar()->maximum() > 1000);
    }
    // The limit follows the window.
    w.window->resize(800, 400);
    // 0.85 of the new height 400 is 340. The check polls, so the dialog may be laid out again in a
    // later turn of the event loop.
    QTRY_VERIFY(dialog->height() <= 340);
    route->close();
}

// The counterpart of the height limit: in a window 600 px high the limit is 510, far above this
// dialog, so its height comes from the content alone.
void DialogsTest::frameGrowsToItsContentAndWidth()
{
    HostWindow w;
    QVERIFY(w.show());
    AppDialogOptions options;
    options.width = 420;
    DialogRoute* route = openDialog(w.window.get(), new AppDialog("Short", fixedBody(60), options));
    auto* dialog = qobject_cast<AppDialog*>(route->content());
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->width(), 420);
    // 40 header + 1 divider + 16 + 60 + 16.
    QCOMPARE(dialog->height(), 133);
    route->close();
}

void DialogsTest::submitKey_data()
{
    QTest::addColumn<bool>("withSubmit");
    // Key and modifiers travel as int: the rows cast the enums to int and submitKey() casts them
    // back. Column type, streamed value and QFETCH type have to agree, because Qt Test checks them
    // at run time.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("inField");
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("return") << true << int(Qt::Key_Return) << 0 << false << 1 << false;
    QTest::newRow("return in a field") << true << int(Qt::Key_Return) << 0 << true << 1 << false;
    QTest::newRow("shift+return") << true << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true << 0 << false;
    QTest::newRow("ctrl+return") << true << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0 << false;
    // The Enter key of the numeric keypad is a key code of its own and carries the keypad
    // modifier. It is expected to submit nothing, unlike plain Return.
    QTest::newRow("keypad enter") << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 0 << false;
    QTest::newRow("no submit action") << false << int(Qt::Key_Return) << 0 << true << 0 << false;
    // A multi-line field would take Return for a new line.
    QTest::newRow("return in a multi-line field") << true << int(Qt::Key_Return) << 0 << true << 1 << true;
    QTest::newRow("shift+return in a multi-line field") << true << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true
                                                        << 0 << true;
    QTest::newRow("a multi-line field without submit action") << false << int(Qt::Key_Return) << 0 << true << 0 << true;
}

void DialogsTest::submitKey()
{
    QFETCH(bool, withSubmit);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, inField);
    QFETCH(int, calls);
    QFETCH(bool, multiLine);
    HostWindow w;
    QVERIFY(w.show());
    int submitted = 0;
    // The two editor pointers have no common type for the conditional operator, so one is cast to
    // QWidget* and the other then converts by itself.
    QWidget* field = multiLine ? static_cast<QWidget*>(new QPlainTextEdit) : new QLineEdit;
    AppDialogOptions options;
    if (withSubmit) {
        // The counter is captured by reference and is destroyed before the window, which was
        // declared earlier. The route is closed at the end so that no dialog is left open to call
        // back into it.
        options.onSubmit = [&] { ++submitted; };
    }
    DialogRoute* route = openDialog(w.window.get(), new AppDialog("Name", field, options));
    QTRY_VERIFY(route->content()->isVisible());
    // With inField the editor gets the key first and the dialog must still act on it. Otherwise
    // the dialog itself has the focus and gets the key directly.
    QWidget* target = inField ? static_cast<QWidget*>(field) : route->content();
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // keyClick delivers its events before it returns, so the count is compared at once. This also
    // makes an expected 0 meaningful without waiting.
    QCOMPARE(submitted, calls);
    QVERIFY(route->isOpen()); // the dialog binds no other key to closing
    route->close();
}

void DialogsTest::heldReturnRepeatsSubmit()
{
    HostWindow w;
    QVERIFY(w.show());
    int submitted = 0;
    AppDialogOptions options;
    options.onSubmit = [&] { ++submitted; };
    auto* field = new QLineEdit;
    DialogRoute* route = openDialog(w.window.get(), new AppDialog("Name", field, options));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyPress(field, Qt::Key_Return);
    // A second press with no release between them stands for a key held down. Both presses count,
    // hence 2, and the single release afterwards leaves the key up.
    QTest::keyPress(field, Qt::Key_Return);
    QTest::keyRelease(field, Qt::Key_Return);
    QCOMPARE(submitted, 2);
    route->close();
}

void DialogsTest::closeButtonDismissesRoute()
{
    HostWindow w;
    QVERIFY(w.show());
    DialogRoute* route = openDialog(w.window.get(), new AppDialog("Title", fixedBody(20)));
    // Starts as a valid value on purpose. Only a finished signal carrying an empty QVariant makes
    // it invalid, so a signal that never came would leave the string in place and fail the check
    // below.
    QVariant result = QStringLiteral("untouched");
    connect(route, &DialogRoute::finished, this, [&](const QVariant& r) { result = r; });
    auto* dialog = qobject_cast<AppDialog*>(route->content());
    QCOMPARE(dialog->closeButton()->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QVERIFY(!result.isValid());
    // Checked without polling: the route has to be off the host by the time the click returns.
    QVERIFY(!w.host->topRoute());
}

void DialogsTest::aTitleCutShortShowsWholeAsItsTooltip_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("tooltip");
    QTest::newRow("a title that fits") << "Invite People" << false;
    // Gives 9 + 6 × 25 = 159 characters, far more than a 420 px dialog can show on one line,
    // whatever the usual interface font.
    QTest::newRow("a title cut short") << QStringLiteral("Role for ") + QStringLiteral("a very long display name ").repeated(6)
                                       << true;
}

// A title too long for the dialog is cut with an ellipsis, and pointing at it shows it whole;
// one shown whole brings up no tooltip.
void DialogsTest::aTitleCutShortShowsWholeAsItsTooltip()
{
    QFETCH(QString, title);
    QFETCH(bool, tooltip);
    HostWindow w;
    QVERIFY(w.show());
    AppDialogOptions options;
    options.width = 420;
    DialogRoute* route = openDialog(w.window.get(), new AppDialog(title, fixedBody(20), options));
    auto* dialog = qobject_cast<AppDialog*>(route->content());
    detail::ElidedLabel* label = dialog->findChild<detail::ElidedLabel*>();
    QVERIFY(label);
    // Whether the title is cut depends on the width the label was given, so the tooltip is asked
    // for only after layout has set one.
    QTRY_VERIFY(label->isVisible() && label->width() > 0);
    QCOMPARE(test::shownToolTip(label), tooltip ? title : QString());
}

// The body's frame is no stop of the Tab chain: a reader would land on a nameless filler
// there and say nothing.
void DialogsTest::tabStopsOnlyOnControls()
{
    HostWindow w;
    QVERIFY(w.show());
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* field = new QLineEdit(body);
    // A line edit has no caption to take a name from, and the loop below rejects a stop without an
    // accessible name.
    field->setAccessibleName(QStringLiteral("Channel name"));
    column->addWidget(field);
    AppDialogOptions options;
    options.actions = {new AppDialogAction(QStringLiteral("Create"), [] {})};
    options.scrollable = true;
    DialogRoute* route = openDialog(w.window.get(), new AppDialog("Create Channel", body, options));
    QTRY_VERIFY(route->content()->isVisible());
    // The walk starts from whatever the dialog focused when it opened, so something has to hold
    // the focus first.
    QTRY_VERIFY(QApplication::focusWidget());
    QStringList stops;
    // Six stops are looked at with five presses of Tab: the first round reads the initial focus.
    // The order of the stops is not checked, only that each has a name and that both controls turn
    // up.
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            test::press(Qt::Key_Tab);
        }
        QWidget* at = QApplication::focusWidget();
        QVERIFY(at);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(at);
        QVERIFY2(!iface->text(QAccessible::Name).isEmpty(),
                 qPrintable(QStringLiteral("a nameless stop: ") + QString::fromLatin1(at->metaObject()->className())));
        stops << iface->text(QAccessible::Name);
    }
    QVERIFY2(stops.contains(QStringLiteral("Channel name")) && stops.contains(QStringLiteral("Create")),
             qPrintable(stops.join('|')));
    route->close();
}

void DialogsTest::actionLook_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("danger");
    QTest::addColumn<int>("kind");
    QTest::newRow("plain: outlined") << false << false << int(detail::ButtonKind::outlined);
    QTest::newRow("primary: filled") << true << false << int(detail::ButtonKind::filled);
    QTest::newRow("danger") << false << true << int(detail::ButtonKind::danger);
    // With both flags set the danger look is expected, so a destructive action that is also the
    // main one still stands out.
    QTest::newRow("danger wins over primary") << true << true << int(detail::ButtonKind::danger);
}

void DialogsTest::actionLook()
{
    QFETCH(bool, primary);
    QFETCH(bool, danger);
    QFETCH(int, kind);
    ThemedWindow w;
    auto* action = w.add(new AppDialogAction("Go", [] {}, {.primary = primary, .danger = danger}));
    auto* disabled = w.add(new AppDialogAction("Go"));
    QVERIFY(w.show());
    QCOMPARE(int(action->kind()), kind);
    QCOMPARE(action->height(), 28);
    QVERIFY(!disabled->isEnabled()); // no action: disabled
    const HalvoColors& c = HalvoColors::dark();
    // The button is 28 px high, so this point lies halfway down and close to the left edge, where
    // the fill shows rather than the label.
    const QColor fill = pixelAt(action, QPoint(3, 14));
    if (kind == int(detail::ButtonKind::danger)) {
        QVERIFY(near(fill, c.danger));
    } else if (kind == int(detail::ButtonKind::filled)) {
        QVERIFY(near(fill, c.accent));
    } else {
        // An outlined button has no exact colour to compare with, so it is enough that it is
        // neither of the two fills. The colour found is printed on failure.
        QVERIFY2(!near(fill, c.accent) && !near(fill, c.danger), qPrintable(fill.name()));
    }
}

void DialogsTest::busyActionIgnoresPresses()
{
    ThemedWindow w;
    int presses = 0;
    auto* action = w.add(new AppDialogAction("Save", [&] { ++presses; }, {.primary = true, .busy = true}));
    QVERIFY(w.show());
    QVERIFY(action->isBusy());
    QVERIFY(!action->isActive());
    QTest::mouseClick(action, Qt::LeftButton);
    // click() triggers the button from code without a mouse event, so both ways of pressing are
    // covered while it is busy.
    action->click();
    QCOMPARE(presses, 0);
    // A busy button keeps its fill; only the label gives way to the spinner.
    QVERIFY(near(pixelAt(action, QPoint(3, 14)), HalvoColors::dark().accent));
    // The new options replace the old ones as a whole: busy is left out and falls back to false.
    // The count of exactly 1 afterwards shows that the callback survived and that the earlier
    // presses were dropped, not saved up.
    action->setOptions({.primary = true});
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(presses, 1);
}

void DialogsTest::confirmResult_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("result");
    QTest::newRow("confirm button") << "confirm" << true;
    QTest::newRow("return") << "return" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("close button") << "close" << false;
    // This row has no branch of its own in confirmResult() and takes the final else. A new way of
    // closing needs its own branch there, or it would be tested as a click outside.
    QTest::newRow("click outside") << "outside" << false;
}

void DialogsTest::confirmResult()
{
    QFETCH(QString, how);
    QFETCH(bool, result);
    HostWindow w;
    QVERIFY(w.show());
    // Empty until the task delivers, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> answer;
    auto task = showConfirmDialog(w.window.get(), "Kick member?", "They can join again with an invite.", "Kick");
    task.then([&](bool r) { answer = r; });
    // Read without waiting, so the dialog has to be on the host when showConfirmDialog returns,
    // even though its answer comes later.
    AppDialog* dialog = w.top();
    QVERIFY(dialog);
    QCOMPARE(dialog->maxWidth(), 420);
    QTRY_VERIFY(dialog->isVisible());
    const QList<AppDialogAction*> actions = dialog->findChildren<AppDialogAction*>();
    QCOMPARE(actions.size(), 2);
    // The buttons are told apart by label, not by position. If the list is Kick, Cancel, the first
    // is not "Cancel", so cancel becomes the second and confirm the first; in the reverse order
    // the two swap.
    AppDialogAction* cancel = actions.at(0)->label() == "Cancel" ? actions.at(0) : actions.at(1);
    AppDialogAction* confirm = cancel == actions.at(0) ? actions.at(1) : actions.at(0);
    QCOMPARE(confirm->label(), QStringLiteral("Kick"));
    QCOMPARE(confirm->kind(), detail::ButtonKind::danger);
    QCOMPARE(cancel->kind(), detail::ButtonKind::outlined);
    if (how == "confirm") {
        QTest::mouseClick(confirm, Qt::LeftButton);
    } else if (how == "cancel") {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == "return") {
        QTest::keyClick(dialog, Qt::Key_Return);
    } else if (how == "escape") {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (how == "close") {
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    } else {
        // The click goes to the native window, so Qt itself finds the widget under the point as it
        // does for a real one. The point is in the top left corner of an 800 × 600 window, outside
        // a dialog at most 420 px wide.
        QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The answer passes through a coroutine and may arrive in a later turn of the event loop.
    // Waiting for it also makes the dereference below valid.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, result);
    QVERIFY(!w.host->topRoute());
}

void DialogsTest::confirmShowsPlainText()
{
    HostWindow w;
    QVERIFY(w.show());
    std::optional<bool> answer;
    auto task = showConfirmDialog(w.window.get(), "Remove <b>Ann</b>?", "<img src=x> & <i>friends</i>", "Remove");
    task.then([&](bool r) { answer = r; });
    AppDialog* dialog = w.top();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("Remove <b>Ann</b>?"));
    // The cast is on the body itself, so the message label has to be the whole body and not a
    // child of some container.
    auto* message = qobject_cast<QLabel*>(dialog->body());
    QVERIFY(message);
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QCOMPARE(message->text(), QStringLiteral("<img src=x> & <i>friends</i>"));
    // Closing the route without giving a result has to end the task with false, the same as
    // cancelling, so the caller is not left waiting.
    w.host->topRoute()->close();
    QTRY_COMPARE(answer, std::optional<bool>(false));
}

void DialogsTest::errorViewSentenceAndRetry_data()
{
    QTest::addColumn<QString>("error"); // "" for a failure that is not a request failure
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QString>("sentence");
    // The exception's own text, "boom", must not reach the user: a failure that is not a request
    // failure gets the general sentence.
    QTest::newRow("other failure, no retry") << QString() << false << "Request failed — please try again.";
    QTest::newRow("server's sentence, retry") << "Name is taken" << true << "Name is taken";
}

void DialogsTest::errorViewSentenceAndRetry()
{
    QFETCH(QString, error);
    QFETCH(bool, retry);
    QFETCH(QString, sentence);
    ThemedWindow w;
    std::exception_ptr failure = error.isEmpty() ? std::make_exception_ptr(std::runtime_error("boom"))
                                                 : std::make_exception_ptr(serverFailure(error));
    int retries = 0;
    // Stays empty when the row wants no retry, and an empty function has to give a view without a
    // retry button.
    std::function<void()> onRetry;
    if (retry) {
        onRetry = [&] { ++retries; };
    }
    auto* view = w.add(new ApiErrorView(failure, onRetry));
    QVERIFY(w.show());
    QCOMPARE(view->message(), sentence);
    auto* label = view->findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), sentence);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(view->retryButton() != nullptr, retry);
    if (retry) {
        auto* button = qobject_cast<QAbstractButton*>(view->retryButton());
        QCOMPARE(button->text(), QStringLiteral("Try again"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(retries, 1);
    }
}

// Supplies main() with the application object that widgets need. The test class is declared in
// this source file, so its moc output is included after it.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
