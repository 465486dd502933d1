/*
 * Drives the account link dialog, the repository bindings panel and the change proposal dialog
 * with real clicks and keys against the local backend, then checks what was sent, what is on
 * screen, which toasts appeared and where the app was told to go. Tests prepare the backend first,
 * either by changing its data or by queuing an answer with inject(), then open a view through the
 * fixture and act on it. Answers come in through the event loop, so results are awaited with the
 * QTRY macros, while checks directly after a click prove that the state changed at once. Tests
 * that expect nothing to happen first wait until the late answer has been taken in, or they would
 * pass too early.
 */
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "core/network/api_failure.h"
#include "features/github/github_api.h"
#include "features/github/github_navigation.h"
#include "features/github/github_providers.h"
#include "features/github/github_test_support.h"
#include "features/github/presentation/ai_propose_dialog.h"
#include "features/github/presentation/card_parts.h"
#include "features/github/presentation/github_connect_dialog.h"
#include "features/github/presentation/github_webhook_setup.h"
#include "features/github/presentation/pr_list.h"
#include "features/github/presentation/pr_review_screen.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_store.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

using Module = dev::GitHubReposModule;

// Adds to the signed-in window a server "srv" with the test account as owner and member, a record
// of navigation, and helpers that open each view. openConnect() and setup() return only after the
// first load, so a test that wants to see the loading state has to open the view itself.
struct DialogFixture : ViewFixture {
    // A reference into the backend held by the base class, which is built before this member and
    // destroyed after it.
    Module& github = backend.module<Module>();
    // Where the code asked to go, in order. Nothing really navigates in these tests.
    QStringList locations;

    DialogFixture()
    {
        auto& store = backend.store();
        store.servers.insert("srv", {{"id", "srv"}, {"owner_id", account.id}});
        store.members["srv"].insert(account.id, {{"user_id", account.id}});
        // Takes the place of the app's navigation, so a test can check the location without a
        // router.
        c.read(githubGoProvider.ref()).set([this](const QString& location) { locations << location; });
        settled();
        window.show();
    }

    // Widgets a redraw just added are shown and laid out on the next turns of the event loop.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The visible buttons of that name, in order.
    static QList<QAbstractButton*> visibleButtons(QWidget* root, const QString& name)
    {
        // Needed before looking, because a button that a redraw just added may not be visible yet.
        // Buttons can also stay in the widget tree while hidden, as the re-sync button does while
        // its request runs, hence the check of visibility below.
        settle();
        QList<QAbstractButton*> found;
        for (auto* b : root->findChildren<QAbstractButton*>(name)) {
            if (b->isVisible()) {
                found << b;
            }
        }
        return found;
    }

    // Anything the status request should meet, such as a linked account or an injected answer, has
    // to be prepared before this call, since the dialog asks for the status on opening.
    GitHubConnectScreen* openConnect()
    {
        openDialog(window.window.get(), makeGitHubConnectDialog(c));
        auto* screen = topDialog()->content()->findChild<GitHubConnectScreen*>();
        // The QVERIFY macros leave the function with a plain return, which does not compile where
        // a pointer has to be returned; qFatal ends the whole run instead.
        if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000)) {
            qFatal("the status did not load");
        }
        settle();
        return screen;
    }

    // Returns without waiting. The focus reaches the path field a little later, so a test that
    // depends on it has to wait for it.
    ostrim::detail::AiProposeBody* openPropose()
    {
        openDialog(window.window.get(), makeAiProposeDialog(c, "srv", window.window.get()));
        return topDialog()->content()->findChild<ostrim::detail::AiProposeBody*>();
    }

    // Puts the panel straight into the window, without a dialog, and waits for the list. Bindings
    // that the first list should contain must be added before the call.
    GitHubWebhookSetup* setup()
    {
        auto* panel = show(new GitHubWebhookSetup(c, "srv"));
        if (!QTest::qWaitFor([panel] { return !panel->isLoading(); }, 5000)) {
            qFatal("the bindings did not load");
        }
        settle();
        return panel;
    }
};

// A widget that does not exist and one that is hidden both give false, so a negated check also
// passes when the name is misspelt. Pair it with a positive check of the same name somewhere.
template <class W>
bool shown(QWidget* root, const char* name)
{
    auto* w = root->findChild<W*>(QLatin1String(name));
    return w && w->isVisible();
}

} // namespace

class GithubDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each row of a table as well, so no row sees links,
    // bindings, injected answers or toasts of the one before.
    void init() { _f = std::make_unique<DialogFixture>(); }
    void cleanup() { _f.reset(); }

    // ---- account link ----

    void tokenFieldDropsWhiteSpace()
    {
        GitHubConnectScreen* s = _f->openConnect();
        QLineEdit* field = s->tokenField();
        // Hidden behind the spinner at first, focused once the connect view shows.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Text arrives here in both ways, by single keys and as one piece like a paste. "ghp_ ab"
        // leaves "ghp_ab", and "c d\n\te" adds "cde".
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("ghp_ ab"));
        field->insert(QStringLiteral("c d\n\te"));
        QCOMPARE(field->text(), QStringLiteral("ghp_abcde"));
        // Nothing typed: nothing sent.
        field->clear();
        QTest::mouseClick(buttonNamed(s, "Connect"), Qt::LeftButton);
        // A request that is not sent gives no signal to wait for, so this leaves a moment in which
        // a wrong one could appear.
        QTest::qWait(20);
        QVERIFY(_f->sent("POST", "/connect-token").isEmpty());
    }

    void oauthOffered_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("offered");
        // Only a real boolean true offers the browser sign-in; a missing key and the text "true"
        // do not. The token field is there in all four cases.
        QTest::newRow("offered") << QByteArray(R"({"connected":false,"oauth_available":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"connected":false,"oauth_available":false})") << false;
        QTest::newRow("absent") << QByteArray(R"({"connected":false})") << false;
        QTest::newRow("not a boolean") << QByteArray(R"({"oauth_available":"true"})") << false;
    }
    void oauthOffered()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, offered);
        // Queued before the dialog opens, because opening it sends the request.
        _f->backend.inject({"GET", "/github/status", 1, 200, status});
        GitHubConnectScreen* s = _f->openConnect();
        QCOMPARE(shown<QWidget>(s, "oauthButton"), offered);
        QVERIFY(shown<QLineEdit>(s, "tokenField"));
    }

    void tokenOutcome_data()
    {
        // The three tokens make the backend itself accept, refuse or report a link to another
        // user. Only the last row replaces its answer, through `injected`.
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("injected"); // status answered instead of the backend's
        QTest::addColumn<QString>("error"); // empty: linked
        QTest::newRow("accepted") << Module::kAcceptedToken << 0 << "";
        QTest::newRow("refused") << Module::kRefusedToken << 0
                                 << "GitHub rejected that token. Check it has the \"repo\" scope and has not expired.";
        QTest::newRow("linked to another user") << Module::kTakenToken << 0 << "That GitHub account is already linked to another user.";
        QTest::newRow("server fault") << Module::kAcceptedToken << 500 << "Could not connect. Please try again.";
    }
    void tokenOutcome()
    {
        QFETCH(QString, token);
        QFETCH(int, injected);
        QFETCH(QString, error);
        if (injected) {
            // The text mentions 401 although the status is 500, so a message chosen from the text
            // would be the wrong one.
            _f->backend.inject({"POST", "/connect-token", 1, injected, R"({"error":"Injected 401 failure"})"});
        }
        GitHubConnectScreen* s = _f->openConnect();
        // The two leading spaces must be gone from the request and from the field, which are
        // compared with the bare token below.
        s->tokenField()->setText(QStringLiteral("  ") + token);
        QTest::mouseClick(buttonNamed(s, "Connect"), Qt::LeftButton);
        QTRY_VERIFY(!s->isBusy());
        QCOMPARE(s->error().value_or(QString()), error);
        // The backend records the token in the form that logged() gives, so the expected value
        // goes through the same function.
        QCOMPARE(_f->sent("POST", "/connect-token").first().body.toObject().value("token").toString(),
                 _f->backend.logged(token));
        if (error.isEmpty()) {
            // An accepted token is cleared from the field, while a refused one stays there
            // together with the error.
            QVERIFY(s->tokenField()->text().isEmpty());
            QVERIFY(s->isConnected());
            QCOMPARE(s->findChild<QLabel*>("connectedAs")->text(), QStringLiteral("Connected as ada-gh"));
        } else {
            QCOMPARE(s->tokenField()->text(), token);
            QVERIFY(shown<QLabel>(s, "connectError"));
        }
        // A refused token is GitHub's 401: the session itself goes on.
        QVERIFY(_f->auth().valueOrNull()->isLoggedIn);
        QVERIFY(_f->accessToken().has_value());
        QVERIFY(!_f->sessionExpired());
    }

    // The text comes from the status code, never from digits in the failure's text.
    void messageForStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << 401 << "Unauthorized" << "GitHub rejected that token. Check it has the \"repo\" scope and has not expired.";
        QTest::newRow("422") << 422 << "Unprocessable" << "That GitHub account is already linked to another user.";
        // The digits in the reason are bait: the status is 500, so neither the text for 401 nor
        // the one for 422 may appear.
        QTest::newRow("500 saying 401") << 500 << "upstream said 401 and 422" << "Could not connect. Please try again.";
        QTest::newRow("no answer") << 0 << "401" << "Could not connect. Please try again.";
    }
    void messageForStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        const ApiRequest request{"POST", QStringLiteral("/github/connect-token"), {}, {}, std::nullopt};
        // Status 0 in a row stands for a connection that failed: the failure then carries no
        // response at all, and the "401" in its reason must not be taken for a status.
        const ApiFailure failure = status ? ApiFailure(ApiFailureKind::httpStatus, request, ApiFailureResponse{status, {}}, reason)
                                          : ApiFailure(ApiFailureKind::connectionFailed, request, std::nullopt, reason);
        QCOMPARE(GitHubConnectScreen::messageFor(std::make_exception_ptr(failure)), message);
    }

    void returnWhileBusySendsOnce()
    {
        // Status 0 leaves the answer to the backend and only holds it back, which keeps the dialog
        // busy long enough for the second Return and the click.
        _f->backend.inject({"POST", "/connect-token", 1, 0, {}, {}, 300});
        GitHubConnectScreen* s = _f->openConnect();
        s->tokenField()->setText(Module::kAcceptedToken);
        s->tokenField()->setFocus();
        QTest::keyClick(s->tokenField(), Qt::Key_Return);
        // Checked without waiting: the dialog has to become busy while it handles the key,
        // otherwise a quick second Return would send the token again.
        QVERIFY(s->isBusy());
        QTest::keyClick(s->tokenField(), Qt::Key_Return);
        QTest::mouseClick(buttonNamed(s, "Connect"), Qt::LeftButton);
        QTRY_VERIFY(!s->isBusy());
        QCOMPARE(_f->sent("POST", "/connect-token").size(), 1);
        QVERIFY(s->isConnected());
    }

    // A failed disconnect keeps the linked view with its error; the next one that works
    // leaves no error behind.
    void disconnectFailsThenWorks()
    {
        // Linked before the dialog opens, so that its first status already shows the linked view.
        _f->github.link(_f->account.id, "ada-gh");
        GitHubConnectScreen* s = _f->openConnect();
        QVERIFY(s->isConnected());
        // Covers one request only. The second click reaches the backend, which really removes the
        // link.
        _f->backend.inject({"DELETE", "/github/disconnect", 1, 500});
        QTest::mouseClick(buttonNamed(s, "Disconnect"), Qt::LeftButton);
        QTRY_VERIFY(!s->isBusy());
        QCOMPARE(s->error(), std::optional<QString>("Could not disconnect."));
        // Each view has its own error label: "linkedError" here, "connectError" in the view that
        // appears after the second try.
        QVERIFY(shown<QLabel>(s, "linkedError"));
        QVERIFY(s->isConnected());
        QTest::mouseClick(buttonNamed(s, "Disconnect"), Qt::LeftButton);
        QTRY_VERIFY(!s->isConnected());
        QTRY_VERIFY(!s->isBusy());
        QCOMPARE(s->error(), std::nullopt);
        QVERIFY(!shown<QLabel>(s, "connectError"));
    }

    void statusFailureShowsTheConnectView()
    {
        // Without a status the dialog cannot tell whether an account is linked. It falls back to
        // the connect view and shows the error there, so a token can still be entered.
        _f->backend.inject({"GET", "/github/status", 1, 500});
        GitHubConnectScreen* s = _f->openConnect();
        QCOMPARE(s->error(), std::optional<QString>("Could not reach the server."));
        QVERIFY(shown<QLineEdit>(s, "tokenField"));
        QVERIFY(shown<QLabel>(s, "connectError"));
    }

    // The dialog closed while its command waits: the answer, when it comes, changes nothing
    // on screen and writes to no widget, and what the backend did stands when the dialog
    // opens again.
    void closedWhileWaiting_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("linkedBefore");
        QTest::addColumn<bool>("linkedAfter");
        // The last two columns differ where the command changes the link: a token sent before
        // closing still links the account, and a disconnect still removes the link.
        QTest::newRow("status on opening") << "GET"
                                           << "/github/status" << true << true;
        QTest::newRow("token") << "POST"
                               << "/connect-token" << false << true;
        QTest::newRow("disconnect") << "DELETE"
                                    << "/github/disconnect" << true << false;
    }
    void closedWhileWaiting()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, linkedBefore);
        QFETCH(bool, linkedAfter);
        if (linkedBefore) {
            _f->github.link(_f->account.id, "ada-gh");
        }
        // Becomes null when the dialog destroys the screen, so the test can wait for the
        // destruction itself; a plain pointer would be left dangling.
        QPointer<GitHubConnectScreen> s;
        if (method == "GET") {
            // openConnect() would wait until the loading is over, so this row opens the dialog by
            // hand to close it while the status is still on its way.
            _f->backend.inject({method, path, 1, 0, {}, {}, 300});
            openDialog(_f->window.window.get(), makeGitHubConnectDialog(_f->c));
            s = _f->topDialog()->content()->findChild<GitHubConnectScreen*>();
            QVERIFY(s->isLoading());
        } else {
            s = _f->openConnect();
            _f->backend.inject({method, path, 1, 0, {}, {}, 300});
            if (method == "POST") {
                s->tokenField()->setText(Module::kAcceptedToken);
                QTest::mouseClick(buttonNamed(s, "Connect"), Qt::LeftButton);
            } else {
                QTest::mouseClick(buttonNamed(s, "Disconnect"), Qt::LeftButton);
            }
            QVERIFY(s->isBusy());
        }
        // The request has to be with the backend before the dialog closes, or there would be no
        // late answer to test.
        QTRY_COMPARE(_f->sent(method, path).size(), 1);
        _f->topDialog()->close();
        QTRY_VERIFY(!s);
        // The held answer arrives only now, after the screen is gone. Without this wait the checks
        // below would run before anything could go wrong.
        _f->waitForAnswers(method, path);
        DialogFixture::settle();
        QVERIFY(!_f->topDialog());
        QVERIFY(_f->toastTexts().isEmpty());
        // A newly opened dialog asks for the status again and so shows what the backend really
        // did.
        QCOMPARE(_f->openConnect()->isConnected(), linkedAfter);
    }

    void browserSignIn_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the backend's own
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("error");
        QTest::newRow("sign-in page") << QByteArray() << true << "";
        // An answer without an address opens nothing and shows no error, unlike an address of the
        // wrong kind.
        QTest::newRow("no address") << QByteArray("{}") << false << "";
        // A file address must not reach the launcher; the dialog reports an error in its place.
        QTest::newRow("not a web address") << QByteArray(R"({"url":"file:/etc/passwd"})") << false << "Could not start GitHub sign-in.";
        QTest::newRow("request fails") << QByteArray("fail") << false << "Could not start GitHub sign-in.";
    }
    void browserSignIn()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, opens);
        QFETCH(QString, error);
        // The word "fail" is a mark of this table, not an answer: it selects a 500 from the
        // backend.
        if (answer == "fail") {
            _f->backend.inject({"GET", "/auth-url", 1, 500});
        } else if (!answer.isEmpty()) {
            _f->backend.inject({"GET", "/auth-url", 1, 200, answer});
        }
        GitHubConnectScreen* s = _f->openConnect();
        QTest::mouseClick(buttonNamed(s, "Continue with GitHub"), Qt::LeftButton);
        QTRY_VERIFY(_f->sent("GET", "/auth-url").size() == 1);
        // A recorded request says only that it was sent. The launcher and the error can be judged
        // once the client has handled the answer.
        QTRY_VERIFY(_f->answersTakenIn());
        QCOMPARE(_f->launcher->opened.size(), opens ? 1 : 0);
        QCOMPARE(s->error().value_or(QString()), error);
        if (opens) {
            QCOMPARE(_f->launcher->opened.first().path(), QStringLiteral("/github/sign-in"));
        }
    }

    void tokenPageLink()
    {
        GitHubConnectScreen* s = _f->openConnect();
        QTest::mouseClick(buttonNamed(s, "Create a token on GitHub"), Qt::LeftButton);
        // Compared directly after the click, as this link needs no request. The address already
        // asks for the "repo" scope that the message for a refused token mentions.
        QCOMPARE(_f->launcher->opened, QList<QUrl>{QUrl("https://github.com/settings/tokens/new?scopes=repo&description=Ostrim")});
    }

    // ---- repository bindings ----

    void bindingTiles()
    {
        _f->github.bind("srv", "o/r", "c1", {"push", "pull_request"});
        _f->github.bind("srv", "o/q", "c1", {"push", "create", "delete"});
        // A binding without a repository still gets a tile with a substitute name and its own
        // re-sync button.
        _f->github.bind("srv", {}, "c1", {});
        GitHubWebhookSetup* panel = _f->setup();
        QStringList repos;
        for (auto* t : panel->findChildren<ostrim::detail::LineText*>("bindingRepo")) {
            repos << t->text();
        }
        QCOMPARE(repos, (QStringList{"o/r", "o/q", "Unknown repository"}));
        // "o/q" has both create and delete and gets no warning. "o/r" lacks both, and the last
        // binding has no events at all, which makes two.
        QCOMPARE(panel->findChildren<QWidget*>("branchWarning").size(), 2);
        QCOMPARE(panel->findChildren<QAbstractButton*>("resyncButton").size(), 3);
    }

    void branchChannels_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<bool>("lacks");
        QTest::newRow("push and pull requests") << QByteArray(R"({"events":["push","pull_request"]})") << true;
        QTest::newRow("create and delete") << QByteArray(R"({"events":["push","create","delete"]})") << false;
        // One of the two events is not enough: create without delete still counts as lacking.
        QTest::newRow("only create") << QByteArray(R"({"events":["create"]})") << true;
        QTest::newRow("no events") << QByteArray(R"({})") << true;
    }
    void branchChannels()
    {
        QFETCH(QByteArray, binding);
        QFETCH(bool, lacks);
        QCOMPARE(GitHubWebhookSetup::lacksBranchChannels(json(binding.constData())), lacks);
    }

    void emptyAndFailedLists_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no bindings") << QByteArray(R"({"webhooks":[]})") << "emptyText";
        // An answer without the list is treated like an empty list, not like a failure.
        QTest::newRow("no webhooks key") << QByteArray("{}") << "emptyText";
        QTest::newRow("failure") << QByteArray("fail") << "loadError";
    }
    void emptyAndFailedLists()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        _f->backend.inject({"GET", "/github/webhooks/srv", 1, answer == "fail" ? 500 : 200, answer});
        GitHubWebhookSetup* panel = _f->setup();
        // The column `shown` hides the helper of that name, hence the `::`.
        QVERIFY(::shown<QWidget>(panel, shown.toLatin1().constData()));
        if (shown == "loadError") {
            QCOMPARE(panel->findChild<QLabel*>("loadError")->text(), QStringLiteral("Could not load repository bindings."));
            // Added after the failed load, so the one entry found below can only come from the
            // retry, which the backend answers itself.
            _f->github.bind("srv", "o/r", "c1", {});
            QTest::mouseClick(DialogFixture::visibleButtons(panel, "retryButton").first(), Qt::LeftButton);
            QTRY_COMPARE(panel->webhooks().size(), 1);
        }
    }

    void resyncToast_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("failed");
        // The toast depends on the status and, for 200 and 403, also on the body. A 200 without a
        // body counts as updated.
        QTest::newRow("already current") << 200 << QByteArray(R"({"status":"already_current"})")
                                         << "Already up to date — branch rooms are set up correctly." << false;
        QTest::newRow("updated") << 200 << QByteArray(R"({"status":"updated"})")
                                 << "Repository re-synced. Branch rooms will now stay in step." << false;
        QTest::newRow("empty answer") << 200 << QByteArray() << "Repository re-synced. Branch rooms will now stay in step." << false;
        // A 403 has two meanings. This text is passed on to the user as it is; with another text
        // or none, the rows below expect the message about the missing permission.
        QTest::newRow("not linked") << 403 << QByteArray(R"({"error":"Connect your GitHub account first."})")
                                    << "Connect your GitHub account first." << true;
        QTest::newRow("no permission") << 403 << QByteArray(R"({"error":"Nope"})") << "You need the Manage Webhooks permission to do this."
                                       << true;
        QTest::newRow("forbidden without text") << 403 << QByteArray() << "You need the Manage Webhooks permission to do this." << true;
        QTest::newRow("GitHub refused") << 502 << QByteArray() << "GitHub rejected the update. Check you still have admin access to the repo."
                                        << true;
        // The status decides here as well: "502" in the text of a 500 must not bring up the
        // message about GitHub refusing.
        QTest::newRow("other") << 500 << QByteArray(R"({"error":"502"})") << "Could not re-sync. Please try again." << true;
    }
    void resyncToast()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        QFETCH(bool, failed);
        _f->github.bind("srv", "o/r", "c1", {});
        _f->backend.inject({"POST", "/resync", 1, status, answer});
        GitHubWebhookSetup* panel = _f->setup();
        // The backend gives the binding its id, so the test reads it from the loaded list.
        const QString id = panel->webhooks().first().toObject().value("id").toString();
        QTest::mouseClick(DialogFixture::visibleButtons(panel, "resyncButton").first(), Qt::LeftButton);
        // The binding is marked as soon as it is clicked, before any answer.
        QVERIFY(panel->isResyncing(id));
        QTRY_COMPARE(_f->toastTexts(), QStringList{toast});
        QVERIFY(_f->toasts().first()->kind() == (failed ? ToastKind::error : ToastKind::info));
        // The list is read again after every re-sync.
        QTRY_COMPARE(_f->sent("GET", "/github/webhooks/srv").size(), 2);
        QTRY_VERIFY(!panel->isLoading());
        QVERIFY(!panel->isResyncing(id));
    }

    // The panel gone while a re-sync or its load waits: no toast over the window it left,
    // and no load after it.
    void closedWhileResyncing()
    {
        _f->github.bind("srv", "o/r", "c1", {});
        GitHubWebhookSetup* panel = _f->setup();
        // Injected after setup(), and held back so that the panel can be deleted while the re-sync
        // is still waiting.
        _f->backend.inject({"POST", "/resync", 1, 0, {}, {}, 300});
        QTest::mouseClick(DialogFixture::visibleButtons(panel, "resyncButton").first(), Qt::LeftButton);
        QTRY_COMPARE(_f->sent("POST", "/resync").size(), 1);
        // Deleted directly, so the answer finds no panel. Whatever handles it must not touch the
        // panel afterwards.
        delete panel;
        _f->waitForAnswers("POST", "/resync");
        DialogFixture::settle();
        QVERIFY(_f->toastTexts().isEmpty());
        // The one load is that of setup(); a reload after the re-sync would make it two.
        QCOMPARE(_f->sent("GET", "/github/webhooks/srv").size(), 1);
    }

    // Two re-syncs end in the order opposite to their start: only the newest load publishes.
    void overlappingResyncs()
    {
        _f->github.link(_f->account.id, "ada-gh");
        // Both bindings start with push alone, so a "create" found at the end must come from the
        // backend's re-sync and from a list loaded after it.
        _f->github.bind("srv", "o/r", "c1", {"push"});
        _f->github.bind("srv", "o/q", "c1", {"push"});
        GitHubWebhookSetup* panel = _f->setup();
        // Only the first re-sync is slow, which lets the second overtake it.
        _f->backend.inject({"POST", "/resync", 1, 0, {}, {}, 250});
        QTest::mouseClick(DialogFixture::visibleButtons(panel, "resyncButton").at(0), Qt::LeftButton);
        // Looked up again because the clicked button is hidden while its re-sync runs. The one
        // that is left belongs to the other binding.
        const QList<QAbstractButton*> left = DialogFixture::visibleButtons(panel, "resyncButton");
        QCOMPARE(left.size(), 1);
        QTest::mouseClick(left.first(), Qt::LeftButton);
        DialogFixture::settle();
        QCOMPARE(DialogFixture::visibleButtons(panel, "resyncButton").size(), 0);
        // The load after the second (quick) re-sync is held back until the first one's is under way.
        _f->backend.inject({"GET", "/github/webhooks/srv", 1, 200, R"({"webhooks":[{"id":"stale","repo":"old/one"}]})", "application/json", 400});
        // The quick re-sync starts its load first, and that load gets the stale list after a delay
        // of 400. The slow re-sync ends after 250 and starts a second load, which the backend
        // answers without delay. The stale list thus arrives last, although its load is the older
        // one, and must be dropped.
        QTRY_COMPARE(_f->toastTexts().size(), 2);
        // One load from setup() and one after each re-sync.
        QTRY_COMPARE(_f->sent("GET", "/github/webhooks/srv").size(), 3);
        // Makes sure the stale answer has come in. Checked earlier, the list would look right even
        // if the stale one replaced it a moment later.
        _f->waitForAnswers("GET", "/github/webhooks/srv");
        QVERIFY(!panel->isLoading());
        QCOMPARE(panel->webhooks().size(), 2);
        for (const QJsonValue& b : panel->webhooks()) {
            QVERIFY(b.toObject().value("events").toArray().contains("create"));
        }
    }

    // "Re-sync" from the keyboard: the card of the binding stays through the reload and its
    // button gets the focus back; every button says which repository it re-syncs.
    void resyncKeepsTheFocus()
    {
        _f->github.bind("srv", "o/r", "c1", {"push"});
        _f->github.bind("srv", "o/q", "c1", {"push"});
        GitHubWebhookSetup* panel = _f->setup();
        // Kept for the comparison after the reload, which checks that the same button objects are
        // still there, in the same order.
        const QList<QAbstractButton*> buttons = DialogFixture::visibleButtons(panel, "resyncButton");
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(1)->accessibleName(), QStringLiteral("Re-sync o/q"));
        _f->backend.inject({"POST", "/resync", 1, 0, {}, {}, 150});
        // Starting at the first button and pressing Tab shows that the second one follows it
        // directly in the tab order.
        buttons.at(0)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(buttons.at(0), Qt::Key_Tab);
        QVERIFY(buttons.at(1)->hasFocus());
        QTest::keyClick(buttons.at(1), Qt::Key_Return);
        // The button hides while its re-sync runs and a spinner appears. A hidden widget cannot
        // hold the focus, so the panel has to give it back later.
        QVERIFY(!buttons.at(1)->isVisible());
        QVERIFY(panel->findChild<QWidget*>("resyncSpinner"));
        QTRY_COMPARE(_f->toastTexts().size(), 1);
        QTRY_COMPARE(_f->sent("GET", "/github/webhooks/srv").size(), 2);
        QTRY_VERIFY(!panel->isLoading());
        // Compares pointers, not labels: cards built anew would fail here even if they looked the
        // same, and with them the focus would have nowhere to return.
        QCOMPARE(DialogFixture::visibleButtons(panel, "resyncButton"), buttons);
        QTRY_VERIFY(buttons.at(1)->hasFocus());
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-resync"));
    }

    // ---- change proposal ----

    void proposalNeedsBoth_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("instruction");
        // A path of spaces alone counts as missing.
        QTest::newRow("blank path") << "   " << "do it";
        QTest::newRow("no instruction") << "a.cpp" << "";
    }
    void proposalNeedsBoth()
    {
        QFETCH(QString, path);
        QFETCH(QString, instruction);
        auto* body = _f->openPropose();
        // The dialog sets the focus shortly after it opens, so this waits for that before filling
        // the fields.
        QTRY_COMPARE(QApplication::focusWidget(), body->pathField());
        body->pathField()->setText(path);
        body->instructionField()->setPlainText(instruction);
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Open pull request"), Qt::LeftButton);
        // No waiting is needed, since the check runs before any request. The dialog stays open so
        // that the missing part can be added.
        QCOMPARE(_f->toastTexts(), QStringList{"Both a file and an instruction are needed"});
        QVERIFY(_f->topDialog());
        QVERIFY(_f->sent("POST", "/propose").isEmpty());
    }

    void proposalOutcome_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the backend's own
        QTest::addColumn<QString>("toast");
        QTest::newRow("opened 42") << QByteArray(R"({"pull_request":{"number":42}})") << "Opened pull request #42 — review it before merging";
        // The number is cut and not rounded, so 42.9 still names pull request 42.
        QTest::newRow("fraction") << QByteArray(R"({"pull_request":{"number":42.9}})") << "Opened pull request #42 — review it before merging";
        // Without a number the toast leaves it out, but the dialog closes and the app goes to the
        // list all the same.
        QTest::newRow("no pull request") << QByteArray("{}") << "Pull request opened";
    }
    void proposalOutcome()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, toast);
        _f->backend.inject({"POST", "/propose", 1, 201, answer});
        auto* body = _f->openPropose();
        // The blanks around both texts have to be gone in the request, as its body is compared in
        // full below.
        body->pathField()->setText(QStringLiteral(" src/a.cpp "));
        body->instructionField()->setPlainText(QStringLiteral(" rename it "));
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Open pull request"), Qt::LeftButton);
        QTRY_VERIFY(!_f->topDialog());
        QCOMPARE(_f->toastTexts(), QStringList{toast});
        // Exactly one navigation, to the pull requests of the server the dialog was opened for.
        QCOMPARE(_f->locations, QStringList{"/server/srv/pulls"});
        QCOMPARE(_f->sent("POST", "/propose").first().body.toObject(),
                 (QJsonObject{{"server_id", "srv"}, {"path", "src/a.cpp"}, {"instruction", "rename it"}}));
    }

    void proposalFailureKeepsTheDialog()
    {
        _f->backend.inject({"POST", "/propose", 1, 422, R"({"error":"That path is outside the repository."})"});
        auto* body = _f->openPropose();
        body->pathField()->setText(QStringLiteral("../x"));
        body->instructionField()->setPlainText(QStringLiteral("go"));
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Open pull request"), Qt::LeftButton);
        // The reason given by the server is shown as it is.
        QTRY_COMPARE(_f->toastTexts(), QStringList{"That path is outside the repository."});
        QVERIFY(_f->topDialog());
        // The form must be usable again after a failure, with the text still in it, so the user
        // can correct the path and send it once more.
        QVERIFY(!body->isSubmitting());
        QVERIFY(body->pathField()->isEnabled());
        QCOMPARE(body->pathField()->text(), QStringLiteral("../x"));
        QVERIFY(_f->locations.isEmpty());
    }

    void cancelWhileWorking()
    {
        // Held back by 300 so that the dialog can be inspected and cancelled while the request is
        // on its way.
        _f->backend.inject({"POST", "/propose", 1, 201, R"({"pull_request":{"number":7}})", "application/json", 300});
        auto* body = _f->openPropose();
        body->pathField()->setText(QStringLiteral("a.cpp"));
        body->instructionField()->setPlainText(QStringLiteral("go"));
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Open pull request"), Qt::LeftButton);
        QVERIFY(body->isSubmitting());
        // The button changes its label while working, so it has to be looked up by the new name.
        QCOMPARE(buttonNamed<AppDialogAction>(_f->topDialog()->content(), "Working…")->isEnabled(), false);
        QVERIFY(!body->pathField()->isEnabled());
        // Cancel still works during the request, although the fields and the main button are
        // disabled.
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Cancel"), Qt::LeftButton);
        QTRY_VERIFY(!_f->topDialog());
        // Cancelling closes the dialog but does not take the request back: it still reaches the
        // backend. Its answer then leads to no toast and no change of place.
        QTRY_COMPARE(_f->sent("POST", "/propose").size(), 1);
        _f->waitForAnswers("POST", "/propose");
        QVERIFY(_f->toastTexts().isEmpty());
        QVERIFY(_f->locations.isEmpty());
    }

    // The review screen shows the pull request the proposal opened, whether the screen was
    // on show already (going there again changes nothing, so the proposal reloads what it
    // shows) or opens after it.
    void proposalShowsTheNewPullRequest_data()
    {
        QTest::addColumn<bool>("screenShown");
        QTest::newRow("screen on show") << true;
        QTest::newRow("screen opened after") << false;
    }
    void proposalShowsTheNewPullRequest()
    {
        QFETCH(bool, screenShown);
        _f->github.link(_f->account.id, "ada-gh");
        _f->github.bind("srv", "o/r", "c1", {"push"});
        _f->github.addRepository("o/r");
        // The repository already holds number 1, so the proposal becomes number 2.
        _f->github.addPull("o/r", {{"number", 1}, {"title", "One"}}, {});
        PrReviewScreen* screen = screenShown ? _f->show(new PrReviewScreen(_f->c, "srv")) : nullptr;
        if (screen) {
            // Waits until the first list is on show, so that the second pull request can only
            // appear through a reload.
            QTRY_VERIFY(screen->findChild<PrList*>());
        }
        auto* body = _f->openPropose();
        body->pathField()->setText(QStringLiteral("a.cpp"));
        body->instructionField()->setPlainText(QStringLiteral("rename it"));
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Open pull request"), Qt::LeftButton);
        QTRY_VERIFY(!_f->topDialog());
        QCOMPARE(_f->locations, QStringList{"/server/srv/pulls"});
        if (!screen) {
            // The recorded navigation opens nothing, so the test itself creates the screen that
            // the app would go to.
            screen = _f->show(new PrReviewScreen(_f->c, "srv"));
        }
        // The list is looked up afresh on each try and checked for null, as the screen may have
        // none while it loads.
        QTRY_VERIFY(screen->findChild<PrList*>() && screen->findChild<PrList*>()->pulls().size() == 2);
        QCOMPARE(screen->findChild<PrList*>()->pulls().last().number, qint64(2));
        // The list has to mark the new pull request and the screen has to select it, rather than
        // stay at number 1.
        QCOMPARE(screen->findChild<PrList*>()->highlighted(), std::optional<qint64>(2));
        QCOMPARE(screen->selectedNumber(), std::optional<qint64>(2));
    }

private:
    std::unique_ptr<DialogFixture> _f;
};

// Creates the QApplication before the test object, which the widgets built in init() depend on.
QTEST_MAIN(GithubDialogsTest)
#include "tst_github_dialogs.moc"
