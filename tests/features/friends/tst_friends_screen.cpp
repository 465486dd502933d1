/*
 * Drives the friends screen in a real window over the local backend, through mouse clicks and key
 * presses, and checks what rows, toasts, dialogs, focus and assistive tools then show. A test
 * builds its own fixture, so no state passes from one to the next. Most first call open(), which
 * signs in, waits for the lists and only then builds the screen; after that, rows are found by
 * username and buttons by their tooltip. Answers from the backend arrive through the event loop,
 * so their effects are waited for with the QTRY macros, and rows are looked up again after a
 * change rather than kept.
 */
#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "shared/widgets/lazy_list.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/friends/friends_fixture.h"
#include "features/friends/presentation/friends_table.h"
#include "features/friends/presentation/friends_cells.h"
#include "features/friends/presentation/friends_empty_state.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/search_field.h"
#include "features/friends/presentation/user_search_dialog.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;
using ostrim::testing::FriendsViewFixture;
using ostrim::testing::toastMessages;

namespace {

// Adds the screen to a signed-in session with a window. The helpers read the screen pointer, which
// is null until open() has run or the test has set it itself.
struct ScreenFixture : FriendsViewFixture {
    FriendsScreen* screen = nullptr;

    // The order matters: the lists are data before the screen is built, so a test can look up rows
    // without waiting, and the request log is emptied last, so that answered() counts only what
    // the test itself causes.
    void open()
    {
        signInAndLoad();
        screen = show(new FriendsScreen(c), QSize(900, 500));
        backend.clearRequests();
    }
    FriendsTable* table() const { return screen->table(); }

    // The row of that person in the segment shown now.
    detail::TableRow* row(const QString& username) const
    {
        // Searches only the items the list has built in the current segment. An item holds a
        // friend or blocked user in person, or a request; one with neither gets a null name, which
        // matches no username. The result is null when nobody matches or the item's content is not
        // a TableRow, so callers check it, or wait until it is set.
        for (detail::TableItemView* item : table()->builtItems()) {
            const FriendsTableItem& it = item->item();
            const QString name = it.person ? it.person->username : it.request ? it.request->username : QString();
            if (name == username) {
                return qobject_cast<detail::TableRow*>(item->content());
            }
        }
        return nullptr;
    }
    void press(const QString& username, const QString& action)
    {
        // Goes by the tooltip, which names the action alone; the accessible name also carries the
        // person, as in "Cancel Dee". Returning right after the click keeps the loop off buttons
        // the click may have removed, and keeps a successful press from reaching the QFAIL below.
        detail::TableRow* r = row(username);
        QVERIFY(r);
        for (detail::RowAction* a : r->actions()) {
            if (a->toolTipText() == action) {
                QTest::mouseClick(a, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no such action");
    }
    AppDialog* confirmation() const
    {
        // Null means that no AppDialog is on top: either no route is open or its content is of
        // another type. Tests use that both to wait for the question and to wait for it to go.
        DialogRoute* top = DialogHost::forContext(screen)->topRoute();
        return top ? qobject_cast<AppDialog*>(top->content()) : nullptr;
    }
    void answerConfirmation(const QString& label)
    {
        // The dialog may open some turns of the event loop after the click that asked for it, so
        // it is waited for before its buttons are searched.
        QTRY_VERIFY(confirmation());
        for (AppDialogAction* a : confirmation()->findChildren<AppDialogAction*>()) {
            if (a->label() == label) {
                QTest::mouseClick(a, Qt::LeftButton);
                return;
            }
        }
        QFAIL("no such answer");
    }
};

} // namespace

class FriendsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows Bo through two live statuses. The segments are all, online, pending and blocked, at
    // indexes 0 to 3, and the same order holds for segmentButtons() and for FriendsSegment.
    void theSegmentsShowTheirRowsAndActions()
    {
        ScreenFixture f;
        f.open();
        // Live presence wins over the loaded status, both ways.
        auto& live = f.c.read(userPresenceProvider.ref());
        // The presence map is set as a whole, so it is copied first and one entry replaced; the
        // other users' statuses stay as they were.
        auto setBo = [&](UserStatus status) {
            PresenceMap presence = live.value();
            presence.insert(f.other.id, status);
            live.set(presence);
        };
        setBo(UserStatus::offline);
        // With Bo offline: one friend, nobody online, two requests (Cy's and the one to Dee) and
        // one blocked user, Eve. Cy's request has a row among all as well, but the count there
        // stays 1, since it covers friends only.
        const QList<int> counts{1, 0, 2, 1};
        for (int i = 0; i < counts.size(); ++i) {
            QCOMPARE(f.table()->segmentButtons().at(i)->count(), counts.at(i));
            // A reader hears the count drawn beside the tab's label.
            const QString name = f.table()->segmentButtons().at(i)->accessibleName();
            // A zero is left out of the name, so it holds no comma; a count of 2 makes it end in
            // ", 2".
            QVERIFY2(counts.at(i) == 0 ? !name.contains(QLatin1Char(','))
                                       : name.endsWith(QStringLiteral(", %1").arg(counts.at(i))),
                     qPrintable(name));
        }
        QVERIFY(f.row(QStringLiteral("cy")) && f.row(QStringLiteral("bo")));
        QCOMPARE(qobject_cast<detail::StatusCell*>(f.row(QStringLiteral("bo"))->cell(1))->text(), QStringLiteral("Offline"));
        // Column 3 reads "now" only while the friend is live: not here with Bo offline, but below
        // once he is idle.
        QVERIFY(f.row(QStringLiteral("bo"))->cellText(3) != QStringLiteral("now"));
        // Idle counts as online: the second tab goes from 0 to 1 and Bo's row appears there, while
        // Cy's request, shown among all, does not.
        setBo(UserStatus::idle);
        QCOMPARE(f.table()->segmentButtons().at(1)->count(), 1);
        QTest::mouseClick(f.table()->segmentButtons().at(1), Qt::LeftButton);
        QCOMPARE(f.table()->segment(), FriendsSegment::online);
        QVERIFY(!f.row(QStringLiteral("cy")));
        QCOMPARE(qobject_cast<detail::StatusCell*>(f.row(QStringLiteral("bo"))->cell(1))->text(), QStringLiteral("Idle"));
        QCOMPARE(f.row(QStringLiteral("bo"))->cellText(3), QStringLiteral("now"));

        QTest::mouseClick(f.table()->segmentButtons().at(2), Qt::LeftButton);
        // The direction of a request decides its buttons: one that Ada sent can only be cancelled,
        // one she received can be accepted or declined.
        QCOMPARE(f.row(QStringLiteral("dee"))->actions().size(), 1);
        QCOMPARE(f.row(QStringLiteral("dee"))->actions().first()->toolTipText(), QStringLiteral("Cancel"));
        QCOMPARE(f.row(QStringLiteral("dee"))->actions().first()->accessibleName(), QStringLiteral("Cancel Dee"));
        QCOMPARE(f.row(QStringLiteral("cy"))->actions().size(), 2);
        // No pending person matches "zz", so the empty state takes the place of the rows. The tab
        // still counts 2, because its number comes from the whole list and not from what the
        // filter lets through.
        QTest::keyClicks(f.table()->filterField()->field(), QStringLiteral("zz"));
        QCOMPARE(f.table()->emptyState()->title(), QStringLiteral("Nothing pending"));
        QCOMPARE(f.table()->segmentButtons().at(2)->count(), 2);
    }

    // A row's action glyphs read before the pointer reaches the row: as large as the other
    // glyphs of the client and in a colour that stands out from the row's background.
    void aStatusLineCutShortShowsWholeAsItsTooltip_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("tooltip");
        QTest::newRow("a status that fits") << "Reading" << false;
        QTest::newRow("a status cut short") << "Away until the release is out, then on holiday for a fortnight" << true;
    }
    // A friend's status line too long for its column is cut with an ellipsis, and pointing at
    // it shows it whole; a line shown whole brings up no tooltip.
    void aStatusLineCutShortShowsWholeAsItsTooltip()
    {
        QFETCH(QString, status);
        QFETCH(bool, tooltip);
        ScreenFixture f;
        // Written into the backend's store before open(), because the friends list is loaded
        // during sign-in and the status has to be in that first answer.
        f.backend.store().users[f.other.id].insert("status_text", status);
        f.open();
        QTRY_VERIFY(f.row(QStringLiteral("bo")));
        auto* cell = qobject_cast<detail::StatusCell*>(f.row(QStringLiteral("bo"))->cell(1));
        // The cell's text() is the whole status even when the drawn line is cut, so this check
        // holds for both rows; only the tooltip tells them apart.
        QCOMPARE(cell->text(), status);
        QCOMPARE(test::shownToolTip(cell), tooltip ? status : QString());
    }

    // Measures the glyphs from the pixels drawn, not from a size the button reports, so an icon
    // with wide empty margins or a faint colour fails even if its button is large.
    void theRowActionsAreLargeAndClear()
    {
        ScreenFixture f;
        f.open();
        QTRY_VERIFY(f.row(QStringLiteral("bo")));
        QTest::mouseMove(f.table()->segmentButtons().first()); // away from the rows
        for (detail::RowAction* action : f.row(QStringLiteral("bo"))->actions()) {
            QTRY_VERIFY(action->isVisible());
            const QImage shown = test::shownOver(action);
            // A pixel near the corner, outside the glyph, stands for the background that all the
            // others are compared with.
            const QColor background = shown.pixelColor(1, 1);
            QRect ink;
            // A contrast ratio is never below 1, the value of two equal colours, so this is the
            // neutral start for the maximum.
            double strongest = 1;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const double contrast = test::contrastRatio(shown.pixelColor(x, y), background);
                    // Pixels at 1.5 or less are taken as background or faint edge smoothing and
                    // don't widen the box. The box grows to hold each pixel that passes: (10, 12)
                    // and (25, 20) alone give one of 16 by 9.
                    if (contrast > 1.5) {
                        ink |= QRect(x, y, 1, 1);
                    }
                    strongest = std::max(strongest, contrast);
                }
            }
            // The image is in device pixels, so the limit scales with the display: 15 at a ratio
            // of 1, 30 at a ratio of 2. Reaching it in one direction is enough, which lets a flat
            // or a narrow glyph pass.
            const qreal ratio = shown.devicePixelRatio();
            QVERIFY2(ink.width() >= 15 * ratio || ink.height() >= 15 * ratio,
                     qPrintable(QStringLiteral("%1: %2x%3").arg(action->toolTipText()).arg(ink.width()).arg(ink.height())));
            QVERIFY2(strongest >= 3, qPrintable(QStringLiteral("%1: %2").arg(action->toolTipText()).arg(strongest)));
        }
        test::grabInBothThemes(f.screen->window(), QStringLiteral("friends-actions"));
    }

    // The segments are tabs, one stop walked with Left and Right; the rows and their actions
    // are another, walked with Up and Down; every action names the person it acts on, and
    // Return on a friend opens the conversation.
    void keyboardWalksTheSegmentsAndTheRows()
    {
        using test::press;
        // One long walk in which each step starts from the focus the last one left, so a key added
        // or taken out shifts every check after it.
        ScreenFixture f;
        f.open();
        QWidget* add = nullptr;
        for (auto* b : f.screen->findChildren<detail::KitButton*>()) {
            if (b->label() == QLatin1String("Add friend")) {
                add = b;
            }
        }
        QVERIFY(add);
        // Focus starts on the button just before the tabs, so that the first Tab shows where the
        // keyboard enters them: at the selected segment, index 0.
        add->setFocus(Qt::TabFocusReason);
        const QList<detail::SegmentButton*> segments = f.table()->segmentButtons();
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), segments.at(0));
        QCOMPARE(test::accessible(segments.at(0))->role(), QAccessible::PageTab);
        QVERIFY(test::accessible(segments.at(0))->state().selected);
        // Three presses take the focus from index 0 to 3. The segment shown is checked after Space
        // there, and again after Home and Return at the first tab, so both keys are proven to
        // select.
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), segments.at(3));
        press(Qt::Key_Space);
        QCOMPARE(f.table()->segment(), FriendsSegment::blocked);
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        QCOMPARE(f.table()->segment(), FriendsSegment::all);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.table()->filterField()->field());
        // The filter's box rings the field, not only its caret; a click shows no ring.
        detail::SearchField* filter = f.table()->filterField();
        // Two points at half height, 3 pixels apart: one on the box's edge, where a ring is drawn,
        // and one just inside it. A ring gives them a contrast of at least 3; without one they are
        // nearly the same colour, below 1.2.
        const QPoint onEdge(1, filter->height() / 2);
        const QPoint inside(4, filter->height() / 2);
        QVERIFY(test::markContrast(filter, onEdge, inside) >= 3.0);
        test::grabInBothThemes(f.screen->window(), QStringLiteral("focus-friends-filter"));
        filter->field()->clearFocus();
        QVERIFY(test::markContrast(filter, onEdge, inside) < 1.2);
        QTest::mouseClick(filter->field(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), filter->field());
        QVERIFY(test::markContrast(filter, onEdge, inside) < 1.2);
        // The click left the field focused without a ring. Going back one stop and forward again
        // returns to it by keyboard, and the walk goes on from there.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), filter->field());
        press(Qt::Key_Tab);
        // The first row of the list is Cy's request, above the friend Bo, so it takes the focus
        // when Tab enters the list.
        detail::TableRow* cy = f.row(QStringLiteral("cy"));
        QCOMPARE(QApplication::focusWidget(), cy);
        QCOMPARE(test::accessible(cy)->text(QAccessible::Name), QStringLiteral("Cy"));
        QVERIFY(test::markContrast(cy, QPoint(3, cy->height() / 2), QPoint(6, cy->height() / 2)) >= 3.0);
        // Down visits a row's buttons before the next row: Cy, Accept Cy, Decline Cy, Bo, Message
        // Bo. The Up that follows goes back from the button to Bo's row, so that Return acts on
        // the row and not on its button.
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Accept Cy"));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Decline Cy"));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.row(QStringLiteral("bo")));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Message Bo"));
        press(Qt::Key_Up);
        press(Qt::Key_Return);
        QTRY_VERIFY(f.location().startsWith(QStringLiteral("/dm/")));
    }

    void removingAFriendAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("confirmed") << "Remove" << true;
        QTest::newRow("cancelled") << "Cancel" << false;
    }
    void removingAFriendAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, removed);
        ScreenFixture f;
        f.open();
        f.press(QStringLiteral("bo"), QStringLiteral("Remove friend"));
        QTRY_VERIFY(f.confirmation());
        QCOMPARE(f.confirmation()->title(), QStringLiteral("Remove friend?"));
        f.answerConfirmation(answer);
        QTRY_VERIFY(!f.confirmation());
        // The path is spelled out in full because answered() compares it for equality, unlike the
        // injections, which match a part of it.
        const QString path = "/friends/" + f.other.id + "/remove";
        if (removed) {
            // Until the answer is in and the row has gone, however long a loaded machine takes.
            QTRY_COMPARE(f.answered(QStringLiteral("DELETE"), path), 1);
            QTRY_VERIFY(!f.row(QStringLiteral("bo")));
        } else {
            // That something does not happen can't be waited for with a condition, so the test
            // lets time pass and then checks that the log is still empty and the row still there.
            ScreenFixture::settle(); // a while in which no removal may be sent
            QCOMPARE(f.answered(QStringLiteral("DELETE"), path), 0);
            QVERIFY(f.row(QStringLiteral("bo")));
        }
        QVERIFY(toastMessages(f.screen).isEmpty());
    }

    // Each action catches its failure and says so in its own words.
    void aFailedActionToastsItsText_data()
    {
        // The segment is the number of a FriendsSegment, and the path is a part of the request's
        // path that the injected failure looks for. Decline and Cancel share the /reject request
        // and so also the toast, though one acts on a received request and the other on a sent
        // one.
        QTest::addColumn<int>("segment");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("toast");
        QTest::newRow("message") << 0 << "bo" << "Message" << "POST" << "/dms" << "Could not open that conversation";
        QTest::newRow("remove") << 0 << "bo" << "Remove friend" << "DELETE" << "/remove" << "Could not remove that friend";
        QTest::newRow("accept") << 0 << "cy" << "Accept" << "POST" << "/accept" << "Could not accept that request";
        QTest::newRow("decline") << 2 << "cy" << "Decline" << "DELETE" << "/reject" << "Could not update that request";
        QTest::newRow("cancel") << 2 << "dee" << "Cancel" << "DELETE" << "/reject" << "Could not update that request";
        QTest::newRow("unblock") << 3 << "eve" << "Unblock" << "DELETE" << "/friends/block/" << "Could not unblock that person";
    }
    void aFailedActionToastsItsText()
    {
        QFETCH(int, segment);
        QFETCH(QString, person);
        QFETCH(QString, action);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        ScreenFixture f;
        f.open();
        f.table()->setSegment(FriendsSegment(segment));
        // Injected only after open(), so that the failure meets the action's own request and none
        // of those that load the lists.
        f.injectFailure(method, path);
        f.press(person, action);
        // Of these actions only the removal asks first; its request isn't sent until the dialog is
        // answered.
        if (action == QLatin1String("Remove friend")) {
            f.answerConfirmation(QStringLiteral("Remove"));
        }
        QTRY_COMPARE(toastMessages(f.screen), QStringList{toast});
        // A failure leaves everything in place: the person keeps the row, and the failed attempt
        // to open a conversation does not leave /home.
        QVERIFY(f.row(person));
        QCOMPARE(f.location(), QStringLiteral("/home"));
    }

    void theActionsChangeTheLists()
    {
        ScreenFixture f;
        f.open();
        f.press(QStringLiteral("cy"), QStringLiteral("Accept"));
        // The number of buttons can't tell when Cy has become a friend, since a received request
        // has two as well. The first button can: it changes from Accept to Message. The null check
        // comes first because the row may be missing while the lists change.
        QTRY_VERIFY(f.row(QStringLiteral("cy")) && f.row(QStringLiteral("cy"))->actions().size() == 2 &&
                    f.row(QStringLiteral("cy"))->actions().first()->toolTipText() == QStringLiteral("Message"));
        f.table()->setSegment(FriendsSegment::blocked);
        f.press(QStringLiteral("eve"), QStringLiteral("Unblock"));
        QTRY_COMPARE(toastMessages(f.screen), QStringList{"Unblocked Eve"});
        // Eve was the only blocked user, so unblocking her empties the segment.
        QCOMPARE(f.table()->emptyState()->title(), QStringLiteral("Nobody blocked"));
        f.table()->setSegment(FriendsSegment::all);
        f.press(QStringLiteral("bo"), QStringLiteral("Message"));
        QTRY_VERIFY(f.location().startsWith(QStringLiteral("/dm/")));
        // Skips the four characters of "/dm/" to get the conversation's id, which must be that of
        // the first entry in the list of conversations.
        QCOMPARE(f.location().mid(4), f.c.read(dmsProvider.ref()).state().value().first().id);
    }

    // Accepted from the keyboard, the request's buttons go: the keyboard stays in the list,
    // not thrown to the filter, and a reader hears that it worked.
    void acceptingFromTheKeyboardStaysInTheListAndSaysSo()
    {
        ScreenFixture f;
        f.open();
        detail::RowAction* accept = nullptr;
        for (detail::RowAction* a : f.row(QStringLiteral("cy"))->actions()) {
            if (a->toolTipText() == QStringLiteral("Accept")) {
                accept = a;
            }
        }
        QVERIFY(accept);
        // A widget gets the keyboard focus only in an active window, so the window is activated
        // first and the focus waited for before a key is sent.
        f.screen->window()->activateWindow();
        accept->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(accept->hasFocus());
        // Started just before the key, so it holds only what is announced from then on. The
        // comparison at the end is with the whole list: a second announcement or a repeated one
        // fails it.
        test::AccessibleEventLog log;
        test::press(Qt::Key_Space);
        QTRY_VERIFY(f.row(QStringLiteral("cy")) && f.row(QStringLiteral("cy"))->actions().first()->toolTipText() == QStringLiteral("Message"));
        QTRY_VERIFY(f.table()->list()->isAncestorOf(QApplication::focusWidget()));
        QTRY_COMPARE(log.spoken(), QStringList{QStringLiteral("You and Cy are now friends.")});
    }

    // A row's buttons are reached from it sideways, as a message's parts are: Right walks
    // from the person to Accept and Decline, Left back, both stopping at the ends; Return
    // on Accept accepts, the keyboard stays in the list and a reader hears it.
    void aRequestsButtonsAreReachedSidewaysAndReturnAccepts()
    {
        using test::press;
        ScreenFixture f;
        f.open();
        f.screen->window()->activateWindow();
        // Starting in the filter, the stop before the list, a single Tab enters the list at Cy's
        // row.
        f.table()->filterField()->field()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(f.table()->filterField()->field()->hasFocus());
        press(Qt::Key_Tab);
        detail::TableRow* cy = f.row(QStringLiteral("cy"));
        QCOMPARE(QApplication::focusWidget(), cy);
        const auto focused = [] { return QApplication::focusWidget()->accessibleName(); };
        // Each pair is a key and the name that has the focus after it. The first Left, on the row
        // itself, and the second Right on Decline go nowhere, which shows that the walk doesn't
        // wrap. The last step ends on Accept, where Return is pressed next.
        for (const auto& [key, name] : QList<std::pair<Qt::Key, QString>>{{Qt::Key_Left, QStringLiteral("Cy")},
                                                                          {Qt::Key_Right, QStringLiteral("Accept Cy")},
                                                                          {Qt::Key_Right, QStringLiteral("Decline Cy")},
                                                                          {Qt::Key_Right, QStringLiteral("Decline Cy")},
                                                                          {Qt::Key_Left, QStringLiteral("Accept Cy")},
                                                                          {Qt::Key_Left, QStringLiteral("Cy")},
                                                                          {Qt::Key_Right, QStringLiteral("Accept Cy")}}) {
            press(key);
            QCOMPARE(focused(), name);
        }
        QCOMPARE(test::accessible(QApplication::focusWidget())->role(), QAccessible::PushButton);
        test::AccessibleEventLog log;
        press(Qt::Key_Return);
        QTRY_VERIFY(f.row(QStringLiteral("cy")) && f.row(QStringLiteral("cy"))->actions().first()->toolTipText() == QStringLiteral("Message"));
        QTRY_VERIFY(f.table()->list()->isAncestorOf(QApplication::focusWidget()));
        QTRY_COMPARE(log.spoken(), QStringList{QStringLiteral("You and Cy are now friends.")});
        // Now a friend, the row offers a friend's buttons the same way.
        KeyboardList::focusRow(f.row(QStringLiteral("cy")));
        press(Qt::Key_Right);
        QCOMPARE(focused(), QStringLiteral("Message Cy"));
    }

    void aFailedFirstLoadOffersARetryInItsSegmentOnly()
    {
        ScreenFixture f;
        // The failure has to be in place before signing in, since that starts the load. For the
        // same reason open() can't be used: it waits until all three lists are data, and the
        // blocked one isn't going to be.
        f.injectFailure(QStringLiteral("GET"), QStringLiteral("/friends/blocked"));
        f.signIn();
        QTRY_VERIFY(f.blocked().state().hasError() && f.friends().state().isData());
        f.screen = f.show(new FriendsScreen(f.c), QSize(900, 500));
        QVERIFY(f.row(QStringLiteral("bo")));
        f.table()->setSegment(FriendsSegment::blocked);
        // Searched within the body of the segment shown, so an error view elsewhere on the screen
        // would not count.
        auto* error = f.table()->shownBody()->findChild<ApiErrorView*>();
        QVERIFY(error && error->retryButton());
        // The injected failure was used up by the first load, so the retry reaches the backend and
        // brings Eve's row.
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(f.row(QStringLiteral("eve")));
    }

    void addFriendOpensTheUserSearch()
    {
        ScreenFixture f;
        f.open();
        QTest::mouseClick(f.screen->addFriendButton(), Qt::LeftButton);
        DialogHost* host = DialogHost::forContext(f.screen);
        // The dialog is recognised by its type, not by its title, and waited for because it may
        // open after the click has returned.
        QTRY_VERIFY(host->topRoute() && qobject_cast<UserSearchDialog*>(host->topRoute()->content()));
        // A reader meets it as a dialog named by its title.
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(host->topRoute()->content());
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Find Users"));
    }
};

// Creates a QApplication, which widgets need.
QTEST_MAIN(FriendsScreenTest)
#include "tst_friends_screen.moc"
