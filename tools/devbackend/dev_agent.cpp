/*
 * Simulates a coding agent for the development backend: a prompt becomes a session that moves
 * through planning, plan review, implementing, file review, committing, CI checks and a pull
 * request, with canned patches in place of real work. HTTP handlers start sessions and apply the
 * requester's decisions, while timed steps carry a session on between decisions. What a chat
 * client sees are bot messages whose metadata is rebuilt from the session, so fields must be
 * changed before the card showing them is posted or updated. Seeding fills a demo channel with
 * live sessions and standalone cards.
 */
#include "dev_agent.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include "demo_seed.h"
#include "dev_auth.h"
#include "dev_bot_messages.h"
#include "dev_http.h"
#include "dev_realtime.h"
#include "dev_store.h"

namespace ostrim::dev {

namespace {

// States in which a session is over. endSessionsOf skips these, so a finished session keeps its
// outcome instead of turning into "cancelled".
const QStringList kTerminal{"pr_opened", "denied", "cancelled", "failed"};

// Makes the branch name part from a prompt: lower case, runs of other characters become one dash,
// and at most 32 characters are kept. "Add a retry policy to the REST client" gives
// "add-a-retry-policy-to-the-rest-c". Prompts with the same first 32 slug characters share a
// branch name.
QString slugOf(const QString& prompt) {
  QString slug = prompt.toLower();
  slug.replace(QRegularExpression("[^a-z0-9]+"), "-");
  // Cutting comes before trimming because the cut can itself leave a dash at the end.
  slug = slug.left(32);
  while (slug.endsWith('-')) slug.chop(1);
  while (slug.startsWith('-')) slug.remove(0, 1);
  return slug.isEmpty() ? QStringLiteral("change") : slug;
}

// Canned patch for a created file. The text depends only on the arguments, so a new revision must
// be built with its new number and comment. Revision 1 has 12 added lines and later revisions have
// 13.
QString createPatch(const QString& prompt, int revision, const QString& comment) {
  QStringList lines{"@@ -0,0 +1,14 @@",
                    "+// " + prompt.left(60),
                    "+#include \"core/network/retry_policy.h\"",
                    "+",
                    "+namespace ostrim {",
                    "+",
                    "+std::chrono::milliseconds RetryPolicy::delayFor(int attempt) const",
                    "+{",
                    "+    const auto grown = _base * (1 << std::min(attempt, 5));",
                    "+    return std::min(grown, _cap);",
                    "+}",
                    "+",
                    "+} // namespace ostrim"};
  // Index 2 is just below the prompt line, since index 0 holds the hunk header.
  if (revision > 1) lines.insert(2, "+// Revised: " + comment.left(60));
  return lines.join('\n') + '\n';
}

// Canned patch for an updated file, with 5 added and 3 removed lines at revision 1. It ends with
// the marker for a missing final newline, so no newline is joined on after it, unlike createPatch.
QString updatePatch(int revision, const QString& comment) {
  QStringList lines{"@@ -41,9 +41,12 @@ QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)",
                    "     for (int refreshes = 0;; ++refreshes) {",
                    "         const std::optional<QString> token = co_await storage->getAccessToken();",
                    "-        if (!self) {",
                    "-            throw clientGone(request);",
                    "-        }",
                    "+        if (!self) throw clientGone(request);",
                    "+        // Transient failures wait as the policy says before the next try.",
                    "+        if (attempt > 0) {",
                    "+            co_await QCoro::sleepFor(_retry.delayFor(attempt));",
                    "+        }",
                    "         ApiRequest sent = request;",
                    "\\ No newline at end of file"};
  // Index 8 falls between the added comment about transient failures and the added "if (attempt >
  // 0)", so the note stays inside the added block.
  if (revision > 1) lines.insert(8, "+        // Revised: " + comment.left(60));
  return lines.join('\n');
}

QString deletePatch() {
  return "@@ -1,6 +0,0 @@\n-# Retry notes\n-\n-The client used to retry every request three times.\n-That hid real outages.\n-\n-Superseded by the retry policy.";
}

// Counts the lines of a patch that start with the mark. Lines with three marks in a row are passed
// over, because "+++" and "---" begin file headers in a unified diff. For deletePatch this gives 6
// deletions and 0 additions.
int countLines(const QString& patch, QChar mark) {
  int n = 0;
  for (const QString& line : patch.split('\n'))
    if (line.startsWith(mark) && !line.startsWith(QString(3, mark))) ++n;
  return n;
}

}  // namespace

AgentModule::AgentModule(DevContext& context) : DevModule(context) {}

// Runs a step on a session after the configured delay. The step gets the session by a fresh
// lookup, so callers capture ids and never a Session reference. Nothing here compares states: the
// session may have moved on during the wait, so the step itself must check that it is still in the
// state it was scheduled for.
void AgentModule::later(const QString& sessionId, std::function<void(Session&)> step) {
  // With timers_ as the context object, Qt drops pending steps once it is destroyed, so the
  // captured module pointer is not used after that.
  QTimer::singleShot(stepDelayMs_, &timers_, [this, sessionId, step] {
    auto it = sessions_.find(sessionId);
    if (it != sessions_.end()) step(*it);
  });
}

// Posts a new card as the agent and returns its message id, which callers keep when the card must
// be updated later. While seedClock_ is valid the message is back-dated and no realtime object is
// passed; otherwise it goes out live.
QString AgentModule::post(Session& s, const QString& content, const QJsonObject& metadata) {
  const BotAuthor agent{demoId("user:dev-agent"), "dev-agent", "Dev Agent"};
  agentId_ = agent.id;
  if (seedClock_.isValid()) {
    // The clock moves on before it is used, so seeded messages are a minute apart and keep the
    // order in which they were posted.
    seedClock_ = seedClock_.addSecs(60);
    return postBotMessage(ctx.store, nullptr, agent, s.channelId, content, metadata, seedClock_);
  }
  return postBotMessage(ctx.store, &ctx.realtime, agent, s.channelId, content, metadata);
}

// Builds the status card from the session's current state and full log. The "error" key is present
// only when there is an error text.
QJsonObject AgentModule::statusMeta(const Session& s, const QString& stage, const QString& error) const {
  QJsonArray log;
  for (const QString& line : s.log) log.append(QJsonObject{{"text", line}});
  QJsonObject meta{{"kind", "agent_status"}, {"session_id", s.id},    {"state", s.state},
                   {"stage_label", stage},   {"requester_id", s.requesterId}, {"log", log}};
  if (!error.isEmpty()) meta.insert("error", error);
  return meta;
}

// Moves the session to a state and shows it on its single status card. The first call posts that
// card and remembers its id, and later calls rewrite it, so the session passed in must be the
// stored one or be stored afterwards. An empty logLine changes the stage without adding to the
// log.
void AgentModule::setState(Session& s, const QString& state, const QString& stage, const QString& logLine,
                           const QString& error) {
  // State and log are set first because statusMeta reads them from the session.
  s.state = state;
  if (!logLine.isEmpty()) s.log.append(logLine);
  const QJsonObject meta = statusMeta(s, stage, error);
  if (s.statusMessageId.isEmpty())
    s.statusMessageId = post(s, "Dev agent: " + stage, meta);
  else
    updateBotMessage(ctx.store, &ctx.realtime, s.statusMessageId, meta, "Dev agent: " + stage);
}

// Builds a plan card. Its state is an argument and not s.state, since a card can stay
// "plan_approved" or "revised" while the session goes on.
QJsonObject AgentModule::planMeta(const Session& s, const QString& planState) const {
  const QString slug = slugOf(s.prompt);
  QJsonArray steps{
      QJsonObject{{"description", "Add a retry policy with capped exponential back-off"},
                  {"paths", QJsonArray{"src/core/network/retry_policy.cpp"}}},
      QJsonObject{{"description", "Use it in the REST client between attempts"},
                  {"paths", QJsonArray{"src/core/network/api_client.cpp"}}},
      QJsonObject{{"description", "Remove the outdated notes"}, {"paths", QJsonArray{"docs/retry-notes.md"}}},
  };
  return {{"kind", "agent_plan"},
          {"session_id", s.id},
          {"state", planState},
          {"revision", s.planRevision},
          {"title", s.prompt.left(80)},
          {"summary", "Three files change on a new branch agent/" + slug + "; nothing is merged without you."},
          {"steps", steps},
          {"requester_id", s.requesterId}};
}

// Builds a file card. It carries the session's state beside the file's own status, so a state
// change leaves these cards outdated until refreshChanges runs. The line counts are derived from
// the patch and need no separate upkeep.
QJsonObject AgentModule::diffMeta(const Session& s, const Change& c) const {
  QJsonObject meta{{"kind", "agent_diff"},
                   {"session_id", s.id},
                   {"change_id", c.id},
                   {"path", c.path},
                   {"action", c.action},
                   {"status", c.status},
                   {"session_state", s.state},
                   {"revision", c.revision},
                   {"patch", c.patch},
                   {"truncated", c.truncated},
                   {"additions", countLines(c.patch, '+')},
                   {"deletions", countLines(c.patch, '-')},
                   {"reason", c.reason},
                   {"requester_id", s.requesterId}};
  if (!c.comment.isEmpty()) meta.insert("comment", c.comment);
  return meta;
}

// Builds the card for the commit, its checks and the closing decision. Only approved files are
// listed, so a denied file drops out of it.
QJsonObject AgentModule::confirmMeta(const Session& s) const {
  QJsonArray files;
  for (const Change& c : s.changes)
    if (c.status == "approved") files.append(QJsonObject{{"path", c.path}, {"action", c.action}});
  return {{"kind", "agent_confirm"},
          {"session_id", s.id},
          {"state", s.confirmState},
          {"branch", s.branch},
          {"head_sha", "4f2c9e1a7b3d5f60"},
          {"compare_url", "https://github.com/ostrim/desktop/compare/main..." + s.branch},
          {"files", files},
          {"checks", s.checks},
          {"checks_state", s.checksState},
          {"requester_id", s.requesterId}};
}

// Posts the plan as a new card and waits for a decision. On a later round the earlier card stays
// in the chat, marked "revised".
void AgentModule::proposePlan(Session& s) {
  // The old card is updated before the counter goes up, so it keeps its own number: on the second
  // round it still says revision 1 if the first plan had that number.
  if (!s.planMessageId.isEmpty())
    updateBotMessage(ctx.store, &ctx.realtime, s.planMessageId, planMeta(s, "revised"));
  ++s.planRevision;
  setState(s, "plan_review", "Waiting for plan approval", "Plan ready for review");
  s.planMessageId = post(s, "Plan: " + s.prompt.left(80), planMeta(s, "plan_review"));
}

// Puts files up for review, either as three new changes or, for a rework after the checks, by
// reopening the approved ones. File review opens one delay later.
void AgentModule::stageChanges(Session& s, bool rework) {
  setState(s, "implementing", "Implementing", rework ? "Reworking the approved files" : "Writing the changes");
  if (!rework) {
    s.changes = {
        {Store::newId(), "src/core/network/retry_policy.cpp", "create", "proposed", 1, createPatch(s.prompt, 1, {}), false,
         "A small policy type keeps the delays in one place.", {}, {}},
        {Store::newId(), "src/core/network/api_client.cpp", "update", "proposed", 1, updatePatch(1, {}), false,
         "The client waits between attempts instead of hammering the server.", {}, {}},
        {Store::newId(), "docs/retry-notes.md", "delete", "proposed", 1, deletePatch(), false,
         "The notes describe behaviour that no longer exists.", {}, {}},
    };
  } else {
    for (Change& c : s.changes) {
      // Denied files stay denied through a rework. With one approved and two denied, only the
      // approved one returns as "proposed" with the next revision number.
      if (c.status != "approved") continue;
      c.status = "proposed";
      ++c.revision;
    }
  }
  // New changes have no message yet and get a card. Reworked ones already have one, which is
  // updated in place so that a file keeps a single card.
  for (Change& c : s.changes) {
    if (c.messageId.isEmpty())
      c.messageId = post(s, "Change: " + c.path, diffMeta(s, c));
    else
      updateBotMessage(ctx.store, &ctx.realtime, c.messageId, diffMeta(s, c));
  }
  later(s.id, [this](Session& session) {
    if (session.state != "implementing") return;
    // The state changes first because the refreshed cards include it, and act accepts file
    // decisions only in "diff_review".
    setState(session, "diff_review", "Waiting for file review", "All files staged");
    refreshChanges(session);
  });
}

void AgentModule::refreshChanges(Session& s) {
  for (const Change& c : s.changes) updateBotMessage(ctx.store, &ctx.realtime, c.messageId, diffMeta(s, c));
}

// Decides what follows once a file is approved or denied. As long as one file is proposed or being
// revised the session keeps waiting, so approving two of three files does nothing more. When all
// are settled, a single approval is enough to commit, and none ends the session.
void AgentModule::afterFileDecision(Session& s) {
  bool open = false, anyApproved = false;
  for (const Change& c : s.changes) {
    open = open || c.status == "proposed" || c.status == "revising";
    anyApproved = anyApproved || c.status == "approved";
  }
  if (open) return;
  if (!anyApproved) {
    setState(s, "cancelled", "Cancelled", "Every file was denied");
    return;
  }
  commit(s);
}

// Simulates the commit and the start of CI as two chained delays: the first pushes the branch and
// shows running checks, the second reports their result.
void AgentModule::commit(Session& s) {
  setState(s, "committing", "Committing", "Committing the approved files");
  refreshChanges(s);
  later(s.id, [this](Session& session) {
    if (session.state != "committing") return;
    session.branch = "agent/" + slugOf(session.prompt);
    // Branch and check fields are filled in before the card is built from them. After a rework
    // this also clears the earlier outcome, so that finishChecks accepts the new round.
    session.checksState = "pending";
    session.confirmState = "checks_running";
    session.checks = QJsonArray{QJsonObject{{"name", "build"}, {"status", "in_progress"}},
                                QJsonObject{{"name", "tests"}, {"status", "queued"}}};
    setState(session, "checks_running", "Waiting for CI", "Pushed " + session.branch);
    // A rework commits again in the same session, and the existing card is reused instead of a
    // second one being posted.
    if (session.confirmMessageId.isEmpty())
      session.confirmMessageId = post(session, "Committed to " + session.branch, confirmMeta(session));
    else
      updateBotMessage(ctx.store, &ctx.realtime, session.confirmMessageId, confirmMeta(session));
    later(session.id, [this](Session& again) { finishChecks(again); });
  });
}

// Ends a round of checks with the configured outcome. The session stays in "checks_running", which
// is the state act requires for opening a pull request, cancelling or reworking; checksState alone
// tells running checks from finished ones.
void AgentModule::finishChecks(Session& s) {
  // Cancelling or reworking is allowed while checks still run, so this step can arrive after the
  // session has left them and must then change nothing.
  if (s.state != "checks_running" || s.checksState != "pending") return;
  s.checksState = checksOutcome_;
  const bool passed = checksOutcome_ == "success";
  const bool late = checksOutcome_ == "timed_out";
  // The build succeeds in all cases. Tests stay "in_progress" for "timed_out", succeed for
  // "success" and fail for any other outcome.
  s.checks = QJsonArray{
      QJsonObject{{"name", "build"}, {"status", "completed"}, {"conclusion", "success"}, {"duration_ms", 61500},
                  {"url", "https://github.com/ostrim/desktop/actions/runs/1"}},
      late ? QJsonObject{{"name", "tests"}, {"status", "in_progress"}}
           : QJsonObject{{"name", "tests"}, {"status", "completed"}, {"conclusion", passed ? "success" : "failure"},
                         {"duration_ms", 59999}, {"url", "https://github.com/ostrim/desktop/actions/runs/2"}}};
  updateBotMessage(ctx.store, &ctx.realtime, s.confirmMessageId, confirmMeta(s));
  setState(s, "checks_running", passed ? "Checks passed" : "Checks need a decision");
}

// Opens the pull request in two stages, with the opening shown at once and the result after a
// delay. Leaving "checks_running" right away means a second "open_pr" with a new nonce is refused
// with 409.
void AgentModule::openPullRequest(Session& s) {
  s.confirmState = "opening_pr";
  updateBotMessage(ctx.store, &ctx.realtime, s.confirmMessageId, confirmMeta(s));
  setState(s, "opening_pr", "Opening the pull request");
  later(s.id, [this](Session& session) {
    if (session.state != "opening_pr") return;
    // The number is taken only here, past the state check, so a session cancelled during the delay
    // uses none up.
    const int number = nextPr_++;
    session.confirmState = "pr_opened";
    updateBotMessage(ctx.store, &ctx.realtime, session.confirmMessageId, confirmMeta(session));
    setState(session, "pr_opened", "Pull request opened", QStringLiteral("Opened #%1").arg(number));
    post(session, QStringLiteral("Opened pull request #%1").arg(number),
         {{"kind", "agent_pr"},
          {"session_id", session.id},
          {"number", number},
          {"url", QStringLiteral("https://github.com/ostrim/desktop/pull/%1").arg(number)},
          {"title", session.prompt.left(80)},
          {"draft", session.checksState != "success"}});
  });
}

// Starts a session for the signed-in user. The checks run from sign-in to channel existence, then
// membership, then prompt, so a request with several problems reports the first of them. The reply
// goes out in state "planning", and the plan follows after a delay.
HttpResponse AgentModule::start(const HttpRequest& request) {
  const QString viewer = ctx.auth.userForRequest(request);
  if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
  // Without a JSON object an empty one stands in, so missing fields read as empty strings and meet
  // the checks below.
  const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
  const QString channelId = body.value("channel_id").toString();
  const QString prompt = body.value("prompt").toString().trimmed();
  if (!ctx.store.channels.contains(channelId)) return HttpResponse::error(404, "Channel not found");
  if (!canSeeChannel(ctx.store, viewer, channelId)) return HttpResponse::error(403, "Not a member of this channel");
  if (prompt.isEmpty())
    return HttpResponse::error(422, "Tell the agent what to build.", {{"prompt", QJsonArray{"can't be blank"}}});
  Session s;
  s.id = Store::newId();
  s.channelId = channelId;
  s.requesterId = viewer;
  s.prompt = prompt;
  // This must come before the insert: it stores the status message id in s, and the copy in the
  // map needs that id, or the next setState would post a second status card.
  setState(s, "planning", "Planning", "Reading the repository");
  sessions_.insert(s.id, s);
  later(s.id, [this](Session& session) {
    if (session.state == "planning") proposePlan(session);
  });
  return HttpResponse::json(QJsonObject{{"session", QJsonObject{{"id", s.id}, {"state", s.state}}}}, 201);
}

// Cancels the unfinished sessions of a server, either for one user or, with an empty userId, for
// everybody. The server is looked up through the session's channel, so call this while the channel
// is still in the store; with the channel gone the server id reads as empty and the session is not
// matched.
void AgentModule::endSessionsOf(const QString& userId, const QString& serverId) {
  for (Session& s : sessions_) {
    if ((!userId.isEmpty() && s.requesterId != userId) || kTerminal.contains(s.state) ||
        ctx.store.channels.value(s.channelId).value("server_id").toString() != serverId)
      continue;
    // A session that has not reached its first commit has no confirm card to close.
    if (!s.confirmMessageId.isEmpty()) {
      s.confirmState = "cancelled";
      updateBotMessage(ctx.store, &ctx.realtime, s.confirmMessageId, confirmMeta(s));
    }
    // Every later step of the session looks at its state first, so none of them runs now.
    setState(s, "cancelled", "Cancelled",
             userId.isEmpty() ? QStringLiteral("The server was deleted")
                              : QStringLiteral("The requester is no longer a member of this server"));
    // Runs after setState so the file cards show the cancelled session state.
    refreshChanges(s);
  }
}

// Applies one decision to a waiting session. Only its requester may decide, and only while still
// able to see the channel. Refusals return before the nonce is recorded, so the same nonce can be
// sent again later; an accepted one takes effect once.
HttpResponse AgentModule::act(const HttpRequest& request) {
  const QString viewer = ctx.auth.userForRequest(request);
  if (viewer.isEmpty()) return HttpResponse::error(401, "Unauthorized");
  auto it = sessions_.find(request.params.value(0));
  if (it == sessions_.end()) return HttpResponse::error(404, "Session not found");
  Session& s = *it;
  if (!canSeeChannel(ctx.store, viewer, s.channelId))
    return HttpResponse::error(403, "You are not a member of this channel.");
  if (s.requesterId != viewer) return HttpResponse::error(403, "Only the person who started this session can decide.");
  const QJsonObject body = request.jsonObject().value_or(QJsonObject{});
  const QString action = body.value("action").toString();
  const QString nonce = body.value("nonce").toString();
  const QString comment = body.value("comment").toString().trimmed();
  if (action.isEmpty() || nonce.isEmpty()) return HttpResponse::error(422, "\"action\" and \"nonce\" are required.");
  // Looked up before the state check, because an accepted decision usually moves the session on. A
  // resent "approve_plan" then gets "duplicate" with the current state and not a 409.
  if (s.nonces.contains(nonce)) {
    ++repeated_;
    return HttpResponse::json(QJsonObject{{"status", "duplicate"}, {"state", s.state}});
  }
  const auto refuse = [&] { return HttpResponse::error(409, "The session is not waiting for that decision."); };
  const bool planActions = action == "approve_plan" || action == "deny_plan" || action == "revise_plan";
  const bool fileActions = action == "approve_file" || action == "deny_file" || action == "revise_file";
  const bool checksActions = action == "open_pr" || action == "cancel" || action == "revise_after_checks";
  if (!planActions && !fileActions && !checksActions) return HttpResponse::error(422, "Unknown action.");
  // Each group of actions belongs to one state. A file decision sent while another file is being
  // revised finds "revising_file" and gets 409.
  if ((planActions && s.state != "plan_review") || (fileActions && s.state != "diff_review") ||
      (checksActions && s.state != "checks_running"))
    return refuse();
  // The three revising actions need a comment, which goes into the log and, for a file, also into
  // its card and new patch.
  if ((action == "revise_plan" || action == "revise_file" || action == "revise_after_checks") && comment.isEmpty())
    return HttpResponse::error(422, "Say what should change.", {{"comment", QJsonArray{"can't be blank"}}});

  if (action == "approve_plan") {
    updateBotMessage(ctx.store, &ctx.realtime, s.planMessageId, planMeta(s, "plan_approved"));
    stageChanges(s, false);
  } else if (action == "deny_plan") {
    updateBotMessage(ctx.store, &ctx.realtime, s.planMessageId, planMeta(s, "denied"));
    setState(s, "denied", "Plan denied", "The requester denied the plan");
  } else if (action == "revise_plan") {
    updateBotMessage(ctx.store, &ctx.realtime, s.planMessageId, planMeta(s, "planning"));
    setState(s, "planning", "Revising the plan", "Revising: " + comment);
    later(s.id, [this](Session& session) {
      if (session.state == "planning") proposePlan(session);
    });
  } else if (fileActions) {
    const QString changeId = body.value("change_id").toString();
    auto change = std::find_if(s.changes.begin(), s.changes.end(), [&](const Change& c) { return c.id == changeId; });
    if (change == s.changes.end()) return HttpResponse::error(404, "No such change in this session.");
    // A settled file cannot be decided again, even while other files keep the review open.
    if (change->status != "proposed") return refuse();
    if (action == "approve_file" || action == "deny_file") {
      change->status = action == "approve_file" ? "approved" : "denied";
      // The file's card is updated before afterFileDecision, which returns without touching cards
      // when other files are still open.
      updateBotMessage(ctx.store, &ctx.realtime, change->messageId, diffMeta(s, *change));
      afterFileDecision(s);
    } else {
      change->status = "revising";
      change->comment = comment;
      // This state blocks all file decisions until the revision is ready, so only one file is
      // revised at a time. The other cards are refreshed too, since they show the session state.
      setState(s, "revising_file", "Revising " + change->path, "Revising " + change->path + ": " + comment);
      refreshChanges(s);
      // The id is copied for the delayed step, which searches the list again instead of holding on
      // to an iterator.
      const QString id = change->id;
      later(s.id, [this, id](Session& session) {
        if (session.state != "revising_file") return;
        for (Change& c : session.changes) {
          if (c.id != id) continue;
          // The revision goes up before the patch is built from it. Revising a created file at
          // revision 1 with "use a cap" gives revision 2, whose patch gains the line "// Revised:
          // use a cap" and counts 13 additions instead of 12.
          ++c.revision;
          c.status = "proposed";
          c.patch = c.action == "create" ? createPatch(session.prompt, c.revision, c.comment)
                    : c.action == "delete" ? deletePatch()
                                           : updatePatch(c.revision, c.comment);
        }
        setState(session, "diff_review", "Waiting for file review", "Revision ready");
        refreshChanges(session);
      });
    }
  } else if (action == "open_pr") {
    // Running checks block only the pull request; cancelling and reworking are possible before
    // they end.
    if (s.checksState == "pending") return refuse();
    openPullRequest(s);
  } else if (action == "cancel") {
    s.confirmState = "cancelled";
    updateBotMessage(ctx.store, &ctx.realtime, s.confirmMessageId, confirmMeta(s));
    setState(s, "cancelled", "Cancelled", "The requester cancelled the session");
  } else {
    s.confirmState = "reworking";
    updateBotMessage(ctx.store, &ctx.realtime, s.confirmMessageId, confirmMeta(s));
    // Added to the log directly, since the setState call at the start of stageChanges publishes it
    // together with the new state.
    s.log.append("Rework: " + comment);
    stageChanges(s, true);
  }
  // Reached only by decisions that were applied, because every refusal above returns first.
  s.nonces.insert(nonce);
  ++applied_;
  return HttpResponse::json(QJsonObject{{"status", "accepted"}, {"state", s.state}});
}

// Adds the agent's channel and its demo cards, with no timers started, so the live sessions wait
// until somebody decides. The channel refers to the demo server and category by their stable ids.
void AgentModule::seedDemo(const QDateTime& now) {
  const QString hq = demoId("server:hq");
  const QString channelId = demoId("channel:dev-agent");
  ctx.store.channels.insert(channelId, {{"id", channelId},
                                        {"server_id", hq},
                                        {"name", "dev-agent"},
                                        {"type", "text"},
                                        {"category_id", demoId("category:hq-chat")},
                                        {"topic", "Ask the dev agent with /dev"},
                                        {"position", 3},
                                        {"unread_count", 0},
                                        {"last_message_id", QJsonValue::Null},
                                        {"last_message_at", QJsonValue::Null},
                                        {"created_at", Store::isoTime(now.addDays(-20))}});
  const QString alice = demoId("user:alice");
  // A valid clock switches post to back-dated messages for the whole of the seeding. The 24 cards
  // posted below take a minute each, so the last is dated 5 hours 36 minutes before now. Past 360
  // cards the dates would run beyond now.
  seedClock_ = now.addSecs(-6 * 3600);
  seedStatic(channelId, alice);

  // Three live sessions of alice's, one waiting at each decision.
  auto begin = [&](const QString& prompt) -> Session& {
    Session s;
    s.id = Store::newId();
    s.channelId = channelId;
    s.requesterId = alice;
    s.prompt = prompt;
    // Stored first and then worked on through the map, so message ids and states reach the stored
    // session. Each returned reference is finished with before the next call inserts another
    // session; keep that order unless references into sessions_ are known to survive an insert.
    sessions_.insert(s.id, s);
    Session& live = sessions_[s.id];
    setState(live, "planning", "Planning", "Reading the repository");
    return live;
  };
  Session& plan = begin("Add a retry policy to the REST client");
  proposePlan(plan);

  Session& files = begin("Retry transient failures with back-off");
  proposePlan(files);
  updateBotMessage(ctx.store, nullptr, files.planMessageId, planMeta(files, "plan_approved"));
  // Set by hand before the file cards are posted, so they already show the review state.
  // stageChanges is not used because it starts a timer and makes all files "proposed".
  files.state = "diff_review";
  // One file is approved and two are open, one of them at revision 2 with its comment, so the
  // session commits once both open files are settled and not before.
  files.changes = {
      {Store::newId(), "src/core/network/retry_policy.cpp", "create", "approved", 1, createPatch(files.prompt, 1, {}), false,
       "A small policy type keeps the delays in one place.", {}, {}},
      {Store::newId(), "src/core/network/api_client.cpp", "update", "proposed", 2, updatePatch(2, "keep the first try immediate"),
       false, "The client waits between attempts instead of hammering the server.", "keep the first try immediate", {}},
      {Store::newId(), "docs/retry-notes.md", "delete", "proposed", 1, deletePatch(), false,
       "The notes describe behaviour that no longer exists.", {}, {}},
  };
  for (Change& c : files.changes) c.messageId = post(files, "Change: " + c.path, diffMeta(files, c));
  setState(files, "diff_review", "Waiting for file review", "All files staged");

  Session& checks = begin("Show the backend status in the title bar");
  proposePlan(checks);
  updateBotMessage(ctx.store, nullptr, checks.planMessageId, planMeta(checks, "plan_approved"));
  checks.changes = {{Store::newId(), "src/app/title_bar.cpp", "update", "approved", 1, updatePatch(1, {}), false,
                     "The title bar shows the status dot.", {}, {}}};
  for (Change& c : checks.changes) c.messageId = post(checks, "Change: " + c.path, diffMeta(checks, c));
  checks.branch = "agent/" + slugOf(checks.prompt);
  checks.confirmState = "checks_running";
  // Any value but "pending" lets "open_pr" through, so this session can go straight to a pull
  // request, and "success" makes it a non-draft one.
  checks.checksState = "success";
  checks.checks = QJsonArray{
      QJsonObject{{"name", "build"}, {"status", "completed"}, {"conclusion", "success"}, {"duration_ms", 61500},
                  {"url", "https://github.com/ostrim/desktop/actions/runs/7"}},
      QJsonObject{{"name", "tests"}, {"status", "completed"}, {"conclusion", "success"}, {"duration_ms", 42000},
                  {"url", "https://github.com/ostrim/desktop/actions/runs/8"}},
      QJsonObject{{"name", "lint"}, {"status", "completed"}, {"conclusion", "neutral"}, {"duration_ms", 4000}}};
  checks.state = "checks_running";
  checks.confirmMessageId = post(checks, "Committed to " + checks.branch, confirmMeta(checks));
  setState(checks, "checks_running", "Checks passed", "Pushed " + checks.branch);
  // An invalid clock returns post to live messages with no back-dating; left set, later sessions
  // would get seeded dates.
  seedClock_ = QDateTime();
}

// Posts the standalone cards from one scratch Session that is never put into sessions_, so an
// action sent with one of their ids ends in 404.
void AgentModule::seedStatic(const QString& channelId, const QString& requesterId) {
  // Cards of sessions that are over, or in states the live ones are not in; no session
  // stands behind them, so they take no decisions.
  Session s;
  s.channelId = channelId;
  s.requesterId = requesterId;
  // Calls post directly instead of setState, which would remember the first card and rewrite it on
  // the following calls.
  auto status = [&](const QString& state, const QString& stage, const QStringList& log, const QString& error = {}) {
    s.id = Store::newId();
    s.state = state;
    s.log = log;
    post(s, "Dev agent: " + stage, statusMeta(s, stage, error));
  };
  status("implementing", "Implementing", {"Reading the repository", "Writing src/core/network/retry_policy.cpp"});
  status("failed", "Failed", {"Reading the repository", "Building the plan"}, "The model did not answer in time.");
  status("cancelled", "Cancelled", {"The requester cancelled the session"});
  QStringList longLog;
  for (int i = 1; i <= 12; ++i) longLog << QStringLiteral("Step %1 of the implementation done").arg(i);
  status("pr_opened", "Pull request opened", longLog);

  s.id = Store::newId();
  s.state = "implementing";
  QStringList big{"@@ -1,40 +1,40 @@"};
  // The remainder of i by 3 picks the kind of line: 1 is removed, 2 is unchanged and 0 is added.
  // Values 1 to 39 give 13 of each, so the card shows 13 additions and 13 deletions.
  for (int i = 1; i < 40; ++i) big << (i % 3 == 0 ? "+    value += " : i % 3 == 1 ? "-    value -= " : "     value = ") + QString::number(i) + ";";
  Change truncated{Store::newId(), "src/features/messages/message_list_with_a_rather_long_name.cpp", "update", "proposed", 1,
                   big.join('\n'), true, "Large rewrite; the preview is cut.", {}, {}};
  post(s, "Change: " + truncated.path, diffMeta(s, truncated));
  s.state = "diff_review";
  Change denied{Store::newId(), "README.md", "update", "denied", 1, "@@ -1 +1 @@\n-Old\n+New", false, {}, {}, {}};
  post(s, "Change: README.md", diffMeta(s, denied));
  Change revising{Store::newId(), "src/main.cpp", "update", "revising", 3, "@@ -10,2 +10,2 @@\n-int a;\n+int b;", false,
                  "Rename for clarity.", "Use a clearer name than b", {}};
  post(s, "Change: src/main.cpp", diffMeta(s, revising));

  s.branch = "agent/fix-the-flaky-tests";
  s.confirmState = "checks_running";
  // One card for each state of the checks. The session state and confirmState stay the same
  // throughout; checksState, the checks and the files differ.
  for (const auto& [checksState, note] : QList<std::pair<QString, QString>>{{"pending", "running"}, {"failure", "failed"}, {"timed_out", "late"}}) {
    s.id = Store::newId();
    s.checksState = checksState;
    s.changes.clear();
    // The running card lists 13 files and the others 3. The first is created, the second deleted
    // and the rest updated, and all are approved because confirmMeta leaves out other files. Their
    // patches stay empty, as that card shows only path and action.
    const int fileCount = checksState == "pending" ? 13 : 3;
    for (int i = 0; i < fileCount; ++i)
      s.changes.append({Store::newId(), QStringLiteral("src/tests/suite_%1.cpp").arg(i + 1), i == 0 ? "create" : i == 1 ? "delete" : "update",
                        "approved", 1, {}, false, {}, {}, {}});
    // These lists have irregular entries: in the running one "tests" has no status, and in the
    // late one it is completed with a null conclusion.
    s.checks = checksState == "pending"
                   ? QJsonArray{QJsonObject{{"name", "build"}, {"status", "in_progress"}}, QJsonObject{{"name", "tests"}}}
                   : QJsonArray{QJsonObject{{"name", "build"}, {"status", "completed"}, {"conclusion", "success"}, {"duration_ms", 61500}},
                                QJsonObject{{"name", "tests"}, {"status", "completed"},
                                            {"conclusion", checksState == "failure" ? "failure" : QJsonValue(QJsonValue::Null)},
                                            {"duration_ms", 59999}}};
    QJsonObject meta = confirmMeta(s);
    // Somebody else's session: the card shows without decisions.
    meta.insert("requester_id", demoId("user:bob"));
    post(s, "Checks " + note, meta);
  }
  s.id = Store::newId();
  post(s, "Opened pull request #118", {{"kind", "agent_pr"}, {"session_id", s.id}, {"number", 118},
                                       {"url", "https://github.com/ostrim/desktop/pull/118"},
                                       {"title", "Fix the flaky tests"}, {"draft", false}});
  // Shares the session id of the card before it but has no title or draft flag, so a client must
  // cope without them.
  post(s, "Opened pull request #119", {{"kind", "agent_pr"}, {"session_id", s.id}, {"number", 119},
                                       {"url", "https://github.com/ostrim/desktop/pull/119"}});
  // The barest card, with only a kind and a state: no session id, title, steps or requester.
  post(s, "Agent update", {{"kind", "agent_plan"}, {"state", "plan_review"}});
}

void AgentModule::addRoutes(Router& router) {
  router.add("POST", "/api/agent/sessions", [this](const HttpRequest& request) { return start(request); });
  // The starred path segment is the session id, which act reads as the first route parameter.
  router.add("POST", "/api/agent/sessions/*/actions", [this](const HttpRequest& request) { return act(request); });
}

std::unique_ptr<DevModule> makeAgentModule(DevContext& context) { return std::make_unique<AgentModule>(context); }

}  // namespace ostrim::dev
