/*
 * Shows agent cards in a test window and checks what each payload kind draws, which decisions it
 * offers and what a press sends. A test builds a JSON payload with one of the helpers, wraps it in
 * a message, shows an AgentCard and then finds its parts by object name or button label. Presses
 * travel through the state kept under agentCardProvider and the message id to POST /actions on the
 * fixture's backend, where the test counts and reads the requests. That state outlives the widget,
 * and a card builds its buttons and links anew when it changes, so tests look them up again after
 * a press instead of keeping pointers.
 */
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>

#include "features/agent/agent_card_state.h"
#include "features/agent/presentation/agent_card.h"
#include "features/agent/presentation/agent_card_shell.h"
#include "features/github/github_test_support.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/chip.h"
#include "features/github/presentation/diff_lines.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

// Shared by the payload helpers below. The nonce expected in changeDecisionCarriesTheChange spells
// this id out, so the two have to change together.
const char* kSession = "s-1";
// (Addresses stay out of the test class: its meta-object compiler reads "//" in raw strings as a comment.)
const char* const kDraftPr = R"({"kind":"agent_pr","session_id":"s","number":7,"url":"https://github.com/o/r/pull/7"})";
// Plain http on purpose: prCard expects this link to open just as the https one does.
const char* const kReadyPr =
    R"({"kind":"agent_pr","session_id":"s","number":8,"title":"Retry","draft":false,"url":"http://github.com/o/r/pull/8"})";
// An address that is not a web page. The card still draws its link, but a click on it must not
// reach the launcher.
const char* const kScriptLink = "{\"kind\":\"agent_pr\",\"session_id\":\"s\",\"number\":9,\"url\":\"javascript:alert(1)\"}";

// A plan payload with one step over two paths. An empty `requester` or an Undefined `title` leaves
// its key out of the object, which is how the tests ask for a payload without it.
QJsonObject plan(const QString& requester, const QString& state = QStringLiteral("plan_review"), int revision = 1,
                 const QJsonValue& title = QStringLiteral("Retry"))
{
    QJsonObject m{{"kind", "agent_plan"}, {"session_id", kSession}, {"state", state}, {"revision", revision},
                  {"steps", QJsonArray{QJsonObject{{"description", "Add it"}, {"paths", QJsonArray{"a.cpp", "b.cpp"}}}}}};
    // Only Undefined means absent here; a JSON null would still be inserted as a null title.
    if (!title.isUndefined()) {
        m.insert("title", title);
    }
    // The "no requester" case is a missing key, not a key holding an empty string.
    if (!requester.isEmpty()) {
        m.insert("requester_id", requester);
    }
    return m;
}

// A patch of exactly `lines` lines, the hunk header included: patchOf(5) is the header, "+added
// 1", "-gone 2", "+added 3" and "-gone 4". The line limits in diffPreview_data count on the header
// being one of them.
QString patchOf(int lines, bool trailingBreak = false)
{
    QStringList out{QStringLiteral("@@ -1 +1 @@")};
    for (int i = 1; i < lines; ++i) {
        out << (i % 2 ? QStringLiteral("+added %1") : QStringLiteral("-gone %1")).arg(i);
    }
    // The last text line gives way to a final line break, so splitting at the breaks still yields
    // `lines` pieces, the last one empty. patchOf(25, true) holds 24 lines of text and ends in a
    // break.
    if (trailingBreak) {
        out.removeLast();
        return out.join(u'\n') + u'\n';
    }
    return out.join(u'\n');
}

// A payload for one changed file. The counts are fixed and independent of `patch`, so the header
// shows 2 deletions whatever patchOf produced.
QJsonObject diff(const QString& requester, const QString& status, const QJsonValue& sessionState, const QString& patch,
                 bool truncated = false)
{
    QJsonObject m{{"kind", "agent_diff"}, {"session_id", kSession}, {"change_id", "ch-1"}, {"path", "src/retry.cpp"},
                  {"status", status}, {"patch", patch}, {"truncated", truncated}, {"additions", 3}, {"deletions", 2},
                  {"reason", "Keeps the delays apart"}, {"requester_id", requester}};
    // A null state leaves session_state out altogether, which stands for a payload that says
    // nothing about its session.
    if (!sessionState.isNull()) {
        m.insert("session_state", sessionState);
    }
    return m;
}

// A confirm payload with `files` files and three checks: one finished with a page and a duration,
// one finished as neutral without a page, one still running without a conclusion.
// checkRowsAndLinks relies on that order. The session state stays "checks_running" whatever
// `checksState` says, so the confirmCard rows differ only in the checks' result and the number of
// files.
QJsonObject confirm(const QString& requester, const QString& checksState, int files)
{
    QJsonArray list;
    for (int i = 0; i < files; ++i) {
        // The first file is deleted, the second created and the rest updated, so the first two
        // rows of the card show a minus and a plus sign.
        list.append(QJsonObject{{"path", QStringLiteral("f%1.cpp").arg(i)}, {"action", i == 0 ? "delete" : i == 1 ? "create" : "update"}});
    }
    return {{"kind", "agent_confirm"}, {"session_id", kSession}, {"state", "checks_running"}, {"branch", "agent/x"},
            {"files", list}, {"checks_state", checksState}, {"requester_id", requester},
            {"compare_url", "https://github.com/o/r/compare/main...agent/x"},
            {"checks", QJsonArray{QJsonObject{{"name", "build"}, {"status", "completed"}, {"conclusion", "success"},
                                              {"duration_ms", 61500}, {"url", "https://ci.example/1"}},
                                  QJsonObject{{"name", "lint"}, {"status", "completed"}, {"conclusion", "neutral"}},
                                  QJsonObject{{"name", "tests"}, {"status", "in_progress"}}}}};
}

// Labels of the card's decision buttons in the order findChildren meets them, so a comparison with
// a list checks their order as well as their presence. Links such as "Show all" are another type
// and do not appear here.
QStringList labels(QWidget* card)
{
    QStringList out;
    for (auto* b : card->findChildren<AgentActionButton*>()) {
        out << b->label();
    }
    return out;
}

// Texts of the `T` widgets with this object name. A missing widget gives an empty list rather than
// a failure, so the same comparison can prove that something is absent.
template <class T>
QStringList texts(QWidget* root, const QString& name)
{
    QStringList out;
    for (auto* t : root->findChildren<T*>(name)) {
        out << t->text();
    }
    return out;
}

} // namespace

class AgentCardsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before each test function and again before each data row. A new fixture
    // brings its own backend, account and provider state, which is why the tests can reuse the
    // message id "m1" without seeing an earlier test's running action.
    void init() { _f = std::make_unique<ViewFixture>(); }
    // Runs after a failed test too, so a broken one leaves no window or pending request to the
    // next.
    void cleanup() { _f.reset(); }

    void planHeader_data()
    {
        QTest::addColumn<int>("revision");
        QTest::addColumn<QJsonValue>("title");
        QTest::addColumn<QString>("header");
        QTest::newRow("first revision") << 1 << QJsonValue(QStringLiteral("Retry")) << "Plan: Retry";
        QTest::newRow("third revision") << 3 << QJsonValue(QStringLiteral("Retry")) << "Plan (rev 3): Retry";
        // Without a title the word "Plan" takes its place after the prefix. The revision is named
        // in the third row only; a first revision goes without.
        QTest::newRow("no title") << 1 << QJsonValue(QJsonValue::Undefined) << "Plan: Plan";
    }
    void planHeader()
    {
        QFETCH(int, revision);
        QFETCH(QJsonValue, title);
        QFETCH(QString, header);
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", plan(_f->account.id, "plan_review", revision, title))));
        QCOMPARE(texts<ostrim::detail::LineText>(card, "planHeader"), QStringList{header});
        // This compares the slot the colour comes from, not a colour value, so it does not depend
        // on the theme in use.
        QCOMPARE(card->findChild<AgentCardShell*>()->accent(), &HalvoColors::info);
    }

    void unsupportedPayloadIsOneLine()
    {
        const QJsonObject m = json(R"({"kind":"agent_plan"})");
        // The kind alone is enough for the card to claim the message. The missing fields come to
        // light only when the card is built, which then shows one line of text in place of the
        // shell.
        QVERIFY(AgentCard::canRender(m));
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", m)));
        QVERIFY(!card->isSupported());
        QVERIFY(!card->findChild<AgentCardShell*>());
        QCOMPARE(card->findChild<ostrim::detail::LineText*>()->text(), QStringLiteral("Agent update (unsupported payload)"));
    }

    // Buttons need two things at once: the viewer is the requester and the plan is in review. Once
    // the plan has left review, a note says what became of it, and a state without wording of its
    // own, here "superseded", is shown as it came.
    void decisionsOnlyForTheRequester_data()
    {
        QTest::addColumn<QString>("requester"); // "me", "other" or "" (absent)
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("note");
        const QStringList all{"Approve", "Revise…", "Deny"};
        QTest::newRow("requester, in review") << "me" << "plan_review" << all << "";
        QTest::newRow("someone else") << "other" << "plan_review" << QStringList() << "";
        QTest::newRow("no requester") << "" << "plan_review" << QStringList() << "";
        QTest::newRow("approved") << "me" << "plan_approved" << QStringList() << "Approved";
        QTest::newRow("being revised") << "me" << "planning" << QStringList() << "Being revised…";
        QTest::newRow("replaced by a revision") << "me" << "revised" << QStringList() << "Revised";
        QTest::newRow("other state") << "me" << "superseded" << QStringList() << "superseded";
    }
    void decisionsOnlyForTheRequester()
    {
        QFETCH(QString, requester);
        QFETCH(QString, state);
        QFETCH(QStringList, buttons);
        QFETCH(QString, note);
        // QTest calls the data function before init, when there is no fixture and so no account id
        // yet. The rows therefore say "me" or "other", and the real id is filled in here.
        const QString id = requester == "me" ? _f->account.id : requester == "other" ? QStringLiteral("someone") : QString();
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", plan(id, state))));
        QCOMPARE(labels(card), buttons);
        QCOMPARE(texts<CardParagraph>(card, "stateNote"), note.isEmpty() ? QStringList() : QStringList{note});
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("plan-card-") + state);
    }

    // One press: the pressed button spins, the others wait; a widget rebuilt meanwhile shows
    // the same; the failure is a toast and the card is usable again.
    void runningActionHoldsTheCard()
    {
        _f->backend.inject({QStringLiteral("POST"), QStringLiteral("/actions"), 1, 500, R"({"error":"Agent is busy"})", "application/json", 300});
        const Message message = messageWith("m1", plan(_f->account.id));
        auto* card = _f->show(new AgentCard(_f->c, message));
        QTest::mouseClick(buttonNamed<AgentActionButton>(card, "Approve"), Qt::LeftButton);
        // The button is looked up on each poll because the card replaces it when the action
        // starts; a pointer kept from before the press could be stale.
        QTRY_VERIFY(buttonNamed<AgentActionButton>(card, "Approve") && buttonNamed<AgentActionButton>(card, "Approve")->isBusy());
        for (const char* other : {"Revise…", "Deny"}) {
            QVERIFY(!buttonNamed<AgentActionButton>(card, other)->isEnabled());
        }
        // Deleting the card while the request is still unanswered shows that the running action is
        // not held by the widget: the new card has only the message id to find it by.
        delete card;
        auto* rebuilt = _f->show(new AgentCard(_f->c, message));
        QVERIFY(buttonNamed<AgentActionButton>(rebuilt, "Approve")->isBusy());
        QVERIFY(!buttonNamed<AgentActionButton>(rebuilt, "Deny")->isEnabled());
        // Only one request however often it is pressed, and whoever asks the holder.
        QTest::mouseClick(buttonNamed<AgentActionButton>(rebuilt, "Deny"), Qt::LeftButton);
        // This goes past the disabled button straight to the holder, which must itself refuse a
        // second action while one is running. The request count at the end covers both the click
        // and this call. The last argument matches the state and revision that plan() fills in by
        // default.
        _f->c.read(agentCardProvider("m1")).act(kSession, "deny_plan", std::nullopt, "plan_review:1");

        // The whole list is compared, so a second toast from the refused actions would fail the
        // test as well.
        QTRY_COMPARE(_f->toastTexts(), QStringList{"Agent is busy"});
        QVERIFY(_f->toasts().first()->kind() == ToastKind::error);
        QTRY_VERIFY(!buttonNamed<AgentActionButton>(rebuilt, "Approve")->isBusy());
        for (const char* label : {"Approve", "Revise…", "Deny"}) {
            QVERIFY(buttonNamed<AgentActionButton>(rebuilt, label)->isEnabled());
        }
        // Counted only after the failure has been shown and the buttons are free again, so a
        // second request held back until then would be seen.
        QCOMPARE(_f->sent("POST", "/actions").size(), 1);
    }

    // Pressed from the keyboard, the button is built anew while it runs and again when it is
    // done: the keyboard follows it and lands on the new "Approve" once it can be pressed.
    void pressedActionKeepsTheFocus()
    {
        _f->backend.inject({QStringLiteral("POST"), QStringLiteral("/actions"), 1, 500, R"({"error":"Agent is busy"})", "application/json", 200});
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", plan(_f->account.id))));
        // Good only up to the key press: from then on the card has a new "Approve", and the checks
        // below find it by its label.
        AgentActionButton* approve = buttonNamed<AgentActionButton>(card, "Approve");
        // Reached by the keyboard (the window gave it the focus when it opened).
        approve->clearFocus();
        // The reason matters: Qt tells focus reached by Tab from focus given by the mouse or the
        // window.
        approve->setFocus(Qt::TabFocusReason);
        QTest::keyClick(approve, Qt::Key_Space);
        QTRY_VERIFY(buttonNamed<AgentActionButton>(card, "Approve")->isBusy());
        QTRY_COMPARE(_f->toastTexts(), QStringList{"Agent is busy"});
        QTRY_VERIFY(!buttonNamed<AgentActionButton>(card, "Approve")->isBusy());
        QTRY_VERIFY(buttonNamed<AgentActionButton>(card, "Approve")->hasFocus());
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-agent-approve"));
        // Tab goes to whatever holds the focus now. Landing on "Revise…" shows that the rebuilt
        // buttons kept their place in the tab order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(buttonNamed<AgentActionButton>(card, "Revise…")));
    }

    // A running decision belongs to the account that made it: the next one sees none, and
    // the late answer shows nothing.
    void nextAccountSeesNoRunningAction()
    {
        _f->backend.inject({QStringLiteral("POST"), QStringLiteral("/actions"), 1, 500, R"({"error":"late"})", "application/json", 300});
        const Message message = messageWith("m1", plan(_f->account.id));
        auto* card = _f->show(new AgentCard(_f->c, message));
        QTest::mouseClick(buttonNamed<AgentActionButton>(card, "Approve"), Qt::LeftButton);
        // The action must be known to run before the logout, or finding none afterwards would
        // prove nothing.
        QTRY_VERIFY(_f->c.read(agentCardProvider("m1")).running().has_value());
        syncWait(_f->auth().logout());
        const auto other = _f->backend.createUser("bea@example.com", "bea", "correct horse", "Bea");
        syncWait(_f->auth().login(other.email, other.password));
        // Same message id, another account: the running action has to be gone from the provider
        // although its request may still be waiting for the answer.
        QTRY_VERIFY(!_f->c.read(agentCardProvider("m1")).running().has_value());
        // Without this wait the toast check below would pass simply because the late answer had
        // not arrived yet.
        _f->waitForAnswers("POST", "/actions");
        QVERIFY(_f->toastTexts().isEmpty());
        QVERIFY(!_f->c.read(agentCardProvider("m1")).running().has_value());
    }

    void reviseSendsTrimmedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::newRow("blanks only") << "   \n  " << "";
        QTest::newRow("text with blanks around") << "  fewer steps \n" << "fewer steps";
    }
    void reviseSendsTrimmedText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", plan(_f->account.id))));
        QTest::mouseClick(buttonNamed<AgentActionButton>(card, "Revise…"), Qt::LeftButton);
        QTRY_VERIFY(_f->topDialog());
        // The dialog is open; the card still waits for a decision.
        QVERIFY(!_f->c.read(agentCardProvider("m1")).running());
        auto* field = _f->topDialog()->content()->findChild<QPlainTextEdit*>("reviseField");
        // The field is given the focus only once the dialog is up and the event loop has run,
        // hence the wait.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        field->setPlainText(typed);
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Send"), Qt::LeftButton);
        if (sent.isEmpty()) {
            QTest::qWait(50); // a while in which nothing may be sent
            QVERIFY(_f->sent("POST", "/actions").isEmpty());
            return;
        }
        QTRY_COMPARE(_f->sent("POST", "/actions").size(), 1);
        const QJsonObject body = _f->sent("POST", "/actions").first().body.toObject();
        QCOMPARE(body.value("action").toString(), QStringLiteral("revise_plan"));
        QCOMPARE(body.value("comment").toString(), sent);
    }

    // Typed into the field, Return sends as "Send" does; Shift+Return starts a new line.
    void reviseSendsOnReturn()
    {
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", plan(_f->account.id))));
        QTest::mouseClick(buttonNamed<AgentActionButton>(card, "Revise…"), Qt::LeftButton);
        QTRY_VERIFY(_f->topDialog());
        auto* field = _f->topDialog()->content()->findChild<QPlainTextEdit*>("reviseField");
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("fewer"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("steps"));
        // Read before the plain Return, which sends the text and closes the dialog that holds the
        // field.
        QCOMPARE(field->toPlainText(), QStringLiteral("fewer\nsteps"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(_f->sent("POST", "/actions").size(), 1);
        QCOMPARE(_f->sent("POST", "/actions").first().body.toObject().value("comment").toString(), QStringLiteral("fewer\nsteps"));
        QTRY_VERIFY(!_f->topDialog());
    }

    void reviseDialogLimitsText()
    {
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", plan(_f->account.id))));
        QTest::mouseClick(buttonNamed<AgentActionButton>(card, "Revise…"), Qt::LeftButton);
        QTRY_VERIFY(_f->topDialog());
        auto* field = _f->topDialog()->content()->findChild<QPlainTextEdit*>("reviseField");
        QCOMPARE(field->placeholderText(), QStringLiteral("Describe what the plan should do differently."));
        // The limit applies to text set from code as well as to typed text: of 2100 characters
        // 2000 stay, and the counter shows what was kept.
        field->setPlainText(QString(2100, u'x'));
        QCOMPARE(field->toPlainText().size(), 2000);
        QCOMPARE(_f->topDialog()->content()->findChild<QLabel*>("reviseCounter")->text(), QStringLiteral("2000/2000"));
        // Cancel resolves to nothing: no request.
        QTest::mouseClick(buttonNamed(_f->topDialog()->content(), "Cancel"), Qt::LeftButton);
        QTRY_VERIFY(!_f->topDialog());
        QTest::qWait(20); // a while in which nothing may be sent
        QVERIFY(_f->sent("POST", "/actions").isEmpty());
    }

    void statusCard_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("lead"); // a glyph, or "spinner"
        QTest::newRow("failed without error") << "failed" << false << "danger" << "error_outline";
        // An error outweighs the state: the same "diff_review" without one has the ordinary accent
        // two rows further down the table's list of calm states.
        QTest::newRow("error in review") << "diff_review" << true << "danger" << "error_outline";
        QTest::newRow("cancelled") << "cancelled" << false << "textMuted" << "outlined_flag";
        QTest::newRow("pull request opened") << "pr_opened" << false << "success" << "outlined_flag";
        QTest::newRow("in review") << "diff_review" << false << "accent" << "smart_toy";
        // A state in which the agent is at work gets a spinner where the others have a glyph.
        QTest::newRow("working") << "implementing" << false << "accent" << "spinner";
    }
    void statusCard()
    {
        QFETCH(QString, state);
        QFETCH(bool, error);
        QFETCH(QString, accent);
        QFETCH(QString, lead);
        QJsonArray log;
        // Four entries more than the card shows. It keeps the first eight, not the latest, so step
        // 8 is the last line and steps 9 to 12 are left out.
        for (int i = 1; i <= 12; ++i) {
            log.append(QJsonObject{{"text", QStringLiteral("step %1").arg(i)}});
        }
        QJsonObject m{{"kind", "agent_status"}, {"session_id", kSession}, {"state", state}, {"log", log}};
        if (error) {
            m.insert("error", "The model timed out");
        }
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", m)));
        const QMap<QString, ostrim::detail::ColorSlot> named{{"danger", &HalvoColors::danger}, {"textMuted", &HalvoColors::textMuted},
                                                     {"success", &HalvoColors::success}, {"accent", &HalvoColors::accent}};
        QCOMPARE(card->findChild<AgentCardShell*>()->accent(), named.value(accent));
        // Glyph and spinner share one object name, so the cast tells which of the two the card has
        // built.
        QWidget* leadView = card->findChild<QWidget*>("statusLead");
        if (lead == QLatin1String("spinner")) {
            QVERIFY(dynamic_cast<ProgressSpinner*>(leadView));
        } else {
            QCOMPARE(dynamic_cast<ostrim::detail::GlyphView*>(leadView)->glyph(), lead);
        }
        const QStringList lines = texts<ostrim::detail::LineText>(card, "logLine");
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.first(), QStringLiteral("· step 1"));
        QCOMPARE(lines.last(), QStringLiteral("· step 8"));
        // A status card offers no decision, not even in "diff_review", where a diff card has its
        // buttons.
        QCOMPARE(buttonNamed<AgentActionButton>(card, "Approve"), nullptr);
    }

    void diffPreview_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<int>("shown");      // lines in the preview; 0: no preview
        QTest::addColumn<QString>("link");   // empty: none
        QTest::addColumn<int>("shownAfterTap");
        QTest::addColumn<QString>("linkAfterTap");
        const QString cut = QStringLiteral("Patch truncated — the full diff appears on GitHub after commit");
        QTest::newRow("24 lines") << patchOf(24) << false << 24 << "" << 24 << "";
        // The preview holds 24 lines, so 25 is the first length that folds. The link names the
        // full count, not the number of hidden lines.
        QTest::newRow("25 lines") << patchOf(25) << false << 24 << "Show all 25 lines" << 25 << "Show less";
        QTest::newRow("a final line break is a line") << patchOf(25, true) << false << 24 << "Show all 25 lines" << 25 << "Show less";
        // Nothing is folded here, so the place of the link holds the notice from the start and a
        // click on it changes nothing.
        QTest::newRow("truncated short") << patchOf(10) << true << 10 << cut << 10 << cut;
        // While folded, the offer to show the rest comes first. Once opened, the notice takes the
        // place of "Show less".
        QTest::newRow("truncated long") << patchOf(40) << true << 24 << "Show all 40 lines" << 40 << cut;
        QTest::newRow("empty") << QString() << false << 0 << "" << 0 << "";
    }
    void diffPreview()
    {
        QFETCH(QString, patch);
        QFETCH(bool, truncated);
        QFETCH(int, shown);
        QFETCH(QString, link);
        QFETCH(int, shownAfterTap);
        QFETCH(QString, linkAfterTap);
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", diff(_f->account.id, "proposed", "diff_review", patch, truncated))));
        // Finds the view anew on each call, since unfolding rebuilds the card. Without a view the
        // count is 0, which is what the empty patch expects.
        auto shownLines = [card] {
            auto* view = card->findChild<PatchLinesView*>();
            return view ? int(view->lines().size()) : 0;
        };
        // Without a link, value(0) gives a null string, which compares equal to the empty text in
        // the rows.
        auto linkText = [card] { return texts<LinkText>(card, "expandLink").value(0); };
        QCOMPARE(shownLines(), shown);
        QCOMPARE(linkText(), link);
        if (auto* l = card->findChild<LinkText*>("expandLink")) {
            QTest::mouseClick(l, Qt::LeftButton);
        }
        QTRY_COMPARE(shownLines(), shownAfterTap);
        QCOMPARE(linkText(), linkAfterTap);
        // The decisions stay the same whether the preview is folded, open, cut short or missing.
        QCOMPARE(labels(card), (QStringList{"Approve", "Revise…", "Deny"}));
    }

    // "Show all" from the keyboard: the card is built anew with "Show less", and the keyboard
    // lands on it, so Space folds the preview again.
    void expandLinkKeepsTheFocus()
    {
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", diff(_f->account.id, "proposed", "diff_review", patchOf(25), false))));
        auto* link = card->findChild<LinkText*>("expandLink");
        link->clearFocus();
        link->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link, Qt::Key_Return);
        QTRY_COMPARE(texts<LinkText>(card, "expandLink").value(0), QStringLiteral("Show less"));
        QWidget* again = QApplication::focusWidget();
        // The old link may be gone by now, so only its address is compared and it is never read.
        QVERIFY(again && again != link);
        QCOMPARE(again->objectName(), QStringLiteral("expandLink"));
        // The new link must show the ring as well as hold the focus, so that a keyboard user can
        // see where they are.
        QVERIFY(static_cast<LinkText*>(again)->showsFocusRing());
        QTest::keyClick(again, Qt::Key_Space);
        QTRY_COMPARE(texts<LinkText>(card, "expandLink").value(0), QStringLiteral("Show all 25 lines"));
    }

    void diffStates_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("sessionState");
        QTest::addColumn<bool>("comment");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("stagingNote");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("chipColor");
        QTest::newRow("approved: header only") << "approved" << QJsonValue("diff_review") << false << false << false << QStringList() << "success";
        QTest::newRow("denied: header only") << "denied" << QJsonValue(QJsonValue::Null) << false << false << false << QStringList() << "danger";
        // A proposed change in a session that is still implementing can be read but not decided
        // yet: the preview comes with a note in place of buttons. The same status in "diff_review"
        // has all three, as diffPreview checks.
        QTest::newRow("staging") << "proposed" << QJsonValue("implementing") << false << true << true << QStringList() << "accent";
        QTest::newRow("revising without comment") << "revising" << QJsonValue("revising_file") << false << true << false << QStringList() << "warning";
        QTest::newRow("revising with comment") << "revising" << QJsonValue("revising_file") << true << true << false << QStringList() << "warning";
    }
    void diffStates()
    {
        QFETCH(QString, status);
        QFETCH(QJsonValue, sessionState);
        QFETCH(bool, comment);
        QFETCH(bool, preview);
        QFETCH(bool, stagingNote);
        QFETCH(QStringList, buttons);
        QFETCH(QString, chipColor);
        // The patch is there on each row, so a missing preview comes from the status and not from
        // an empty patch.
        QJsonObject m = diff(_f->account.id, status, sessionState, patchOf(5));
        if (comment) {
            m.insert("comment", "shorter names");
        }
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", m)));
        QCOMPARE(card->findChild<PatchLinesView*>() != nullptr, preview);
        QCOMPARE(card->findChild<QWidget*>("stagingNote") != nullptr, stagingNote);
        QCOMPARE(labels(card), buttons);
        auto* chip = card->findChild<ostrim::detail::Chip*>("statusChip");
        QCOMPARE(chip->text(), status);
        const QMap<QString, ostrim::detail::ColorSlot> named{{"success", &HalvoColors::success}, {"danger", &HalvoColors::danger},
                                                     {"accent", &HalvoColors::accent}, {"warning", &HalvoColors::warning}};
        QCOMPARE(chip->look().color.slot, named.value(chipColor));
        // The chip and the edge of the card must agree, so both are held to the same slot.
        QCOMPARE(card->findChild<AgentCardShell*>()->accent(), named.value(chipColor));
        // The sign is U+2212, the true minus, not a hyphen. It is expected on the rows that show
        // only a header too.
        QCOMPARE(texts<ostrim::detail::LineText>(card, "deletions"), QStringList{QStringLiteral("\u22122")});
        const QStringList paragraphs = [card] {
            QStringList out;
            for (auto* p : card->findChildren<CardParagraph*>()) {
                out << p->text();
            }
            return out;
        }();
        // Compared with the flag rather than just verified, so the line must be there with a
        // comment and must be absent without one.
        QCOMPARE(paragraphs.contains(QStringLiteral("Revising: shorter names")), comment);
        // The reason for the change goes with the preview: approved and denied cards drop both.
        QCOMPARE(paragraphs.contains(QStringLiteral("Keeps the delays apart")), preview);
    }

    void changeDecisionCarriesTheChange()
    {
        // No session state at all still leaves the change open to a decision; only the status is
        // "proposed".
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", diff(_f->account.id, "proposed", QJsonValue::Null, patchOf(3)))));
        QTest::mouseClick(buttonNamed<AgentActionButton>(card, "Deny"), Qt::LeftButton);
        QTRY_COMPARE(_f->sent("POST", "/actions").size(), 1);
        // The whole body is compared, so an extra key, such as an empty comment, would fail. The
        // nonce names the session, the action, the change and its status, which ties the request
        // to this one decision.
        QCOMPARE(_f->sent("POST", "/actions").first().body.toObject(),
                 (QJsonObject{{"action", "deny_file"}, {"change_id", "ch-1"}, {"nonce", "s-1:deny_file:ch-1:null:proposed:1"}}));
    }

    void confirmCard_data()
    {
        QTest::addColumn<QString>("checksState");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("openEnabled");
        QTest::addColumn<bool>("spinner");
        // Twelve files are listed and the thirteenth is only counted. While the checks are
        // pending, the pull request cannot be opened.
        QTest::newRow("pending, 13 files") << "pending" << 13 << "…and 1 more" << "Open PR" << false << true;
        // Exactly at the limit: all 12 files are listed and there is no "more" line.
        QTest::newRow("success, 12 files") << "success" << 12 << "" << "Open PR" << true << false;
        QTest::newRow("failure") << "failure" << 2 << "" << "Open PR anyway" << true << false;
        // Checks that ran out of time are treated as failed ones: opening stays possible, but the
        // label says "anyway".
        QTest::newRow("timed out") << "timed_out" << 2 << "" << "Open PR anyway" << true << false;
    }
    void confirmCard()
    {
        QFETCH(QString, checksState);
        QFETCH(int, files);
        QFETCH(QString, more);
        QFETCH(QString, open);
        QFETCH(bool, openEnabled);
        QFETCH(bool, spinner);
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", confirm(_f->account.id, checksState, files))));
        const QStringList fileLines = texts<ostrim::detail::LineText>(card, "fileLine");
        QCOMPARE(fileLines.size(), std::min(files, 12));
        QCOMPARE(fileLines.first(), QStringLiteral("\u2212 f0.cpp"));
        // Reads the second row, so the data needs at least two files in each case.
        QCOMPARE(fileLines.at(1), QStringLiteral("+ f1.cpp"));
        QCOMPARE(texts<ostrim::detail::LineText>(card, "moreFiles"), more.isEmpty() ? QStringList() : QStringList{more});
        QCOMPARE(dynamic_cast<ProgressSpinner*>(card->findChild<QWidget*>("checksLead")) != nullptr, spinner);
        QCOMPARE(labels(card), (QStringList{open, "Rework…", "Cancel"}));
        QCOMPARE(buttonNamed<AgentActionButton>(card, open)->isEnabled(), openEnabled);
        // Pending checks hold back only the opening; sending the work back or dropping it is
        // possible at any time.
        QVERIFY(buttonNamed<AgentActionButton>(card, "Rework…")->isEnabled());
        QVERIFY(buttonNamed<AgentActionButton>(card, "Cancel")->isEnabled());
    }

    void checkRowsAndLinks()
    {
        // The requester is someone else, so there are no decisions, yet the links below must work
        // for this viewer too.
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", confirm(QStringLiteral("someone"), "success", 1))));
        QVERIFY(labels(card).isEmpty());
        QStringList icons;
        for (auto* g : card->findChildren<ostrim::detail::GlyphView*>("checkIcon")) {
            icons << g->glyph();
        }
        // In the order of the checks in confirm(): success, neutral and still running. The last
        // has no conclusion, so its icon comes from its status.
        QCOMPARE(icons, (QStringList{"check_circle_outline", "remove_circle_outline", "pending"}));
        const QList<QWidget*> rows = card->findChildren<QWidget*>("checkRow");
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        QTest::mouseClick(rows.at(2), Qt::LeftButton); // no address: nothing opens
        QTest::mouseClick(card->findChild<LinkText*>("compareLink"), Qt::LeftButton);
        QCOMPARE(_f->launcher->opened, (QList<QUrl>{QUrl("https://ci.example/1"), QUrl("https://github.com/o/r/compare/main...agent/x")}));
        // From the keyboard: a check with a page is a link Tab reaches, one without is text
        // Tab passes by, and the compare link follows.
        QCOMPARE(QAccessible::queryAccessibleInterface(rows.at(0))->role(), QAccessible::Link);
        // A row without a page must not be a stop for Tab, since pressing it would do nothing.
        QCOMPARE(rows.at(2)->focusPolicy(), Qt::NoFocus);
        rows.at(0)->setFocus(Qt::TabFocusReason);
        test::grabInBothThemes(_f->window.window.get(), QStringLiteral("focus-check-row"));
        QTest::keyClick(rows.at(0), Qt::Key_Return);
        // The second and third checks have no page, so one Tab goes from the first row past both
        // to the compare link.
        QTest::keyClick(rows.at(0), Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QCOMPARE(next, static_cast<QWidget*>(card->findChild<LinkText*>("compareLink")));
        QCOMPARE(QAccessible::queryAccessibleInterface(next)->role(), QAccessible::Link);
        QTest::keyClick(next, Qt::Key_Space);
        // The first two entries came from the mouse. The keys must add the same two pages in the
        // same order, Return for the check and Space for the compare link.
        QCOMPARE(_f->launcher->opened.mid(2),
                 (QList<QUrl>{QUrl("https://ci.example/1"), QUrl("https://github.com/o/r/compare/main...agent/x")}));
    }

    void prCard_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<bool>("opens");
        // A payload that does not say whether it is a draft is shown as one, and without a title
        // the number stands alone, with no colon.
        QTest::newRow("no draft key, no title") << QByteArray(kDraftPr)
                                               << "PR #7" << true << true;
        QTest::newRow("ready with title") << QByteArray(kReadyPr)
                                         << "PR #8: Retry" << false << true;
        QTest::newRow("not a web link") << QByteArray(kScriptLink)
                                        << "PR #9" << true << false;
    }
    void prCard()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(bool, draft);
        QFETCH(bool, opens);
        // The fetched `json` hides the helper of that name used in unsupportedPayloadIsOneLine, so
        // the bytes are parsed directly.
        const QJsonObject m = QJsonDocument::fromJson(json).object();
        auto* card = _f->show(new AgentCard(_f->c, messageWith("m1", m)));
        QCOMPARE(texts<ostrim::detail::LineText>(card, "prTitle"), QStringList{title});
        QCOMPARE(card->findChild<ostrim::detail::Chip*>("draftChip") != nullptr, draft);
        // Draft or not, the accent is the same; only the chip tells the two apart.
        QCOMPARE(card->findChild<AgentCardShell*>()->accent(), &HalvoColors::success);
        QTest::mouseClick(card->findChild<LinkText*>("prLink"), Qt::LeftButton);
        // The link is there to click in each case; for an address that is not a web page the click
        // must leave the launcher's list empty.
        QCOMPARE(_f->launcher->opened.size(), opens ? 1 : 0);
    }

private:
    // Set only between init and cleanup, so the data functions must not use it.
    std::unique_ptr<ViewFixture> _f;
};

// The cards are widgets, so the main made here has to create a QApplication. The test class is
// declared in a source file, which is why its moc output is included after it.
QTEST_MAIN(AgentCardsTest)
#include "tst_agent_cards.moc"
