// The agent cards, the GitHub event cards, the diff viewer and the pull-request screen in
// the gallery. They run on a container of their own with a signed-in viewer and fixed data
// in place of the backend, so every state shows without a network.
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

#include "core/platform/url_launcher.h"
#include "features/agent/presentation/agent_card.h"
#include "features/auth/auth_notifier.h"
#include "features/github/github_providers.h"
#include "features/github/presentation/diff_viewer.h"
#include "features/github/presentation/github_event_card.h"
#include "features/github/presentation/pr_review_screen.h"
#include "gallery_section.h"

namespace ostrim::gallery {

namespace {

// The signed-in user has this id, and withKind() uses it as the default requester. Both must stay
// the same for a card to count as the viewer's own.
const QString kViewer = QStringLiteral("gallery-viewer");
// Keys the repository binding in container() and is passed to the pull-request screen. With a
// different id on either side the screen would miss the fixed binding.
const QString kServer = QStringLiteral("gallery-server");

// Replaces the sign-in with a fixed result. The coroutine awaits nothing, so it has its answer
// without a request or stored session.
class SignedInViewer : public AuthNotifier {
protected:
    QCoro::Task<AuthState> buildAsync() override
    {
        User user;
        user.id = kViewer;
        user.username = QStringLiteral("alice");
        user.displayName = QStringLiteral("Alice");
        co_return AuthState::signedIn(user);
    }
};

// Reports success without opening anything, so pressing a link in a card neither leaves the
// gallery nor looks like a failed launch.
class NoBrowser : public UrlLauncher {
public:
    bool launch(const QUrl&) override { return true; }
};

// Makes a hunk of the given number of lines, header included, so the loop adds one line fewer. In
// each run of five, the second line is a removal, the third an addition and the others context.
// For example, patch(4) gives the header, one context line, one removal and one addition.
QString patch(int lines)
{
    QStringList out{QStringLiteral("@@ -40,%1 +40,%1 @@ QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)").arg(lines)};
    for (int i = 1; i < lines; ++i) {
        out << (i % 5 == 2   ? QStringLiteral("-        if (!self) { throw clientGone(request); } // %1").arg(i)
                : i % 5 == 3 ? QStringLiteral("+        if (!self) throw clientGone(request); // %1").arg(i)
                             : QStringLiteral("         ApiRequest sent = request; // line %1 of the context").arg(i));
    }
    // Joining puts breaks between the lines only, so the patch does not end in an empty line.
    return out.join(u'\n');
}

// The fields are path, status, added lines, removed lines and patch. The samples cover a hunk with
// the marker for a missing final newline, a file added from nothing, one removed entirely, two
// entries without a patch, and a hunk header without line counts, which in a unified diff means
// one line. The long path tests how a name is shortened or wrapped.
QList<PullRequestFile> demoFiles()
{
    return {
        {"src/core/network/api_client.cpp", "modified", 4, 3,
         "@@ -38,7 +38,8 @@ QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)\n     QPointer<ApiClient> self(this);\n-    "
         "std::exception_ptr first401;\n+    std::exception_ptr first401;\n+    int attempt = 0;\n     for (int refreshes = 0;; "
         "++refreshes) {\n-        if (!self) {\n-            throw clientGone(request);\n+        if (!self) throw clientGone(request);\n"
         "+        // Transient failures wait before the next try.\n\\ No newline at end of file"},
        {"src/core/network/retry_policy.h", "added", 3, 0, "@@ -0,0 +1,3 @@\n+#pragma once\n+\n+struct RetryPolicy {};"},
        {"docs/retry-notes.md", "removed", 0, 2, "@@ -1,2 +0,0 @@\n-# Retry notes\n-Outdated."},
        {"src/core/network/backoff.cpp", "renamed", 0, 0, std::nullopt},
        {"assets/icons/retry.png", "added", 0, 0, std::nullopt},
        {"src/features/messages/presentation/voice/screen_share/quality/preset_picker_dialog_controller.cpp", "copied", 1, 1,
         "@@ -1 +1 @@\n-int quality = 1;\n+int quality = 2;"},
    };
}

// The owner and name given here form the key under which container() replaces the pull-request
// providers. Change them together.
class FixedBinding : public RepoBindingNotifier {
protected:
    QCoro::Task<std::optional<RepoBinding>> buildAsync() override { co_return RepoBinding{"ostrim", "desktop", ""}; }
};

// Each number listed here also needs its entry in the loop in container(), which replaces the file
// list per pull request. A new number without one would fall through to the provider's normal
// source.
class FixedPulls : public PullRequestsNotifier {
protected:
    QCoro::Task<QList<PullRequest>> buildAsync() override
    {
        co_return QList<PullRequest>{
            {42, "Retry transient network failures with back-off", false, "bob", "bob/retry-backoff", "main", "Waits between tries."},
            {41, "Dark theme for the status page", false, "alice", "alice/status-dark", "main", std::nullopt},
            {40, "WIP: game room roster with ranks, statistics and a much longer title that wraps onto a second line", true,
             "carol", "carol/roster", "main", std::nullopt}};
    }
};

// Gives the same files whichever pull request is opened.
class FixedFiles : public PullRequestFilesNotifier {
protected:
    QCoro::Task<QList<PullRequestFile>> buildAsync() override { co_return demoFiles(); }
};

// The lambda initialises the static once, on the first call, so the sections and both theme panels
// share one container. It is never deleted, which keeps the references held by cards and screens
// valid until the process ends.
state::Container& container()
{
    // The gallery's own state, for as long as the gallery runs.
    static state::Container* c = [] {
        auto* made = new state::Container;
        // The overrides are in place before anything reads the container. A provider read earlier
        // could already have built its normal state.
        made->overrideProvider(authStateProvider.ref(), [] { return std::make_unique<SignedInViewer>(); });
        made->overrideProvider(urlLauncherProvider.ref(), [] {
            // The launcher is a plain value rather than a notifier, so it needs a holder around a
            // function that makes it. The stated return type stores it as the interface the
            // callers use.
            return std::make_unique<state::StateHolder<std::shared_ptr<UrlLauncher>>>(
                [](auto&) -> std::shared_ptr<UrlLauncher> { return std::make_shared<NoBrowser>(); });
        });
        made->overrideProvider(repoBindingProvider(kServer), [] { return std::make_unique<FixedBinding>(); });
        made->overrideProvider(pullRequestsProvider({"ostrim", "desktop"}), [] { return std::make_unique<FixedPulls>(); });
        // The provider is keyed by repository and number, so each pull request of FixedPulls needs
        // an override of its own.
        for (qint64 n : {40, 41, 42}) {
            made->overrideProvider(pullRequestFilesProvider({"ostrim", "desktop", n}), [] { return std::make_unique<FixedFiles>(); });
        }
        // Reads the signed-in state once before the container is handed out. It has to follow the
        // override above; the value itself is not needed here.
        made->read(authStateProvider.ref());
        return made;
    }();
    return *c;
}

// Wraps metadata in a message with an id of its own. The counter is shared by the sections and by
// both panels, so the same payload built twice gives two ids, starting with "gallery-message-1".
// It has no lock and relies on widgets being built on the GUI thread.
Message messageOf(const QJsonObject& metadata)
{
    static int serial = 0;
    Message m;
    m.id = QStringLiteral("gallery-message-%1").arg(++serial);
    m.metadata = metadata;
    return m;
}

QWidget* column(const QList<QWidget*>& items)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* item : items) {
        // The alignment lets a card keep its own width instead of being stretched to the column's.
        layout->addWidget(item, 0, Qt::AlignLeft);
    }
    return w;
}

// Takes the object by value, so the caller's payload stays as it was. The kind and session id
// replace any already present, while a requester already given is kept. That is how a card can be
// shown as someone else's: passing "someone" survives, and leaving it out gives the viewer.
QJsonObject withKind(const char* kind, QJsonObject m)
{
    m.insert("kind", QLatin1String(kind));
    m.insert("session_id", "gallery-session");
    if (!m.contains("requester_id")) {
        m.insert("requester_id", kViewer);
    }
    return m;
}

// Builds one card per payload, in the order given, on the shared container.
QWidget* agentCards(const QList<QJsonObject>& payloads)
{
    QList<QWidget*> cards;
    for (const QJsonObject& m : payloads) {
        cards << new AgentCard(container(), messageOf(m));
    }
    return column(cards);
}

// Numbers the steps from 1, so logOf(3) ends with "Step 3". A count of zero gives an empty log.
QJsonArray logOf(int n)
{
    QJsonArray log;
    for (int i = 1; i <= n; ++i) {
        log.append(QJsonObject{{"text", QStringLiteral("Step %1: read the files and wrote the change").arg(i)}});
    }
    return log;
}

// The first file is deleted, the second created and the rest updated. So files(2) shows no update,
// and files(13) shows one deletion, one creation and eleven updates.
QJsonArray files(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        out.append(QJsonObject{{"path", QStringLiteral("src/tests/suite_%1.cpp").arg(i + 1)},
                               {"action", i == 0 ? "delete" : i == 1 ? "create" : "update"}});
    }
    return out;
}

// Returns three checks, of which the last follows the argument: "pending" leaves it in progress,
// "neutral" completes it without a conclusion, and other values become its conclusion. With
// "failure" it is completed and failed, beside a build that succeeded.
QJsonArray checks(const QString& tests)
{
    // The duration is one millisecond short of a minute, and the build's 61500 is a second and a
    // half past it, so the two sit on either side of the change from seconds to minutes.
    QJsonObject last{{"name", "tests"}, {"status", tests == "pending" ? "in_progress" : "completed"}, {"duration_ms", 59999}};
    if (tests != "pending" && tests != "neutral") {
        last.insert("conclusion", tests);
    }
    return {QJsonObject{{"name", "build"}, {"status", "completed"}, {"conclusion", "success"}, {"duration_ms", 61500},
                        {"url", "https://github.com/ostrim/desktop/actions/runs/1"}},
            QJsonObject{{"name", "lint"}, {"status", "completed"}, {"conclusion", "neutral"}, {"duration_ms", 4000}}, last};
}

QWidget* statusAndPlans()
{
    // The two logs differ in length to show a short and a long one. The approved plan belongs to
    // another requester. The last payload skips withKind(), so it has neither session nor
    // requester, and no title or steps either.
    return agentCards({
        withKind("agent_status", {{"state", "implementing"}, {"stage_label", "Implementing"}, {"log", logOf(3)}}),
        withKind("agent_status", {{"state", "diff_review"}, {"stage_label", "Waiting for file review"}, {"log", logOf(12)}}),
        withKind("agent_status", {{"state", "failed"}, {"stage_label", "Failed"}, {"error", "The model did not answer in time."}}),
        withKind("agent_status", {{"state", "cancelled"}, {"stage_label", "Cancelled"}}),
        withKind("agent_status", {{"state", "pr_opened"}, {"stage_label", "Pull request opened"}}),
        withKind("agent_plan", {{"state", "plan_review"}, {"revision", 2}, {"title", "Add a retry policy to the REST client"},
                                {"summary", "Three files change on a new branch; nothing is merged without you."},
                                {"steps", QJsonArray{QJsonObject{{"description", "Add a retry policy with capped back-off"},
                                                                 {"paths", QJsonArray{"src/core/network/retry_policy.cpp"}}},
                                                     QJsonObject{{"description", "Use it between attempts"},
                                                                 {"paths", QJsonArray{"src/core/network/api_client.cpp"}}},
                                                     QJsonObject{{"description", "Remove the outdated notes"}}}}}),
        withKind("agent_plan", {{"state", "plan_approved"}, {"title", "Show the backend status"}, {"requester_id", "someone"}}),
        QJsonObject{{"kind", "agent_plan"}, {"state", "plan_review"}},
    });
}

QWidget* changes()
{
    // The first patch has 29 lines after its header, with removals at 2, 7, 12, 17, 22 and 27 and
    // an addition after each, which is where its six and six come from. The cards also differ in
    // status, in action and in which optional fields are present; the last two have no patch at
    // all.
    return agentCards({
        withKind("agent_diff", {{"change_id", "c1"}, {"path", "src/core/network/api_client.cpp"}, {"status", "proposed"},
                                {"session_state", "diff_review"}, {"revision", 2}, {"patch", patch(30)}, {"additions", 6},
                                {"deletions", 6}, {"reason", "The client waits between attempts instead of failing at once."}}),
        withKind("agent_diff", {{"change_id", "c2"}, {"path", "src/core/network/retry_policy.cpp"}, {"action", "create"},
                                {"status", "proposed"}, {"session_state", "implementing"}, {"patch", patch(8)}, {"additions", 3}}),
        withKind("agent_diff", {{"change_id", "c3"}, {"path", "src/main.cpp"}, {"status", "revising"}, {"revision", 3},
                                {"patch", patch(4)}, {"comment", "Use a clearer name than b"}, {"reason", "Rename for clarity."}}),
        withKind("agent_diff", {{"change_id", "c4"}, {"path", "src/features/messages/message_list_with_a_long_name.cpp"},
                                {"status", "proposed"}, {"patch", patch(10)}, {"truncated", true}}),
        withKind("agent_diff", {{"change_id", "c5"}, {"path", "docs/retry-notes.md"}, {"action", "delete"}, {"status", "approved"},
                                {"deletions", 6}}),
        withKind("agent_diff", {{"change_id", "c6"}, {"path", "README.md"}, {"status", "denied"}, {"additions", 1}, {"deletions", 1}}),
    });
}

QWidget* checksAndPullRequests()
{
    // The requester is always passed on, so the default in withKind() does not apply here. A
    // timed-out run uses the "neutral" checks, which leaves the tests completed without a
    // conclusion while the card's overall state says "timed_out".
    auto confirm = [](const QString& state, int fileCount, const QString& requester) {
        return withKind("agent_confirm", {{"state", "checks_running"}, {"branch", "agent/add-a-retry-policy"}, {"files", files(fileCount)},
                                          {"checks_state", state}, {"checks", checks(state == "timed_out" ? "neutral" : state)},
                                          {"compare_url", "https://github.com/ostrim/desktop/compare/main...agent/x"},
                                          {"requester_id", requester}});
    };
    // Thirteen files give a long list, and the timed-out card belongs to someone else. The first
    // pull-request card has only a number and a link, so it shows what remains without a title or
    // draft flag.
    return agentCards({
        confirm("pending", 13, kViewer),
        confirm("success", 3, kViewer),
        confirm("failure", 3, kViewer),
        confirm("timed_out", 2, "someone"),
        withKind("agent_pr", {{"number", 119}, {"url", "https://github.com/ostrim/desktop/pull/119"}}),
        withKind("agent_pr", {{"number", 118}, {"title", "Fix the flaky tests"}, {"draft", false},
                              {"url", "https://github.com/ostrim/desktop/pull/118"}}),
    });
}

QWidget* events()
{
    // Full payloads stand beside sparse ones: the second push has just a count, and the first
    // check has no conclusion. The durations are two minutes and five seconds, and exactly one
    // hour.
    const QList<QJsonObject> list{
        {{"event", "push"}, {"actor", "alice"}, {"count", 3}, {"repo", "ostrim/desktop"}, {"branch", "main"},
         {"url", "https://github.com/ostrim/desktop/compare/a...b"}},
        {{"event", "push"}, {"count", 1}},
        {{"event", "pull_request"}, {"number", 42}, {"title", "Retry transient network failures with back-off"}, {"action", "opened"},
         {"actor", "bob"}, {"repo", "ostrim/desktop"}, {"url", "https://github.com/ostrim/desktop/pull/42"}},
        {{"event", "check_run"}, {"name", "build"}, {"branch", "bob/retry-backoff"}},
        {{"event", "check_run"}, {"name", "tests"}, {"conclusion", "success"}, {"duration_ms", 125000}, {"repo", "ostrim/desktop"}},
        {{"event", "check_run"}, {"name", "release"}, {"conclusion", "cancelled"}, {"duration_ms", 3600000}},
    };
    QList<QWidget*> cards;
    // The loop copies each object because the list is constant and the kind is still to be added.
    // These payloads do not go through withKind(), so they have no session or requester.
    for (QJsonObject m : list) {
        m.insert("kind", "event");
        cards << new GithubEventCard(container(), messageOf(m));
    }
    return column(cards);
}

QWidget* diffViewer()
{
    QList<PullRequestFile> shown = demoFiles();
    // Goes in as the second of seven files. The list is this function's own copy, so the
    // pull-request screen still gets the six from demoFiles().
    shown.insert(1, {"src/features/messages/presentation/message_list.cpp", "modified", 40, 40, patch(60)});
    auto* viewer = new DiffViewer(shown);
    viewer->setFixedSize(640, 520);
    return viewer;
}

QWidget* pullRequests()
{
    // The screen gets only the server id. From it the container leads to the fixed binding, then
    // that repository's pull requests, then the files of the chosen one.
    auto* screen = new PrReviewScreen(container(), kServer);
    screen->setFixedSize(640, 620);
    return screen;
}

} // namespace

QList<GallerySection> githubSections()
{
    // The functions are stored, not called, so the shared container is not created until a panel
    // builds one of these sections.
    return {
        {QStringLiteral("Agent status and plan cards"), statusAndPlans},
        {QStringLiteral("Agent change cards"), changes},
        {QStringLiteral("Agent checks and pull-request cards"), checksAndPullRequests},
        {QStringLiteral("GitHub event cards"), events},
        {QStringLiteral("Diff viewer"), diffViewer},
        {QStringLiteral("Pull requests"), pullRequests},
    };
}

} // namespace ostrim::gallery
