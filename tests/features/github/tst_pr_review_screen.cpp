/*
 * Drives the pull request screen, the diff viewer and the event card against the local backend,
 * checking what they show, what they send and how the keyboard and screen readers move through
 * them. A test of the screen first puts bindings, pull requests and injected answers into the
 * backend and only then builds the screen, whose requests read that state. Replies come later, so
 * the QTRY_ macros wait for a widget or a text before the test goes on. The fixture with the
 * backend and window is made anew for each data row, and its static helpers search a screen for
 * what is visible.
 */
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>

#include "features/github/github_test_support.h"
#include "features/github/presentation/card_parts.h"
#include "features/github/presentation/diff_viewer.h"
#include "features/github/presentation/github_event_card.h"
#include "features/github/presentation/pr_empty_state.h"
#include "features/github/presentation/pr_list.h"
#include "features/github/presentation/pr_review_actions.h"
#include "features/github/presentation/pr_review_screen.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/line_text.h"
#include "shared/widgets/color_math.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_store.h"
#include "shared/widgets/widget_test_support.h"
#include "shared/keyboard_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

// Gives a pull request in the shape of GitHub's JSON, its title made from its number: pull(3) is
// "Change 3", which the list later names "#3 Change 3". The default login differs from the linked
// "ada-gh", so it counts as someone else's unless a test passes that name.
QJsonObject pull(int number, const QString& login = QStringLiteral("bob"))
{
    return {{"number", number}, {"title", QStringLiteral("Change %1").arg(number)}, {"user", QJsonObject{{"login", login}}},
            {"head", QJsonObject{{"ref", "feature"}}}, {"base", QJsonObject{{"ref", "main"}}}};
}

QJsonObject file(const QString& name, const QString& status, const QJsonValue& patch)
{
    QJsonObject f{{"filename", name}, {"status", status}, {"additions", 1}, {"deletions", 1}};
    // A null patch leaves the key out, as for a file without a diff. An empty string is not null
    // and would be put in.
    if (!patch.isNull()) {
        f.insert("patch", patch);
    }
    return f;
}

// Sets up what the screen tests share: an owned server, a linked GitHub login and a repository.
// The binding between server and repository is left to each test, because one case needs it
// missing.
struct ScreenFixture : ViewFixture {
    dev::GitHubReposModule& github = backend.module<dev::GitHubReposModule>();

    ScreenFixture()
    {
        window.window->resize(1100, 800);
        auto& store = backend.store();
        store.servers.insert("srv", {{"id", "srv"}, {"owner_id", account.id}});
        store.members["srv"].insert(account.id, {{"user_id", account.id}});
        // The "own pull request" row of reviewOutcome uses this same login as author, which is
        // what makes the backend refuse the approval.
        github.link(account.id, "ada-gh");
        github.addRepository("o/r");
        settled();
    }

    // Call this after the bindings, pull requests and injected answers are in place, since the
    // screen loads from them. The minimum size gives the list, the diff and the review panel room
    // side by side.
    PrReviewScreen* screen()
    {
        auto* s = show(new PrReviewScreen(c, QStringLiteral("srv")));
        s->setMinimumSize(1000, 700);
        return s;
    }

    static QString emptyTitle(QWidget* root)
    {
        // Gives "" both when there is no empty state and when it is hidden, so "" can stand for
        // "pull requests show". It is also "" while nothing has loaded yet, so wait for loading to
        // end first.
        auto* e = root->findChild<PrEmptyState*>();
        return e && e->isVisible() ? e->title() : QString();
    }

    static QString detailNumber(QWidget* root)
    {
        // Takes the first visible "prMeta" and cuts it at the first blank, so a text starting "#3
        // bob" gives "#3". A hidden one is passed over, and with none visible the result is empty.
        for (auto* t : root->findChildren<ostrim::detail::LineText*>("prMeta")) {
            if (t->isVisible()) {
                return t->text().section(u' ', 0, 0);
            }
        }
        return {};
    }

    // Gives the first visible panel, or nullptr before one is shown. Callers wait for a non-null
    // result before they use it.
    static PrReviewActions* panel(QWidget* root)
    {
        for (auto* p : root->findChildren<PrReviewActions*>()) {
            if (p->isVisible()) {
                return p;
            }
        }
        return nullptr;
    }
};

} // namespace

class PrReviewScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init() before each test function and again for each data row, so toasts, sent
    // requests and unused injected answers do not carry over.
    void init() { _f = std::make_unique<ScreenFixture>(); }
    // Dropped here and not left to the next init(), so the old window and backend are gone before
    // new ones are built.
    void cleanup() { _f.reset(); }

    // The setup word decides what the backend holds or fails at. The header is expected as soon as
    // the binding is known, so only the first two rows go without it.
    void boundOrNot_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("title"); // the empty state's, or "" when pull requests show
        QTest::addColumn<bool>("header");
        QTest::newRow("no binding") << "none" << "No repository bound" << false;
        QTest::newRow("bindings fail") << "bindingsFail" << "Could not load this server’s repository" << false;
        QTest::newRow("no open pull requests") << "empty" << "No open pull requests" << true;
        QTest::newRow("pull requests fail") << "pullsFail" << "Could not load pull requests" << true;
        QTest::newRow("files fail") << "filesFail" << "Could not load the diff" << true;
        QTest::newRow("pull requests") << "pulls" << "" << true;
    }
    void boundOrNot()
    {
        QFETCH(QString, setup);
        QFETCH(QString, title);
        QFETCH(bool, header);
        // "bindingsFail" is bound as well: the screen must report the failed request and not take
        // it for a server without a repository.
        if (setup != "none") {
            _f->github.bind("srv", "o/r", "c1", {"push"});
        }
        // The files are those of a pull request, so "filesFail" needs one to get as far as asking
        // for them.
        if (setup == "pulls" || setup == "filesFail") {
            _f->github.addPull("o/r", pull(1), {});
        }
        // Each failure is injected for one request and matched by method and path, so the other
        // requests are answered as usual.
        if (setup == "bindingsFail") {
            _f->backend.inject({"GET", "/github/webhooks", 1, 500});
        }
        if (setup == "pullsFail") {
            _f->backend.inject({"GET", "/pulls", 1, 502});
        }
        if (setup == "filesFail") {
            _f->backend.inject({"GET", "/files", 1, 500});
        }
        auto* s = _f->screen();
        // The spinner may be removed or only hidden, and either counts as loaded. This wait comes
        // first because the expected title "" would also match a screen still loading.
        QTRY_VERIFY(!s->findChild<QWidget*>("loadingSpinner") || !s->findChild<QWidget*>("loadingSpinner")->isVisible());
        QTRY_COMPARE(ScreenFixture::emptyTitle(s), title);
        QCOMPARE(s->findChild<QWidget*>("prHeader") != nullptr, header);
        // Without a header there may be no "repoName" to find, and reading its text would go
        // through a null pointer.
        if (header) {
            QCOMPARE(s->findChild<ostrim::detail::LineText*>("repoName")->text(), QStringLiteral("o/r"));
        }
    }

    // Choosing the third, then a refresh after it was merged: the first is chosen again.
    void refreshAfterTheChosenOneMerged()
    {
        _f->github.bind("srv", "o/r", "c1", {"push"});
        // Added as 3, 2, 1 and listed in that order, so row 0 is #3 and row 2 is #1. The rows used
        // below rest on this.
        for (int n : {3, 2, 1}) {
            _f->github.addPull("o/r", pull(n), {});
        }
        auto* s = _f->screen();
        QTRY_VERIFY(s->findChild<PrList*>());
        auto* list = s->findChild<PrList*>();
        QCOMPARE(list->highlighted(), std::optional<qint64>(3));
        // The row's rectangle is in the viewport's coordinates, so the click goes to the viewport
        // and not to the list around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(2).center());
        QTRY_COMPARE(ScreenFixture::detailNumber(s), QStringLiteral("#1"));
        QCOMPARE(list->highlighted(), std::optional<qint64>(1));

        // To the screen a merge is a pull request missing from the next answer, which removing it
        // from the backend brings about.
        _f->github.removePull("o/r", 1);
        QTest::mouseClick(s->findChild<QAbstractButton*>("refreshButton"), Qt::LeftButton);
        // The list is looked up afresh on each try, because a refresh may replace the widget. The
        // older pointer is not used from here on.
        QTRY_COMPARE(s->findChild<PrList*>()->pulls().size(), 2);
        QCOMPARE(s->findChild<PrList*>()->highlighted(), std::optional<qint64>(3));
        // The highlight is compared at once, as it comes with the new list, while the detail
        // beside it may still be loading.
        QTRY_COMPARE(ScreenFixture::detailNumber(s), QStringLiteral("#3"));
    }

    void titlesAndBranchesCutShortShowWholeAsTooltips_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("titleCut");
        QTest::addColumn<bool>("branchCut");
        // repeated(4) leaves a blank at the end, which trimmed() takes off. The branch name has no
        // blanks at all, so it is one long word.
        const QString longTitle = QStringLiteral("Make the reconnect loop back off on every failure ").repeated(4).trimmed();
        const QString longBranch = QStringLiteral("feature/reconnect-loop-backs-off-on-every-failure-of-the-socket-and-keeps-the-drafts-of-every-open-channel-for-later");
        QTest::newRow("both whole") << "Change 1" << "feature" << false << false;
        QTest::newRow("a long title") << longTitle << "feature" << true << false;
        QTest::newRow("a long branch") << "Change 1" << longBranch << false << true;
    }
    // A pull request's title or branches cut short, in its tile or in the header above its
    // files, show whole when pointed at; shown whole, they bring up no tooltip.
    void titlesAndBranchesCutShortShowWholeAsTooltips()
    {
        QFETCH(QString, title);
        QFETCH(QString, head);
        QFETCH(bool, titleCut);
        QFETCH(bool, branchCut);
        _f->github.bind("srv", "o/r", "c1", {"push"});
        // Title and head are replaced in an ordinary pull request. For the "both whole" row the
        // values are the ones pull(1) gives anyway.
        QJsonObject p = pull(1);
        p["title"] = title;
        p["head"] = QJsonObject{{"ref", head}};
        _f->github.addPull("o/r", p, {});
        auto* s = _f->screen();
        QTRY_VERIFY(s->findChild<PrList*>() && s->findChild<ostrim::detail::LineText*>("prTitle"));
        auto* list = s->findChild<PrList*>();
        const QString meta = QStringLiteral("bob · ") + head + QStringLiteral(" → main");
        // A tile has one tooltip for both its lines, so cutting either brings up the two together:
        // a long branch alone still shows "Change 1" above it.
        QCOMPARE(test::shownToolTip(list->viewport(), list->rowRect(0).center()),
                 titleCut || branchCut ? title + QLatin1Char('\n') + meta : QString());
        // In the header, title and branches are separate labels, and each answers only for its own
        // text.
        QCOMPARE(test::shownToolTip(s->findChild<ostrim::detail::LineText*>("prTitle")), titleCut ? title : QString());
        auto* header = s->findChild<ostrim::detail::LineText*>("prMeta");
        QCOMPARE(test::shownToolTip(header), branchCut ? header->text() : QString());
        // The label keeps the whole branch name in its text. Cutting short is a matter of drawing
        // only, which is why the tooltip can be compared with text().
        QVERIFY(header->text().contains(head));
    }

    // The list is one stop: Down moves the keyboard to the next tile, Return shows it; a
    // screen reader hears each tile as a list item, the one shown selected.
    void pullListFromTheKeyboard()
    {
        _f->github.bind("srv", "o/r", "c1", {"push"});
        for (int n : {3, 2, 1}) {
            _f->github.addPull("o/r", pull(n), {});
        }
        auto* s = _f->screen();
        QTRY_VERIFY(s->findChild<PrList*>());
        // The first detail must be in before the keyboard moves, or the check that Down leaves it
        // alone would prove nothing.
        QTRY_COMPARE(ScreenFixture::detailNumber(s), QStringLiteral("#3"));
        auto* list = s->findChild<PrList*>();
        auto* refresh = s->findChild<QWidget*>("refreshButton");
        // The focus is given with the reason Tab would have, and the next stop is then reached by
        // a real Tab, so the tab order itself is tested.
        refresh->setFocus(Qt::TabFocusReason);
        QTest::keyClick(refresh, Qt::Key_Tab);
        QVERIFY(list->hasFocus());
        QVERIFY(list->showsFocusRing());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-pr-list"));
        // Moving is not choosing: the keyboard is on row 1, which is #2, while #3 stays shown
        // until Return.
        QCOMPARE(ScreenFixture::detailNumber(s), QStringLiteral("#3"));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(ScreenFixture::detailNumber(s), QStringLiteral("#2"));
        QCOMPARE(list->highlighted(), std::optional<qint64>(2));
        // Showing another pull request must not take the keyboard out of the list, or the End key
        // below would go elsewhere.
        QVERIFY(list->hasFocus());
        // End goes to the last row, #1, and Space chooses it just as Return did.
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(ScreenFixture::detailNumber(s), QStringLiteral("#1"));

        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(a->role(), QAccessible::List);
        QCOMPARE(a->childCount(), 3);
        QStringList names;
        for (int i = 0; i < a->childCount(); ++i) {
            QCOMPARE(a->child(i)->role(), QAccessible::ListItem);
            // Index and parent are checked in both directions, since a reader walks down to an
            // item and back up to its list.
            QCOMPARE(a->indexOfChild(a->child(i)), i);
            QCOMPARE(a->child(i)->parent(), a);
            names << a->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(names, (QStringList{"#3 Change 3", "#2 Change 2", "#1 Change 1"}));
        QCOMPARE(a->child(0)->text(QAccessible::Description), QStringLiteral("bob · feature → main"));
        // Selected means the one shown and the focus child the one the keyboard is on. Both are
        // row 2 here, because Space has just chosen it.
        QVERIFY(a->child(2)->state().selected && !a->child(0)->state().selected);
        QCOMPARE(a->focusChild(), a->child(2));
        // Pressed by an assistive tool, as a click would.
        a->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(ScreenFixture::detailNumber(s), QStringLiteral("#3"));
    }

    // Tab walks the screen as it is seen: the header's Refresh, the list, the chosen pull
    // request's changed files, then its review panel from the comment down; also once another
    // pull request is chosen, whose files arrive after its panel is built.
    void tabFollowsTheScreen()
    {
        _f->github.bind("srv", "o/r", "c1", {"push"});
        for (int n : {2, 1}) {
            // Each pull request has a file named after its number, so the name of the first file
            // tells whose diff is on screen.
            _f->github.addPull("o/r", pull(n), QJsonArray{file(QStringLiteral("f%1.cpp").arg(n), "modified", "@@ -1 +1 @@\n-a\n+b")});
        }
        auto* s = _f->screen();
        // Accessible names in the order Tab should meet them. The list and the diff are one stop
        // each, whatever number of rows they hold.
        const QStringList seen{"Refresh", "Pull requests", "Changed files",
                               "Leave a review comment (required to request changes)", "Approve", "Request changes",
                               "Comment", "AI summary"};
        // Starts at Refresh, notes the name of the focused widget and presses Tab, until the focus
        // is back at Refresh or gone.
        auto walk = [s] {
            QStringList names;
            auto* refresh = s->findChild<QWidget*>("refreshButton");
            refresh->setFocus(Qt::TabFocusReason);
            // The limit of 12 names ends the walk if Tab gets caught in a loop that leaves Refresh
            // out.
            for (QWidget* w = refresh; w && names.size() < 12; w = QApplication::focusWidget()) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
                // A widget without an accessible interface is noted by its class name, so a failed
                // comparison says what the stray stop was.
                names << (a ? a->text(QAccessible::Name) : QString::fromLatin1(w->metaObject()->className()));
                QTest::keyClick(w, Qt::Key_Tab);
                if (QApplication::focusWidget() == refresh) {
                    break;
                }
            }
            return names;
        };
        // Looks for the visible viewer, since one belonging to another pull request may still
        // exist but be hidden.
        auto shownDiff = [s]() -> DiffViewer* {
            for (auto* d : s->findChildren<DiffViewer*>()) {
                if (d->isVisible()) {
                    return d;
                }
            }
            return nullptr;
        };
        // The panel can be there before the files. Walking before the diff is shown would miss the
        // "Changed files" stop.
        QTRY_VERIFY(shownDiff() && shownDiff()->file(0).filename == QLatin1String("f2.cpp"));
        // Only the first eight stops are compared, so a stop after "AI summary" does not fail the
        // test.
        QCOMPARE(walk().mid(0, seen.size()), seen);
        auto* list = s->findChild<PrList*>();
        // Chooses #1 by keyboard, then repeats the walk: files that arrive late must still come
        // before the panel in the tab order.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(shownDiff() && shownDiff()->file(0).filename == QLatin1String("f1.cpp"));
        QCOMPARE(walk().mid(0, seen.size()), seen);
    }

    void aReaderEndsOnTheCurrentItem_data()
    {
        QTest::addColumn<bool>("diff");
        QTest::newRow("the pull request list") << false;
        QTest::newRow("the changed files") << true;
    }
    // Tabbed into, a painted list tells a reader of itself and then of the item the keyboard
    // is on, in that order: a reader speaks the last focus it is told of, and the bare list
    // ("Pull requests. List with 4 items.") says nothing of where the keys are.
    void aReaderEndsOnTheCurrentItem()
    {
        QFETCH(bool, diff);
        QWidget* list = nullptr;
        // The viewer is tested on its own with one file given directly, the pull request list
        // inside a whole screen. The checks after that are the same for both.
        if (diff) {
            list = _f->show(
                new DiffViewer({PullRequestFile{"a.cpp", "modified", 1, 1, QStringLiteral("@@ -1 +1 @@\n-a\n+b")}}));
        } else {
            _f->github.bind("srv", "o/r", "c1", {"push"});
            _f->github.addPull("o/r", pull(4), {});
            auto* s = _f->screen();
            QTRY_VERIFY(s->findChild<PrList*>());
            list = s->findChild<PrList*>();
        }
        // Focus events reach only a widget in the active window, so activation is waited for
        // before anything is logged.
        list->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list->window()));
        // If the list already had the focus, setting it again would change nothing and send no
        // event. The log starts after this, so it holds only what the next focus brings.
        list->clearFocus();
        test::AccessibleEventLog log;
        list->setFocus(Qt::TabFocusReason);
        // The toolkit tells of the list itself once the focus has come: the item is told
        // after that, not before.
        QVERIFY(log.entries.isEmpty());
        // The wait ends with the first entries, and the last of them must already be the item.
        QTRY_VERIFY(!log.entries.isEmpty());
        QCOMPARE(log.entries.last().type, QAccessible::Focus);
        QCOMPARE(log.entries.last().role, QAccessible::ListItem);
        QCOMPARE(log.entries.last().name, diff ? QStringLiteral("a.cpp") : QStringLiteral("#4 Change 4"));
    }

    // A pressed review button keeps the keyboard: the panel waits with the focus and gives it
    // back to the same button once the answer is in.
    void reviewButtonKeepsTheFocus()
    {
        _f->github.bind("srv", "o/r", "c1", {"push"});
        _f->github.addPull("o/r", pull(5), {});
        // The delayed answer keeps the panel busy long enough to be seen so.
        _f->backend.inject({"POST", "/reviews", 1, 0, {}, {}, 200});
        auto* s = _f->screen();
        QTRY_VERIFY(ScreenFixture::panel(s));
        PrReviewActions* p = ScreenFixture::panel(s);
        p->commentField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(p->commentField(), Qt::Key_Tab);
        QAbstractButton* approve = buttonNamed(p, "Approve");
        QVERIFY(approve->hasFocus());
        QTest::keyClick(approve, Qt::Key_Space);
        // Checked without waiting: the panel turns busy within the key press itself, which leaves
        // no gap for a second one.
        QVERIFY(p->isBusy());
        QTRY_COMPARE(_f->toastTexts(), QStringList{"Approval submitted"});
        QTRY_VERIFY(!p->isBusy());
        // It must be the same button object and not a new one with the same label, or the focus
        // would have nothing to return to.
        QCOMPARE(buttonNamed(p, "Approve"), approve);
        QTRY_VERIFY(approve->hasFocus());
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-pr-approve"));
        // Tab goes on from Approve to its neighbour, so the way through the panel has not started
        // over.
        QTest::keyClick(approve, Qt::Key_Tab);
        QVERIFY(buttonNamed(p, "Request changes")->hasFocus());
    }

    void requestChangesNeedsAComment()
    {
        _f->github.bind("srv", "o/r", "c1", {"push"});
        _f->github.addPull("o/r", pull(5), {});
        auto* s = _f->screen();
        QTRY_VERIFY(ScreenFixture::panel(s));
        // Blanks alone count as no comment.
        ScreenFixture::panel(s)->commentField()->setPlainText(QStringLiteral("   "));
        QTest::mouseClick(buttonNamed(ScreenFixture::panel(s), "Request changes"), Qt::LeftButton);
        // Compared at once, without a wait, because the panel turns this down itself and no reply
        // is involved.
        QCOMPARE(_f->toastTexts(), QStringList{"GitHub needs a comment when you request changes."});
        QVERIFY(_f->toasts().first()->kind() == ToastKind::error);
        QVERIFY(_f->sent("POST", "/reviews").isEmpty());
    }

    // "cleared" stands for success as a whole: a success toast and an emptied field. Where it is
    // false, an error toast is expected and the comment kept as typed.
    void reviewOutcome_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("author");
        QTest::addColumn<int>("injected"); // 0: the backend answers
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("cleared");
        const QString refused = QStringLiteral(
            "GitHub refused that review — you can't approve your own pull request, and requesting changes needs a comment.");
        // The blanks around "looks good" are there to be trimmed before sending.
        QTest::newRow("approval") << "Approve" << " looks good " << "bob" << 0 << "Approval submitted" << true;
        QTest::newRow("change request") << "Request changes" << "rename it" << "bob" << 0 << "Change request submitted" << true;
        // An empty plain comment does go to the backend and is refused there, while a change
        // request without a comment is stopped in the panel.
        QTest::newRow("empty comment is sent, refused") << "Comment" << "" << "bob" << 0 << refused << false;
        QTest::newRow("own pull request") << "Approve" << "mine" << "ada-gh" << 0 << refused << false;
        QTest::newRow("session expired") << "Approve" << "x" << "bob" << 401
                                         << "Your session has expired — please log out and back in." << false;
        // A failure without a text of its own shows the message that came with the answer.
        QTest::newRow("other failure") << "Comment" << "x" << "bob" << 500 << "Injected failure" << false;
    }
    void reviewOutcome()
    {
        QFETCH(QString, button);
        QFETCH(QString, comment);
        QFETCH(QString, author);
        QFETCH(int, injected);
        QFETCH(QString, toast);
        QFETCH(bool, cleared);
        _f->github.bind("srv", "o/r", "c1", {"push"});
        _f->github.addPull("o/r", pull(5, author), {});
        // With 0 nothing is injected, and the backend's own rules accept or refuse the review.
        if (injected) {
            // A 401 stays one after both token refreshes.
            _f->backend.inject({"POST", "/reviews", 3, injected});
        }
        auto* s = _f->screen();
        QTRY_VERIFY(ScreenFixture::panel(s));
        PrReviewActions* p = ScreenFixture::panel(s);
        p->commentField()->setPlainText(comment);
        QTest::mouseClick(buttonNamed(p, button), Qt::LeftButton);
        // The whole list is compared, so a second toast would fail the row too.
        QTRY_COMPARE(_f->toastTexts(), QStringList{toast});
        QVERIFY(_f->toasts().first()->kind() == (cleared ? ToastKind::success : ToastKind::error));
        // After a refusal the text stays exactly as typed, blanks included, so it can be sent
        // again.
        QCOMPARE(p->commentField()->toPlainText(), cleared ? QString() : comment);
        QTRY_VERIFY(!p->isBusy());
        if (cleared) {
            // The backend should have received "looks good" for the typed " looks good ".
            QCOMPARE(_f->github.reviews().last().value("body").toString(), comment.trimmed());
        }
    }

    void busyPanelTakesNoInput()
    {
        _f->github.bind("srv", "o/r", "c1", {"push"});
        _f->github.addPull("o/r", pull(5), {});
        // Holds the answer back so that the checks below run while the review is under way.
        _f->backend.inject({"POST", "/reviews", 1, 0, {}, {}, 300});
        auto* s = _f->screen();
        QTRY_VERIFY(ScreenFixture::panel(s));
        PrReviewActions* p = ScreenFixture::panel(s);
        QTest::mouseClick(buttonNamed(p, "Approve"), Qt::LeftButton);
        QVERIFY(p->isBusy());
        QVERIFY(!p->commentField()->isEnabled());
        // Hidden buttons are passed over, as only those that can be pressed matter. The label is
        // printed to name the one left enabled.
        for (auto* b : p->findChildren<ostrim::detail::KitButton*>()) {
            if (b->isVisible()) {
                QVERIFY2(!b->isEnabled(), qPrintable(b->label()));
            }
        }
        QTest::mouseClick(buttonNamed(p, "AI summary"), Qt::LeftButton);
        // The requests are counted after the panel is idle again, so a summary put off until then
        // and sent at that point would be counted too.
        QTRY_VERIFY(!p->isBusy());
        QCOMPARE(_f->sent("POST", "/pr-summary").size(), 0);
        QCOMPARE(_f->sent("POST", "/reviews").size(), 1);
    }

    void summary_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("sendsChannel");
        // The channel comes from the binding and not from the pull request, so the two rows differ
        // only in how the repository is bound.
        QTest::newRow("binding with a channel") << "c1" << true;
        QTest::newRow("binding without a channel") << "" << false;
    }
    void summary()
    {
        QFETCH(QString, channel);
        QFETCH(bool, sendsChannel);
        _f->github.bind("srv", "o/r", channel, {"push"});
        QJsonObject pr = pull(5);
        // The description is added here because pull() leaves it out, and the request is checked
        // for it at the end.
        pr.insert("body", "Why it changes");
        _f->github.addPull("o/r", pr, QJsonArray{file("a.cpp", "modified", "+x")});
        // Without the delay the "summarizing" notice could come and go between two looks.
        _f->backend.inject({"POST", "/pr-summary", 1, 0, {}, {}, 200});
        auto* s = _f->screen();
        QTRY_VERIFY(ScreenFixture::panel(s));
        PrReviewActions* p = ScreenFixture::panel(s);
        QTest::mouseClick(buttonNamed(p, "AI summary"), Qt::LeftButton);
        // Looked up on each try, since the notice may not exist before the button is pressed.
        QTRY_VERIFY(p->findChild<QWidget*>("summarizing") && p->findChild<QWidget*>("summarizing")->isVisible());
        QTRY_VERIFY(p->summary().has_value());
        QVERIFY(p->findChild<QLabel*>("summaryText")->text().contains(QStringLiteral("a.cpp")));
        const QJsonObject body = _f->sent("POST", "/pr-summary").first().body.toObject();
        // Without a channel the key is left out altogether and not sent as an empty string.
        QCOMPARE(body.contains("channel_id"), sendsChannel);
        QCOMPARE(body.value("body").toString(), QStringLiteral("Why it changes"));
    }

    // Five files: three start unfolded; a header folds or unfolds its own card only.
    void diffViewerFolding()
    {
        QList<PullRequestFile> files;
        for (int i = 0; i < 5; ++i) {
            files << PullRequestFile{QStringLiteral("f%1.cpp").arg(i), "modified", 1, 1, QStringLiteral("@@ -1 +1 @@\n-a\n+b")};
        }
        auto* viewer = _f->show(new DiffViewer(files));
        viewer->setFixedSize(700, 600);
        // Lets the new size take effect before the header rectangles are read.
        QCoreApplication::processEvents();
        QCOMPARE((QList<bool>{viewer->isExpanded(0), viewer->isExpanded(1), viewer->isExpanded(2), viewer->isExpanded(3),
                              viewer->isExpanded(4)}),
                 (QList<bool>{true, true, true, false, false}));
        // Folding or unfolding a card moves those below it, so headerRect() is asked again for
        // each click.
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, viewer->headerRect(3).center());
        QVERIFY(viewer->isExpanded(3));
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, viewer->headerRect(0).center());
        QVERIFY(!viewer->isExpanded(0));
        // The three cards that were not clicked must be as they started.
        QCOMPARE((QList<bool>{viewer->isExpanded(1), viewer->isExpanded(2), viewer->isExpanded(4)}), (QList<bool>{true, true, false}));
    }

    // From the keyboard: Down walks the headers and the lines shown, Left and Right fold,
    // unfold and step in and out, Return folds; a screen reader hears the files and the lines
    // of the unfolded ones.
    void diffFromTheKeyboard()
    {
        QList<PullRequestFile> files;
        // Four files, so that the last starts folded and the first three unfolded.
        for (int i = 0; i < 4; ++i) {
            files << PullRequestFile{QStringLiteral("f%1.cpp").arg(i), "modified", 1, 1, QStringLiteral("@@ -1 +1 @@\n-a\n+b")};
        }
        auto* viewer = _f->show(new DiffViewer(files));
        viewer->setFixedSize(700, 600);
        QCoreApplication::processEvents();
        // The viewer may have the focus from being shown. Giving it up first makes the next call a
        // real change with the Tab reason, which brings the ring.
        viewer->clearFocus();
        viewer->setFocus(Qt::TabFocusReason);
        QVERIFY(viewer->showsFocusRing());
        // The keyboard's place as file and line, where line -1 is the file's header: {0, 1} is the
        // second line of the first file.
        auto at = [viewer] { return std::pair{viewer->currentFile(), viewer->currentLine()}; };
        QCOMPARE(at(), (std::pair{0, -1}));
        QTest::keyClick(viewer, Qt::Key_Down);
        QTest::keyClick(viewer, Qt::Key_Down);
        QCOMPARE(at(), (std::pair{0, 1}));
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-diff-line"));
        // Left on a line steps out to its header. On the header of an unfolded card it folds, as
        // seen further down.
        QTest::keyClick(viewer, Qt::Key_Left);
        QCOMPARE(at(), (std::pair{0, -1}));
        QTest::keyClick(viewer, Qt::Key_Return);
        QVERIFY(!viewer->isExpanded(0));
        // The first card is folded now, so its three lines are skipped and one step reaches the
        // next header.
        QTest::keyClick(viewer, Qt::Key_Down);
        QCOMPARE(at(), (std::pair{1, -1}));
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-diff-header"));
        QTest::keyClick(viewer, Qt::Key_Up);
        QTest::keyClick(viewer, Qt::Key_Right);
        QVERIFY(viewer->isExpanded(0));
        QTest::keyClick(viewer, Qt::Key_Right);
        QCOMPARE(at(), (std::pair{0, 0}));
        QTest::keyClick(viewer, Qt::Key_Up);
        QTest::keyClick(viewer, Qt::Key_End);
        // End goes to the last row that is shown. The fourth file is folded, so that is its header
        // and not a line.
        QCOMPARE(at(), (std::pair{3, -1}));
        QVERIFY(!viewer->isExpanded(3));
        QTest::keyClick(viewer, Qt::Key_Space);
        QVERIFY(viewer->isExpanded(3));
        QTest::keyClick(viewer, Qt::Key_Down);
        QCOMPARE(at(), (std::pair{3, 0}));
        // Folding a card with the keyboard inside it brings the keyboard to its header.
        QTest::keyClick(viewer, Qt::Key_Home);
        QTest::keyClick(viewer, Qt::Key_Left);
        QVERIFY(!viewer->isExpanded(0));

        // A reader is given one list of what is drawn, top to bottom: each file's header, then
        // the lines of an unfolded one, each named by its text and told apart by its kind.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(viewer);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Changed files"));
        QStringList items;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->parent(), list);
            // The items have no children: lines are siblings of their header in one flat list, so
            // their order alone tells which file they belong to.
            QCOMPARE(item->childCount(), 0);
            QCOMPARE(list->indexOfChild(item), i);
            // The centre of the item's own rectangle must lead back to the item, which ties what a
            // reader is told to what is drawn there.
            QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
            items << item->text(QAccessible::Name) + QStringLiteral(" | ") + item->text(QAccessible::Description);
        }
        const QStringList unfolded{"@@ -1 +1 @@ | hunk", "-a | removed line", "+b | added line"};
        // Four headers and three lines for each of the three unfolded files make 13 items. The
        // first file was folded just before and gives only its header.
        QCOMPARE(items, QStringList{"f0.cpp | modified, 1 added, 1 removed"}
                            + QStringList{"f1.cpp | modified, 1 added, 1 removed"} + unfolded
                            + QStringList{"f2.cpp | modified, 1 added, 1 removed"} + unfolded
                            + QStringList{"f3.cpp | modified, 1 added, 1 removed"} + unfolded);
        QAccessibleInterface* folded = list->child(0);
        QVERIFY(folded->state().collapsed && folded->state().expandable);
        // Item 1 is the header of f1.cpp and item 2 its hunk line. Lines have nothing to unfold
        // and must not say otherwise.
        QVERIFY(list->child(1)->state().expanded && !list->child(2)->state().expandable);
        QCOMPARE(list->focusChild(), folded);
        QTest::keyClick(viewer, Qt::Key_Down);
        QCOMPARE(list->focusChild(), list->child(1));
        // Unfolds through the accessibility interface, with the keyboard on another file's header,
        // so the action must work on its own item and not on the current one.
        folded->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(viewer->isExpanded(0));
        // The first file's three lines join the 13 items. They take indexes 1 to 3, so the header
        // of f1.cpp moves from 1 to 4.
        QCOMPARE(list->childCount(), 16);
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("@@ -1 +1 @@"));
        QCOMPARE(list->indexOfChild(list->child(4)), 4);
    }

    void statusChip_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("color");
        QTest::newRow("added") << "added" << "A" << "success";
        QTest::newRow("removed") << "removed" << "D" << "danger";
        QTest::newRow("renamed") << "renamed" << "R" << "info";
        QTest::newRow("modified") << "modified" << "M" << "warning";
        // "copied" stands for a status without a letter of its own, which is shown like
        // "modified".
        QTest::newRow("copied") << "copied" << "M" << "warning";
    }
    void statusChip()
    {
        QFETCH(QString, status);
        QFETCH(QString, letter);
        QFETCH(QString, color);
        // The values are pointers to members of HalvoColors, so the test compares which colour is
        // chosen, independent of the theme's actual shade.
        const QMap<QString, QColor HalvoColors::*> named{{"success", &HalvoColors::success}, {"danger", &HalvoColors::danger},
                                                         {"info", &HalvoColors::info}, {"warning", &HalvoColors::warning}};
        QCOMPARE(QString(DiffViewer::statusLetter(status)), letter);
        QVERIFY(DiffViewer::statusColor(status) == named.value(color));
    }

    // What the rows show: the no-diff note, a long name's end, and the fills of the kinds.
    void diffViewerRows()
    {
        const QString longName = QStringLiteral("src/features/a/very/deeply/nested/folder/structure/with/many/levels/retry_policy.cpp");
        // Two ways of having no diff, a missing patch and an empty one, should both bring the
        // note. In the third, the first blank of the last line marks it as context and the second
        // belongs to the text.
        const QList<PullRequestFile> files{
            {"image.png", "added", 0, 0, std::nullopt},
            {"empty.txt", "modified", 0, 0, QString()},
            {longName, "modified", 1, 1, QStringLiteral("@@ -1,2 +1,2 @@\n-old\n+new\n  only a leading blank")},
        };
        auto* viewer = _f->show(new DiffViewer(files));
        viewer->setFixedSize(520, 600);
        QCoreApplication::processEvents();
        QVERIFY(viewer->showsNoDiffNote(0));
        QVERIFY(viewer->showsNoDiffNote(1));
        QVERIFY(!viewer->showsNoDiffNote(2));
        const QString shown = viewer->shownFileName(2);
        // The name is cut at its start, where 0x2026 is the ellipsis, because the end says which
        // file it is.
        QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith(QStringLiteral("retry_policy.cpp")), qPrintable(shown));
        const HalvoColors& c = HalvoColors::dark();
        QWidget* vp = viewer->viewport();
        // Reads one pixel just below the line's top edge and 300 to the right, past these short
        // texts, so it finds the fill and not a letter.
        auto fillAt = [&](int line) { return test::pixelAt(vp, viewer->lineRect(2, line).topLeft() + QPoint(300, 1)); };
        QVERIFY(test::near(fillAt(0), c.surfaceRaised));                               // hunk
        // The fill is the danger colour at 0.12 of its alpha laid over the background, so the
        // expected shade is mixed the same way before comparing.
        QVERIFY(test::near(fillAt(1), test::over(ostrim::detail::withAlphaScaled(c.danger, 0.12), c.background)));
        QVERIFY(test::near(fillAt(2), test::over(ostrim::detail::withAlphaScaled(c.success, 0.12), c.background)));
        QVERIFY(test::near(fillAt(3), c.background));                                  // context
    }

    void emptyViewer()
    {
        auto* viewer = _f->show(new DiffViewer({}));
        // No files is a valid input: the viewer is built, but has no rows and takes up no height.
        QCOMPARE(viewer->fileCount(), 0);
        QCOMPARE(viewer->contentHeight(), 0);
    }

    // Two separate questions: whether the card acts as a link, which only needs a url to be
    // present, and whether pressing it opens something, which also needs a web address.
    void eventCardOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("url"); // empty: none
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("opens");
        QTest::newRow("web link") << "https://github.com/o/r/pull/1" << true << true;
        QTest::newRow("no link") << "" << false << false;
        // This row and the next keep the look and role of a link, but neither a click nor a key
        // may hand the address on.
        QTest::newRow("script") << "javascript:alert(1)" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
    }
    void eventCardOpensOnlyWebLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, tappable);
        QFETCH(bool, opens);
        QJsonObject m{{"kind", "event"}, {"event", "push"}, {"actor", "ann"}, {"count", 2}};
        // The key is left out for "no link", so the card sees a missing url and not an empty one.
        if (!url.isEmpty()) {
            m.insert("url", url);
        }
        QVERIFY(GithubEventCard::canRender(m));
        auto* card = _f->show(new GithubEventCard(_f->c, messageWith("m1", m)));
        QCOMPARE(card->isTappable(), tappable);
        QCOMPARE(card->findChild<QWidget*>("openIcon") != nullptr, tappable);
        QCOMPARE(card->cursor().shape(), tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QTest::mouseClick(card, Qt::LeftButton);
        // The fixture's launcher keeps a list of what was opened, so the test counts entries
        // there.
        QCOMPARE(_f->launcher->opened.size(), opens ? 1 : 0);
        QCOMPARE(card->findChild<ostrim::detail::LineText*>("eventTitle")->text(), QStringLiteral("ann pushed 2 commits"));
        // A link the keyboard reaches and opens; without a page it is text and no stop.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(a->role(), tappable ? QAccessible::Link : QAccessible::StaticText);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("ann pushed 2 commits"));
        // A card without a url stays out of the tab order, since there is nothing to press.
        QCOMPARE(card->focusPolicy() != Qt::NoFocus, tappable);
        if (tappable) {
            card->setFocus(Qt::TabFocusReason);
            // The picture is named after the data row with blanks turned to dashes: "web link"
            // gives "focus-event-card-web-link".
            test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-event-card-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
            QTest::keyClick(card, Qt::Key_Return);
            QTest::keyClick(card, Qt::Key_Space);
            // Return and Space each open the page once more, so with the click before them a web
            // link makes 3.
            QCOMPARE(_f->launcher->opened.size(), opens ? 3 : 0);
        }
    }

private:
    // Filled by init() and emptied by cleanup(), so it is set only while a test runs.
    std::unique_ptr<ScreenFixture> _f;
};

QTEST_MAIN(PrReviewScreenTest)
#include "tst_pr_review_screen.moc"
