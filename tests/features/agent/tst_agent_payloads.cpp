/*
 * Checks how agent metadata is read into records, what those records derive from their state, what
 * the agent actions send to the backend, and which texts and colours the card shows. Most tests
 * are tables: a slot ending in _data fills typed columns and rows, and Qt Test runs the slot of
 * the same name once for each row, fetching the columns by name. The parsing and look tests call
 * plain functions. The request tests sign in a SessionFixture, drive the action object to a
 * failure, and then inspect what the fixture's backend recorded. Each test body builds its own
 * fixture and records, so no state passes from one row to the next.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "features/agent/agent_actions.h"
#include "features/agent/agent_card_look.h"
#include "features/agent/agent_payloads.h"
#include "features/agent/presentation/agent_card.h"
#include "features/auth/session_fixture.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;

namespace {

// Text that does not parse as a JSON object comes back as an empty object, not as an error. A typo
// in a literal would therefore look like metadata without a kind.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

// A failed QCOMPARE or QVERIFY returns from the slot it stands in, so later checks of that row are
// skipped. Within each slot the earlier checks are thus the ones that get reported.
class AgentPayloadsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which metadata becomes a record, and what the lenient readers make of odd values.
    void tryParse_data()
    {
        // The check column names the field that tryParse() turns into text, and expected holds
        // that text. Rows whose metadata is refused leave both empty, because got stays empty when
        // no record exists.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plan without state") << QByteArray(R"({"kind":"agent_plan","session_id":"s"})") << false << "" << "";
        QTest::newRow("plan of another kind") << QByteArray(R"({"kind":"agent_diff","session_id":"s","state":"x"})") << false << "" << "";
        // With the other required fields in place, the numeric kind is the one reason for refusal
        // here.
        QTest::newRow("kind not a text") << QByteArray(R"({"kind":1,"session_id":"s","state":"x"})") << false << "" << "";
        // Revision is read leniently: the text "3" gives 3. Text that is no number, a list, and
        // the fraction 2.5 all give 1, and none of them makes the plan unreadable. The fraction is
        // not rounded to 2 or 3.
        QTest::newRow("revision as text") << QByteArray(R"({"kind":"agent_plan","session_id":"s","state":"x","revision":"3"})")
                                          << true << "revision" << "3";
        QTest::newRow("revision not a number") << QByteArray(R"({"kind":"agent_plan","session_id":"s","state":"x","revision":"three"})")
                                               << true << "revision" << "1";
        QTest::newRow("revision a list") << QByteArray(R"({"kind":"agent_plan","session_id":"s","state":"x","revision":[2]})")
                                         << true << "revision" << "1";
        QTest::newRow("revision a fraction") << QByteArray(R"({"kind":"agent_plan","session_id":"s","state":"x","revision":2.5})")
                                             << true << "revision" << "1";
        QTest::newRow("plan title default") << QByteArray(R"({"kind":"agent_plan","session_id":"s","state":"x","title":7})")
                                            << true << "title" << "Plan";
        // The bare string in steps is skipped because a step must be an object. The second entry
        // has no description and keeps the paths a and b without the number 1, giving "a,b"; the
        // third has no paths, giving "d". Joined with a semicolon between bars, that is "|a,b;d|".
        QTest::newRow("step paths and items")
            << QByteArray(R"({"kind":"agent_plan","session_id":"s","state":"x","steps":["text",{"paths":["a",1,"b"]},{"description":"d"}]})")
            << true << "steps" << "|a,b;d|";
        QTest::newRow("stage label falls back to state") << QByteArray(R"({"kind":"agent_status","session_id":"s","state":"planning"})")
                                                         << true << "stage" << "planning";
        // Entries are dropped one by one: the numeric text and the bare string "b" vanish, while a
        // and c keep their order.
        QTest::newRow("status log needs text")
            << QByteArray(R"({"kind":"agent_status","session_id":"s","state":"x","log":[{"text":"a"},{"text":2},"b",{"text":"c"}]})")
            << true << "log" << "a,c";
        QTest::newRow("status session id must be text") << QByteArray(R"({"kind":"agent_status","session_id":5,"state":"x"})") << false
                                                        << "" << "";
        QTest::newRow("diff without path") << QByteArray(R"({"kind":"agent_diff","session_id":"s","change_id":"c"})") << false << ""
                                           << "";
        // The text "true" is not accepted as a boolean, although the diff itself is still read.
        // Number fields are more lenient, as the next row shows.
        QTest::newRow("diff truncated only when true")
            << QByteArray(R"({"kind":"agent_diff","session_id":"s","change_id":"c","path":"p","truncated":"true"})") << true
            << "truncated" << "false";
        // An empty change_id is enough for a record; it has to be a text, not a filled one. The
        // action becomes update, the status proposed and the revision 1, the text "4" counts as 4
        // additions, and the absent deletions count as 0.
        QTest::newRow("diff defaults")
            << QByteArray(R"({"kind":"agent_diff","session_id":"s","change_id":"","path":"p","additions":"4"})") << true << "diff"
            << "update proposed 1 +4 -0";
        // Unlike additions, duration_ms must be a real number: the text "1500" leaves the duration
        // unset, shown as a dash, and the check itself stays. A check without a name is dropped
        // entirely, and a missing status becomes queued.
        QTest::newRow("check duration as text is dropped")
            << QByteArray(R"({"kind":"agent_confirm","session_id":"s","checks":[{"name":"a","duration_ms":"1500"},{"name":"b","duration_ms":1500},{"status":"x"}]})")
            << true << "checks" << "a queued -,b queued 1500";
        // The file entry without a path is dropped. The one with a path but no action becomes an
        // update, hence "a:update".
        QTest::newRow("confirm defaults") << QByteArray(R"({"kind":"agent_confirm","session_id":"s","files":[{"path":"a"},{"action":"x"}]})")
                                          << true << "confirm" << "checks_running pending a:update";
        // Draft is false just for an explicit JSON false. Absent and null both read as true, so
        // incomplete metadata presents the pull request as a draft.
        QTest::newRow("pr draft absent") << QByteArray(R"({"kind":"agent_pr","session_id":"s","number":3,"url":"u"})") << true << "draft"
                                         << "true";
        QTest::newRow("pr draft true") << QByteArray(R"({"kind":"agent_pr","session_id":"s","number":3,"url":"u","draft":true})")
                                       << true << "draft" << "true";
        QTest::newRow("pr draft false") << QByteArray(R"({"kind":"agent_pr","session_id":"s","number":3,"url":"u","draft":false})")
                                        << true << "draft" << "false";
        QTest::newRow("pr draft null") << QByteArray(R"({"kind":"agent_pr","session_id":"s","number":3,"url":"u","draft":null})")
                                       << true << "draft" << "true";
        // The number of a pull request is required and has to be numeric. The text "3", which is
        // fine for a revision, refuses the whole record here.
        QTest::newRow("pr number as text") << QByteArray(R"({"kind":"agent_pr","session_id":"s","number":"3","url":"u"})") << false << ""
                                           << "";
        QTest::newRow("pr without url") << QByteArray(R"({"kind":"agent_pr","session_id":"s","number":3})") << false << "" << "";
    }
    void tryParse()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, parsed);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        const QJsonObject m = QJsonDocument::fromJson(json).object();
        const QString kind = m.value(QStringLiteral("kind")).toString();
        QString got;
        bool ok = false;
        // toString() gives an empty string for a numeric kind, so the row with kind 1 would match
        // no branch, and ok would stay false without a parser having run. The isDouble() test
        // sends it to the plan parser, so that the refusal comes from there.
        if (kind == QLatin1String("agent_plan") || m.value(QStringLiteral("kind")).isDouble()) {
            const auto plan = AgentPlanData::tryParse(m);
            ok = plan.has_value();
            if (plan && check == QLatin1String("revision")) {
                got = QString::number(plan->revision);
            } else if (plan && check == QLatin1String("title")) {
                got = plan->title;
            } else if (plan && check == QLatin1String("steps")) {
                QStringList steps;
                for (const AgentPlanStep& s : plan->steps) {
                    steps << s.description + (s.paths.isEmpty() ? QString() : s.paths.join(u','));
                }
                // The outer bars make empty steps at either end visible in the compared text.
                got = u'|' + steps.join(u';') + u'|';
            }
        } else if (kind == QLatin1String("agent_status")) {
            const auto status = AgentStatusData::tryParse(m);
            ok = status.has_value();
            if (status && check == QLatin1String("stage")) {
                got = status->stageLabel;
            } else if (status && check == QLatin1String("log")) {
                QStringList lines;
                for (const AgentLogEntry& e : status->log) {
                    lines << e.text;
                }
                got = lines.join(u',');
            }
        } else if (kind == QLatin1String("agent_diff")) {
            const auto diff = AgentDiffData::tryParse(m);
            ok = diff.has_value();
            if (diff && check == QLatin1String("truncated")) {
                got = diff->truncated ? QStringLiteral("true") : QStringLiteral("false");
            } else if (diff && check == QLatin1String("diff")) {
                // The two-string arg() fills %1 and %2 in one pass. Each later arg() replaces the
                // lowest marker still left, so revision, additions and deletions must follow in
                // exactly this order.
                got = QStringLiteral("%1 %2 %3 +%4 -%5").arg(diff->action, diff->status).arg(diff->revision).arg(diff->additions).arg(diff->deletions);
            }
        } else if (kind == QLatin1String("agent_confirm")) {
            const auto confirm = AgentConfirmData::tryParse(m);
            ok = confirm.has_value();
            if (confirm && check == QLatin1String("checks")) {
                QStringList checks;
                for (const AgentCheck& c : confirm->checks) {
                    // The dash keeps an unset duration distinct from a duration of 0, which would
                    // print as "0".
                    checks << c.name + u' ' + c.status + u' '
                                  + (c.durationMs ? QString::number(*c.durationMs) : QStringLiteral("-"));
                }
                got = checks.join(u',');
            } else if (confirm && check == QLatin1String("confirm")) {
                QStringList files;
                for (const AgentConfirmFile& f : confirm->files) {
                    files << f.path + u':' + f.action;
                }
                got = confirm->state + u' ' + confirm->checksState + u' ' + files.join(u',');
            }
        } else if (kind == QLatin1String("agent_pr")) {
            const auto pr = AgentPrData::tryParse(m);
            ok = pr.has_value();
            // This branch does not look at check: a record that was read yields its draft flag, so
            // rows for an accepted pull request have to expect "true" or "false".
            if (pr) {
                got = pr->draft ? QStringLiteral("true") : QStringLiteral("false");
            }
        }
        QCOMPARE(ok, parsed);
        QCOMPARE(got, expected);
    }

    void predicates_data()
    {
        // The three answers do not cover every case: a proposed change during committing and a
        // change with status revising are neither actionable, nor awaiting staging, nor resolved.
        // While the session is implementing or revising a file, a proposed change waits for
        // staging instead of being actionable.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sessionState"); // "-" for none
        QTest::addColumn<bool>("actionable");
        QTest::addColumn<bool>("staging");
        QTest::addColumn<bool>("resolved");
        QTest::newRow("proposed, no session state") << "proposed" << "-" << true << false << false;
        QTest::newRow("proposed in review") << "proposed" << "diff_review" << true << false << false;
        QTest::newRow("proposed while implementing") << "proposed" << "implementing" << false << true << false;
        QTest::newRow("proposed while revising a file") << "proposed" << "revising_file" << false << true << false;
        QTest::newRow("proposed while committing") << "proposed" << "committing" << false << false << false;
        QTest::newRow("approved") << "approved" << "diff_review" << false << false << true;
        QTest::newRow("denied") << "denied" << "-" << false << false << true;
        QTest::newRow("revising") << "revising" << "revising_file" << false << false << false;
    }
    void predicates()
    {
        QFETCH(QString, status);
        QFETCH(QString, sessionState);
        QFETCH(bool, actionable);
        QFETCH(bool, staging);
        QFETCH(bool, resolved);
        AgentDiffData d;
        d.status = status;
        // With "-" the session state stays unset, which is not the same as an empty text. An unset
        // state still leaves a proposed change actionable.
        if (sessionState != QLatin1String("-")) {
            d.sessionState = sessionState;
        }
        QCOMPARE(d.isActionable(), actionable);
        QCOMPARE(d.isAwaitingStaging(), staging);
        QCOMPARE(d.isResolved(), resolved);
    }

    void statusStates()
    {
        const QStringList terminal{"pr_opened", "denied", "cancelled", "failed"};
        const QStringList working{"planning", "implementing", "revising_file", "committing", "opening_pr"};
        // The three states added here wait for a review or for checks, so both predicates must be
        // false for them. Every other state in the loop belongs to exactly one of the two lists.
        for (const QString& state : terminal + working + QStringList{"plan_review", "diff_review", "checks_running"}) {
            AgentStatusData s;
            s.state = state;
            QCOMPARE(s.isTerminal(), terminal.contains(state));
            QCOMPARE(s.isWorking(), working.contains(state));
        }
    }

    void nonceKeys()
    {
        AgentDiffData diff;
        // This also pins the defaults of a fresh diff: no session state, written as the word null,
        // status proposed and revision 1. Changing one of them changes the nonce that is sent.
        QCOMPARE(diff.nonceKey(), QStringLiteral("null:proposed:1"));
        diff.sessionState = QStringLiteral("diff_review");
        diff.revision = 12;
        QCOMPARE(diff.nonceKey(), QStringLiteral("diff_review:proposed:12"));
        AgentPlanData plan;
        plan.state = QStringLiteral("plan_review");
        plan.revision = 2;
        // The plan's key has two parts, state and revision. The diff's key has its status between
        // them, and the confirm key below is built from the state and the checks state, with no
        // revision.
        QCOMPARE(plan.nonceKey(), QStringLiteral("plan_review:2"));
        AgentConfirmData confirm;
        QCOMPARE(confirm.nonceKey(), QStringLiteral("checks_running:pending"));
    }

    // Values computed by hand from the algorithm: 32-bit wrap, low 30 bits, over UTF-16.
    void commentHash_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<quint32>("hash");
        // Traced for the code unit 97: adding its shift by 10 gives 99425, and xor with its shift
        // right by 6 gives 98928. The closing steps multiply by 9 to 890352, xor with the shift
        // right by 11 to 889922, and multiply by 32769 to 29161854018, whose low 30 bits are
        // 170824770.
        QTest::newRow("one letter") << QStringLiteral("a") << quint32(170824770);
        QTest::newRow("word") << QStringLiteral("hello") << quint32(150804507);
        QTest::newRow("sentence") << QStringLiteral("Make the plan shorter") << quint32(841684146);
        QTest::newRow("outside the BMP, two code units") << QStringLiteral("😀") << quint32(472421242);
        QTest::newRow("accented") << QStringLiteral("é") << quint32(1028356693);
        QTest::newRow("empty becomes 1") << QString() << quint32(1);
    }
    void commentHash()
    {
        QFETCH(QString, comment);
        QFETCH(quint32, hash);
        QCOMPARE(agentCommentHash(comment), hash);
    }

    // What act sends: the keys present, the nonce of four parts, a fifth for a comment.
    void actBody_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("comment"); // invalid: none
        // As with the comment, an invalid QVariant means no value, while QVariant(QString()) is a
        // valid one holding an empty text. The rows rely on this difference.
        QTest::addColumn<QVariant>("changeId");
        QTest::addColumn<QString>("nonceKey");
        QTest::addColumn<QByteArray>("body");
        // The nonce joins session id, action, change id and nonce key with colons. Without a
        // change id its place stays empty, which explains the double colon. The nonce key has
        // colons of its own, so the nonce cannot be taken apart by counting them.
        QTest::newRow("plan approval") << "approve_plan" << QVariant() << QVariant() << "plan_review:2"
                                       << QByteArray(R"({"action":"approve_plan","nonce":"s1:approve_plan::plan_review:2"})");
        QTest::newRow("empty comment is none") << "approve_plan" << QVariant(QString()) << QVariant() << "plan_review:2"
                                               << QByteArray(R"({"action":"approve_plan","nonce":"s1:approve_plan::plan_review:2"})");
        // The last part is the hash of "hello", the same number that commentHash_data() lists.
        QTest::newRow("revise with comment") << "revise_plan" << QVariant(QStringLiteral("hello")) << QVariant() << "plan_review:1"
                                             << QByteArray(R"({"action":"revise_plan","comment":"hello","nonce":"s1:revise_plan::plan_review:1:150804507"})");
        // The 32 in the literal is a placeholder that occurs once and is replaced by the computed
        // hash. As the expected value comes from agentCommentHash() itself, this row checks that a
        // blank is not trimmed away and where the hash goes, not the hash's value.
        QTest::newRow("blank comment is sent") << "revise_plan" << QVariant(QStringLiteral(" ")) << QVariant() << "plan_review:1"
                                               << QByteArray(R"({"action":"revise_plan","comment":" ","nonce":"s1:revise_plan::plan_review:1:32"})")
                                                      .replace("32", QByteArray::number(agentCommentHash(QStringLiteral(" "))));
        QTest::newRow("file with change id") << "approve_file" << QVariant() << QVariant(QStringLiteral("c9")) << "null:proposed:1"
                                             << QByteArray(R"({"action":"approve_file","change_id":"c9","nonce":"s1:approve_file:c9:null:proposed:1"})");
        // An empty change id behaves differently from an empty comment: the change_id key stays in
        // the body. The nonce looks the same as without an id, since both leave the third part
        // empty.
        QTest::newRow("empty change id is still sent") << "deny_file" << QVariant() << QVariant(QString()) << "diff_review:proposed:2"
                                                       << QByteArray(R"({"action":"deny_file","change_id":"","nonce":"s1:deny_file::diff_review:proposed:2"})");
    }
    void actBody()
    {
        QFETCH(QString, action);
        QFETCH(QVariant, comment);
        QFETCH(QVariant, changeId);
        QFETCH(QString, nonceKey);
        QFETCH(QByteArray, body);
        SessionFixture f;
        f.signIn();
        const auto actions = f.c.read(agentActionsProvider.ref()).value();
        // An empty comment is passed on as a present but empty value, so leaving it out of the
        // body is up to act() and is not done by the test.
        const std::optional<QString> c = comment.isValid() ? std::optional(comment.toString()) : std::nullopt;
        const std::optional<QString> change = changeId.isValid() ? std::optional(changeId.toString()) : std::nullopt;
        // No such session here: the request is still recorded, and its failure reaches the caller.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(actions->act(QStringLiteral("s1"), action, c, nonceKey, change)));
        const dev::RecordedRequest sent = f.backend.requests().last();
        QCOMPARE(sent.path, QStringLiteral("/agent/sessions/s1/actions"));
        // Comparing parsed objects ignores key order and spacing, yet an extra or missing key
        // still fails.
        QCOMPARE(sent.body, QJsonValue(QJsonDocument::fromJson(body).object()));
    }

    // Ids from metadata stand as one path segment; one that names nothing sends nothing.
    void sessionIdIsOneSegment()
    {
        SessionFixture f;
        f.signIn();
        const auto actions = f.c.read(agentActionsProvider.ref()).value();
        // The backend's route for one session answered: the id stayed one segment.
        try {
            // The slashes, the dots and the question mark would change the path or start a query
            // if the id went into the URL unescaped.
            syncWait(actions->act(QStringLiteral("a/../b?x"), QStringLiteral("cancel"), {}, QStringLiteral("k")));
            QFAIL("an unknown session was accepted");
        } catch (const ApiFailure& failure) {
            QCOMPARE(failure.status(), 404);
            // The status alone would not show which route answered, so the error text is compared
            // too.
            QCOMPARE(failure.response()->body.toObject().value(QStringLiteral("error")).toString(), QStringLiteral("Session not found"));
        }
        // The call above has been recorded, so the list must be emptied before the last check can
        // prove that the refused ids sent nothing.
        f.backend.clearRequests();
        // Escaping cannot help with these: dots are left as they are by percent-encoding, and "."
        // and ".." have a special meaning as path segments, while an empty id leaves no segment at
        // all. They are refused with a different exception than a failed request.
        for (const char* bad : {"", ".", ".."}) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     syncWait(actions->act(QString::fromLatin1(bad), QStringLiteral("cancel"), {}, QStringLiteral("k"))));
        }
        QVERIFY(f.backend.requests().isEmpty());
    }

    void startBody()
    {
        SessionFixture f;
        f.signIn();
        const auto actions = f.c.read(agentActionsProvider.ref()).value();
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(actions->start(QStringLiteral("c1"), QStringLiteral("build a thing"))));
        QCOMPARE(f.backend.requests().last().path, QStringLiteral("/agent/sessions"));
        // The whole body is compared, so a start request carries the channel and the prompt and,
        // unlike an action, no nonce.
        QCOMPARE(f.backend.requests().last().body,
                 QJsonValue(QJsonObject{{QStringLiteral("channel_id"), QStringLiteral("c1")}, {QStringLiteral("prompt"), QStringLiteral("build a thing")}}));
    }

    void canRender_data()
    {
        QTest::addColumn<QVariant>("metadata"); // invalid: no metadata
        QTest::addColumn<bool>("renders");
        QTest::newRow("none") << QVariant() << false;
        QTest::newRow("no kind") << QVariant(parse(R"({"state":"x"})")) << false;
        QTest::newRow("kind not a text") << QVariant(parse(R"({"kind":["agent_plan"]})")) << false;
        QTest::newRow("other kind") << QVariant(parse(R"({"kind":"cs2_match"})")) << false;
        QTest::newRow("event") << QVariant(parse(R"({"kind":"event"})")) << false;
        // The kind alone decides: these objects have no other field, and the card still claims
        // them. Whether the rest can be read is a separate question, covered by tryParse().
        for (const char* kind : {"agent_status", "agent_plan", "agent_diff", "agent_confirm", "agent_pr"}) {
            QTest::newRow(kind) << QVariant(QJsonObject{{QStringLiteral("kind"), QLatin1String(kind)}}) << true;
        }
    }
    void canRender()
    {
        QFETCH(QVariant, metadata);
        QFETCH(bool, renders);
        // Missing metadata is passed as nullopt, not as an empty object.
        const std::optional<QJsonObject> m = metadata.isValid() ? std::optional(metadata.toJsonObject()) : std::nullopt;
        QCOMPARE(AgentCard::canRender(m), renders);
    }

    // The patch preview's link under every combination of length, truncation and unfolding.
    void expandLink_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QString>("text"); // empty: no link
        QTest::addColumn<bool>("accent");
        QTest::addColumn<bool>("tappable");
        const QString cut = QStringLiteral("Patch truncated — the full diff appears on GitHub after commit");
        // 24 lines is the longest patch shown without a link; the next row, one line longer,
        // folds.
        QTest::newRow("24 lines") << 24 << false << false << QString() << false << false;
        QTest::newRow("25 lines") << 25 << false << false << "Show all 25 lines" << true << true;
        QTest::newRow("25 lines unfolded") << 25 << false << true << "Show less" << true << true;
        QTest::newRow("truncated short") << 10 << true << false << cut << false << false;
        QTest::newRow("truncated short, unfolded") << 10 << true << true << cut << false << false;
        // For a long truncated patch the unfolding link comes first, and the truncation note
        // replaces it once unfolded. The note then stays accented and tappable, so the patch can
        // be folded again, whereas for a short patch it is plain text.
        QTest::newRow("truncated long") << 40 << true << false << "Show all 40 lines" << true << true;
        QTest::newRow("truncated long, unfolded") << 40 << true << true << cut << true << true;
        QTest::newRow("empty") << 0 << false << false << QString() << false << false;
    }
    void expandLink()
    {
        QFETCH(int, lines);
        QFETCH(bool, truncated);
        QFETCH(bool, expanded);
        QFETCH(QString, text);
        QFETCH(bool, accent);
        QFETCH(bool, tappable);
        const auto link = AgentCardLook::expandLink(lines, truncated, expanded);
        // Rows without a link end here; their accent and tappable values are placeholders that are
        // not compared.
        QCOMPARE(link.has_value(), !text.isEmpty());
        if (link) {
            QCOMPARE(link->text, text);
            QCOMPARE(link->accent, accent);
            QCOMPARE(link->tappable, tappable);
        }
    }

    void checksState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("openLabel");
        QTest::addColumn<QString>("openColor");
        QTest::newRow("pending") << "pending" << "Checks running…" << "" << "accent" << "Open PR" << "textMuted";
        QTest::newRow("success") << "success" << "Checks passed" << "check_circle_outline" << "success" << "Open PR" << "success";
        QTest::newRow("failure") << "failure" << "Some checks failed" << "highlight_off" << "danger" << "Open PR anyway" << "warning";
        QTest::newRow("timed out") << "timed_out" << "CI did not report in time" << "timer_off" << "warning" << "Open PR anyway"
                                   << "warning";
        // An unknown state is mixed: headline and colour match pending, while icon, button label
        // and button colour match a timeout. Each of these functions has its own fallback, so a
        // new state has to be added to each one.
        QTest::newRow("unknown") << "weird" << "Checks running…" << "timer_off" << "accent" << "Open PR anyway" << "warning";
    }
    void checksState()
    {
        QFETCH(QString, state);
        QFETCH(QString, headline);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        QFETCH(QString, openLabel);
        QFETCH(QString, openColor);
        // The map holds addresses of HalvoColors members, so the comparisons check which colour is
        // chosen by name and do not depend on a theme's actual values.
        const QMap<QString, AgentColor> named{{"accent", &HalvoColors::accent},     {"success", &HalvoColors::success},
                                              {"danger", &HalvoColors::danger},     {"warning", &HalvoColors::warning},
                                              {"textMuted", &HalvoColors::textMuted}};
        QCOMPARE(AgentCardLook::checksHeadline(state), headline);
        QCOMPARE(AgentCardLook::checksIcon(state), icon);
        QVERIFY(AgentCardLook::checksColor(state) == named.value(color));
        QCOMPARE(AgentCardLook::openPrButton(state).label, openLabel);
        QVERIFY(AgentCardLook::openPrButton(state).color == named.value(openColor));
    }

    void checkDuration_data()
    {
        QTest::addColumn<qint64>("ms"); // -1: none
        QTest::addColumn<QString>("suffix");
        // Milliseconds are cut to whole seconds, not rounded: 59999 gives 59s, and 61500 gives 61
        // seconds, written as 1m 1s. Minutes appear from 60 seconds on and are not carried into
        // hours, so an hour reads 60m 0s.
        QTest::newRow("none") << qint64(-1) << "";
        QTest::newRow("below a second") << qint64(999) << " · 0s";
        QTest::newRow("just under a minute") << qint64(59999) << " · 59s";
        QTest::newRow("a minute") << qint64(60000) << " · 1m 0s";
        QTest::newRow("over a minute") << qint64(61500) << " · 1m 1s";
        QTest::newRow("an hour") << qint64(3600000) << " · 60m 0s";
    }
    void checkDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, suffix);
        // A negative value in the table stands for no duration and gives an empty suffix, while a
        // present one under a second still shows 0s.
        QCOMPARE(checkDurationSuffix(ms < 0 ? std::nullopt : std::optional(ms)), suffix);
    }
};

// The macro generates main() and runs the slots. The include after it brings in the meta-object
// code for a Q_OBJECT class defined in a source file; without it the program would not link.
QTEST_MAIN(AgentPayloadsTest)
#include "tst_agent_payloads.moc"
