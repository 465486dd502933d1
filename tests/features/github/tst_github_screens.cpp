// Grabs the GitHub dialogs, the bindings panel and the busy states against the local
// backend to PNG files beside the test binary (github-screen-<name>-dark.png, -light.png),
// so they can be looked at without a display. It checks only that each screen shows.
#include <QDir>
#include <QPointer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "features/agent/presentation/agent_card.h"
#include "features/github/github_test_support.h"
#include "features/github/presentation/ai_propose_dialog.h"
#include "features/github/presentation/github_connect_dialog.h"
#include "features/github/presentation/github_webhook_setup.h"
#include "features/github/presentation/pr_review_actions.h"
#include "features/github/presentation/pr_review_screen.h"
#include "shared/widgets/app_dialog.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_store.h"
#include "core/a11y_check.h"
#include "core/grab_check.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

// Holds what a screen needs before it can be shown: a dark theme, a sized window, and a server
// "srv" that the signed-in account both owns and belongs to. Each test makes its own, so injected
// answers and bindings do not reach the next one.
struct Screens : ViewFixture {
    // Refers into the base's backend, which is built before this member is initialised.
    dev::GitHubReposModule& github = backend.module<dev::GitHubReposModule>();

    Screens()
    {
        // Dark before the window shows, and the theme grab() returns to, so the steps between two
        // grabs run in the same theme.
        AppTheme::applyToApplication(HalvoColors::dark());
        window.window->resize(900, 720);
        auto& store = backend.store();
        store.servers.insert("srv", {{"id", "srv"}, {"owner_id", account.id}});
        store.members["srv"].insert(account.id, {{"user_id", account.id}});
        settled();
        window.show();
    }

    // Writes two pictures, dark first and then light: "propose" gives
    // github-screen-propose-dark.png and github-screen-propose-light.png.
    void grab(const QString& name)
    {
        for (bool light : {false, true}) {
            // As the application does: the whole application's theme, and the window's.
            AppTheme::applyToApplication(light ? HalvoColors::light() : HalvoColors::dark());
            AppTheme::attach(window.window.get(), light ? HalvoColors::light() : HalvoColors::dark());
            const QString file = QStringLiteral("github-screen-%1-%2.png").arg(name, light ? "light" : "dark");
            OSTRIM_VERIFY_NAMED(window.window.get());
            OSTRIM_VERIFY_GRAB(test::grabView(window.window.get(), file));
        }
        // The loop ends in light. Tests that grab more than once go on working the screen in
        // between, so dark is put back here.
        AppTheme::applyToApplication(HalvoColors::dark());
        AppTheme::attach(window.window.get(), HalvoColors::dark());
    }

    // Closes every dialog and waits until they are gone.
    void closeDialogs()
    {
        // A QPointer turns null when its widget is destroyed. A plain pointer would dangle and
        // could not tell the wait below that the content has gone.
        QList<QPointer<QWidget>> contents;
        // The content is noted before close(), while the route can still be asked for it. The loop
        // ends only because a closed route stops being the top dialog.
        while (DialogRoute* r = topDialog()) {
            contents << r->content();
            r->close();
        }
        // With no dialog open the list is empty and this passes at once. A timeout leaves only
        // closeDialogs(), not the test that called it.
        QTRY_VERIFY(std::none_of(contents.cbegin(), contents.cend(), [](const QPointer<QWidget>& c) { return bool(c); }));
    }
};

} // namespace

class GithubScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectDialog()
    {
        // One dialog goes through both outcomes: the refused token first, then the accepted one in
        // the same field, so the second press also shows that an error does not block another try.
        Screens s;
        openDialog(s.window.window.get(), makeGitHubConnectDialog(s.c));
        auto* screen = s.topDialog()->content()->findChild<GitHubConnectScreen*>();
        QTRY_VERIFY(!screen->isLoading());
        screen->tokenField()->setText(dev::GitHubReposModule::kRefusedToken);
        QTest::mouseClick(buttonNamed(screen, "Connect"), Qt::LeftButton);
        QTRY_VERIFY(screen->error().has_value());
        s.grab("connect-refused");
        screen->tokenField()->setText(dev::GitHubReposModule::kAcceptedToken);
        QTest::mouseClick(buttonNamed(screen, "Connect"), Qt::LeftButton);
        QTRY_VERIFY(screen->isConnected());
        // Being connected and being idle are waited for separately, so that the picture shows the
        // screen at rest.
        QTRY_VERIFY(!screen->isBusy());
        s.grab("connect-linked");
    }

    void bindingsPanel()
    {
        Screens s;
        s.github.link(s.account.id, "ada-gh");
        // Three rows of different shape: four events, two events, and a binding with neither a
        // repository nor events.
        s.github.bind("srv", "ostrim/desktop", "c1", {"push", "pull_request", "create", "delete"});
        s.github.bind("srv", "ostrim/backend", "c1", {"push", "pull_request"});
        s.github.bind("srv", {}, "c1", {});
        auto* panel = s.show(new GitHubWebhookSetup(s.c, "srv"));
        panel->setFixedWidth(520);
        QTRY_VERIFY(!panel->isLoading());
        // Injected just before the press. Without the delay the answer could end the busy state
        // before both themes are grabbed.
        s.backend.inject({"POST", "/resync", 1, 0, {}, {}, 2000});
        test::settleLayouts();
        // Index 1 is the second resync button found, so the other rows stay idle beside the busy
        // one. at() needs at least two buttons to be there.
        QTest::mouseClick(panel->findChildren<QAbstractButton*>("resyncButton").at(1), Qt::LeftButton);
        // The resync is on its way (its answer held back), its row busy.
        QTRY_COMPARE(s.sent("POST", "/resync").size(), 1);
        s.grab("bindings");
    }

    void proposeDialog()
    {
        Screens s;
        s.backend.inject({"POST", "/propose", 1, 0, {}, {}, 3000});
        openDialog(s.window.window.get(), makeAiProposeDialog(s.c, "srv", s.window.window.get()));
        auto* body = s.topDialog()->content()->findChild<ostrim::detail::AiProposeBody*>();
        test::settleLayouts();
        // The form is pictured empty here, and again below once it is filled in and sent.
        s.grab("propose");
        body->pathField()->setText("src/core/network/api_client.cpp");
        body->instructionField()->setPlainText("Rename the timeout constant and document why it is 30s");
        QTest::mouseClick(buttonNamed(s.topDialog()->content(), "Open pull request"), Qt::LeftButton);
        QTRY_COMPARE(s.sent("POST", "/propose").size(), 1);
        s.grab("propose-working");
        // The dialog was built on s, so its content is waited out before s is destroyed at the end
        // of the test.
        s.closeDialogs();
    }

    void agentBusyAndRevise()
    {
        Screens s;
        s.backend.inject({"POST", "/actions", 1, 0, {}, {}, 3000});
        const QJsonObject plan{{"kind", "agent_plan"}, {"session_id", "s"}, {"state", "plan_review"}, {"title", "Add a retry policy"},
                               {"summary", "Three files change."}, {"requester_id", s.account.id},
                               {"steps", QJsonArray{QJsonObject{{"description", "Add the policy"}}}}};
        // Two cards carry the same plan under different message ids, so one picture can show the
        // first busy and the second being revised.
        auto* card = s.show(new AgentCard(s.c, messageWith("m1", plan)));
        auto* other = s.show(new AgentCard(s.c, messageWith("m2", plan)));
        QTest::mouseClick(buttonNamed(card, "Approve"), Qt::LeftButton);
        QTest::mouseClick(buttonNamed(other, "Revise…"), Qt::LeftButton);
        QTRY_VERIFY(s.topDialog());
        // Typed but not sent, so the single "/actions" request counted below is the approval.
        s.topDialog()->content()->findChild<QPlainTextEdit*>("reviseField")->setPlainText("Fewer steps, please.");
        // The approval is on its way (its answer held back), its card busy.
        QTRY_COMPARE(s.sent("POST", "/actions").size(), 1);
        s.grab("agent-busy-and-revise");
        s.closeDialogs();
    }

    void reviewWithSummary()
    {
        Screens s;
        s.github.link(s.account.id, "ada-gh");
        s.github.bind("srv", "ostrim/desktop", "c1", {"push"});
        s.github.addRepository("ostrim/desktop");
        // The first patch agrees with its counts: "ctx" and "-old" are the 2 old lines, "ctx",
        // "+new" and "+more" the 3 new ones, hence 2 additions and 1 deletion. The second file has
        // no patch at all, as a picture has none.
        s.github.addPull("ostrim/desktop",
                         {{"number", 42}, {"title", "Retry transient network failures"}, {"user", QJsonObject{{"login", "bob"}}},
                          {"head", QJsonObject{{"ref", "bob/retry"}}}, {"base", QJsonObject{{"ref", "main"}}}},
                         QJsonArray{QJsonObject{{"filename", "src/core/network/api_client.cpp"}, {"status", "modified"},
                                                {"additions", 2}, {"deletions", 1}, {"patch", "@@ -1,2 +1,3 @@\n ctx\n-old\n+new\n+more"}},
                                    QJsonObject{{"filename", "assets/icons/retry.png"}, {"status", "added"}}});
        auto* screen = s.show(new PrReviewScreen(s.c, "srv"));
        screen->setFixedSize(880, 680);
        PrReviewActions* panel = nullptr;
        // The assignment is part of the awaited condition and runs again on each try, so panel is
        // set when the wait ends.
        QTRY_VERIFY((panel = screen->findChild<PrReviewActions*>()));
        QTest::mouseClick(buttonNamed(panel, "AI summary"), Qt::LeftButton);
        QTRY_VERIFY(panel->summary().has_value());
        QTest::mouseClick(buttonNamed(panel, "Request changes"), Qt::LeftButton);
        // Without a comment GitHub takes no change request: a toast says so.
        QTRY_VERIFY(!s.toasts().isEmpty() && s.toasts().last()->progress() == 1.0);
        // Waiting for a progress of 1.0 pictures the toast fully shown, not part way in.
        s.grab("review-summary");
    }
};

QTEST_MAIN(GithubScreensTest)
#include "tst_github_screens.moc"
