// One agent session from its start to the pull-request card against the local backend,
// acting only through the cards as the requester would.
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTest>

#include "features/agent/agent_actions.h"
#include "features/agent/agent_payloads.h"
#include "features/agent/presentation/agent_card.h"
#include "features/agent/presentation/agent_card_shell.h"
#include "features/github/github_test_support.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/chip.h"
#include "tools/devbackend/dev_agent.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

// The channel's messages as the realtime topic delivers them, newest copy of each.
struct ChannelFeed {
    // Each delivery replaces the stored copy, so a Message taken out earlier keeps its old
    // payload. The tests use both: a kept copy for the old decision, a fresh lookup by id for the
    // current state.
    QMap<QString, Message> byId;
    // Ids by first arrival. An update leaves its id where it is, so a diff keeps its index in
    // ofKind() while its status changes.
    QStringList order;
    // The handler passed to subscribe() refers to this feed, so the test calls this while the feed
    // still exists.
    RealtimeManager::Unsubscribe stop;

    // Other events are dropped. An update for an id not seen before is taken in as a new message,
    // so `order` and `byId` hold the same ids.
    void take(const RealtimeMessage& m)
    {
        if (m.event != QLatin1String("new_message") && m.event != QLatin1String("message_updated")) {
            return;
        }
        const Message message = Message::fromJson(m.payload);
        if (!byId.contains(message.id)) {
            order << message.id;
        }
        byId.insert(message.id, message);
    }

    // Messages of one kind, oldest first.
    QList<Message> ofKind(const QString& kind) const
    {
        QList<Message> found;
        for (const QString& id : order) {
            // On a const QMap, operator[] returns a value and inserts nothing; the reference keeps
            // that temporary alive for the rest of the pass.
            const Message& m = byId[id];
            // The newest copy decides the kind; a message without metadata belongs to no kind and
            // is left out.
            if (m.metadata && m.metadata->value(QStringLiteral("kind")).toString() == kind) {
                found << m;
            }
        }
        return found;
    }
};

} // namespace

class AgentSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each stage waits on the feed, because the backend's progress arrives through the event loop.
    // A card is built from one copy of its message, so the effect of a click is read from
    // feed.byId and not from the card that was clicked.
    void fromStartToPullRequest()
    {
        ViewFixture f;
        auto& agent = f.backend.module<dev::AgentModule>();
        // Without a delay between the agent's steps, the waits below don't spend their time limits
        // on pauses.
        agent.setStepDelayMs(0);
        const QString serverId = QStringLiteral("srv-1");
        const QString channelId = QStringLiteral("chan-1");
        dev::Store& store = f.backend.store();
        // The rows go straight into the store, before the session starts: a server owned by the
        // signed-in account, its membership and a text channel to post in.
        store.servers.insert(serverId, {{"id", serverId}, {"name", "Lab"}, {"owner_id", f.account.id}});
        store.members[serverId].insert(f.account.id, {{"user_id", f.account.id}});
        store.channels.insert(channelId, {{"id", channelId}, {"server_id", serverId}, {"name", "dev"}, {"type", "text"}});

        // A joined user topic shows that the realtime connection is up before the channel is added
        // to it.
        QTRY_VERIFY(f.backend.joinedTopics().contains(f.userTopic()));
        ChannelFeed feed;
        // Subscribed before joining, and joined before start(): in another order the first
        // messages of the session could pass unheard.
        feed.stop = f.realtime().subscribe("channel:" + channelId, [&feed](const RealtimeMessage& m) { feed.take(m); });
        f.realtime().joinTopic("channel:" + channelId);
        QTRY_VERIFY(f.backend.joinedTopics().contains("channel:" + channelId));

        // What the composer's "/dev " does after posting its message.
        syncWait(f.c.read(agentActionsProvider.ref()).value()->start(channelId, QStringLiteral("Add a retry policy")));
        QTRY_COMPARE(feed.ofKind("agent_plan").size(), 1);
        QTRY_COMPARE(feed.ofKind("agent_status").size(), 1);

        // The plan: approve it.
        Message planMessage = feed.ofKind("agent_plan").first();
        // planMessage stays as it was before the approval; the repeated decision further down
        // takes its session id and nonce from it.
        auto* planCard = f.show(new AgentCard(f.c, planMessage));
        QTest::mouseClick(buttonNamed<AgentActionButton>(planCard, "Approve"), Qt::LeftButton);
        QTRY_COMPARE(AgentPlanData::tryParse(*feed.byId[planMessage.id].metadata)->state, QStringLiteral("plan_approved"));
        // The list replaces the card with the updated message: no decisions any more.
        delete planCard;
        planCard = f.show(new AgentCard(f.c, feed.byId[planMessage.id]));
        QVERIFY(planCard->findChildren<AgentActionButton*>().isEmpty());

        // The same decision again (the old payload, the same nonce) changes nothing.
        const int applied = agent.appliedActions();
        const AgentPlanData oldPlan = *AgentPlanData::tryParse(*planMessage.metadata);
        // A repeat is no error: a refusal would come out of syncWait() as an exception and end the
        // test here.
        syncWait(f.c.read(agentActionsProvider.ref()).value()->act(oldPlan.sessionId, QStringLiteral("approve_plan"), {},
                                                                   oldPlan.nonceKey()));
        // `applied` was read after the click took effect, so it already includes the approval. The
        // repeat must leave it alone and raise the other counter from 0 to 1.
        QCOMPARE(agent.appliedActions(), applied);
        QCOMPARE(agent.repeatedActions(), 1);

        // Three files, staged, then open for review.
        QTRY_COMPARE(feed.ofKind("agent_diff").size(), 3);
        // Reads the feed anew at each call, so QTRY_VERIFY can poll it. It is true for an empty
        // list, hence the wait for three diffs first.
        auto inReview = [&] {
            for (const Message& m : feed.ofKind("agent_diff")) {
                if (!AgentDiffData::tryParse(*m.metadata)->isActionable()) {
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY(inReview());
        // Copied once the diffs can be decided on: a card made from an earlier copy might have no
        // button to press.
        const QList<Message> diffs = feed.ofKind("agent_diff");
        for (int i = 0; i < 2; ++i) {
            auto* card = f.show(new AgentCard(f.c, diffs[i]));
            QTest::mouseClick(buttonNamed<AgentActionButton>(card, "Approve"), Qt::LeftButton);
            // Waiting for the new status before the delete keeps the card alive while its action
            // is under way.
            QTRY_COMPARE(AgentDiffData::tryParse(*feed.byId[diffs[i].id].metadata)->status, QStringLiteral("approved"));
            delete card;
        }

        // The third one goes back with a comment, comes back as revision 2, and is approved.
        auto* third = f.show(new AgentCard(f.c, diffs[2]));
        QTest::mouseClick(buttonNamed<AgentActionButton>(third, "Revise…"), Qt::LeftButton);
        QTRY_VERIFY(f.topDialog());
        f.topDialog()->content()->findChild<QPlainTextEdit*>("reviseField")->setPlainText(QStringLiteral("  keep the notes  "));
        QTest::mouseClick(buttonNamed(f.topDialog()->content(), "Send"), Qt::LeftButton);
        // The revised diff comes under the same message id, so the list still has three entries.
        // The number can rise before the diff is open for review again, which is why the next line
        // waits separately.
        QTRY_COMPARE(AgentDiffData::tryParse(*feed.byId[diffs[2].id].metadata)->revision, qint64(2));
        QTRY_VERIFY(AgentDiffData::tryParse(*feed.byId[diffs[2].id].metadata)->isActionable());
        delete third;
        // The old card was made from revision 1; the approval has to go out from a card showing
        // revision 2.
        third = f.show(new AgentCard(f.c, feed.byId[diffs[2].id]));
        QTest::mouseClick(buttonNamed<AgentActionButton>(third, "Approve"), Qt::LeftButton);

        // The commit and its checks; once they passed, open the pull request.
        QTRY_COMPARE(feed.ofKind("agent_confirm").size(), 1);
        // The id is kept because this message is updated as the checks proceed. The card is built
        // after they succeed, since it shows the copy it was given.
        const QString confirmId = feed.ofKind("agent_confirm").first().id;
        QTRY_COMPARE(AgentConfirmData::tryParse(*feed.byId[confirmId].metadata)->checksState, QStringLiteral("success"));
        auto* checks = f.show(new AgentCard(f.c, feed.byId[confirmId]));
        QCOMPARE(checks->findChild<ostrim::detail::LineText*>("checksHeadline")->text(), QStringLiteral("Checks passed"));
        QTest::mouseClick(buttonNamed<AgentActionButton>(checks, "Open PR"), Qt::LeftButton);

        // The pull-request card, and the session over.
        QTRY_COMPARE(feed.ofKind("agent_pr").size(), 1);
        auto* pr = f.show(new AgentCard(f.c, feed.ofKind("agent_pr").first()));
        QVERIFY(pr->isSupported());
        // The title is the text given to start(), behind the pull request's number.
        QCOMPARE(pr->findChild<ostrim::detail::LineText*>("prTitle")->text(), QStringLiteral("PR #120: Add a retry policy"));
        QVERIFY(!pr->findChild<ostrim::detail::Chip*>("draftChip"));
        QTest::mouseClick(pr->findChild<LinkText*>("prLink"), Qt::LeftButton);
        // The fixture's launcher keeps a list of opened addresses, so the click on the link can be
        // checked there.
        QCOMPARE(f.launcher->opened, QList<QUrl>{QUrl("https://github.com/ostrim/desktop/pull/120")});
        // The one status message is updated in place through the session, and its last update may
        // come after the pull-request card.
        QTRY_COMPARE(AgentStatusData::tryParse(*feed.byId[feed.ofKind("agent_status").first().id].metadata)->state,
                     QStringLiteral("pr_opened"));
        QVERIFY(f.toastTexts().isEmpty());
        feed.stop();
    }

    // Only the requester decides, and only what the state allows.
    void refusals()
    {
        // No cards here: the actions are called directly, so decisions that don't fit the state or
        // the user can be sent at all.
        ViewFixture f;
        auto& agent = f.backend.module<dev::AgentModule>();
        agent.setStepDelayMs(0);
        dev::Store& store = f.backend.store();
        store.servers.insert("srv", {{"id", "srv"}, {"owner_id", f.account.id}});
        store.members["srv"].insert(f.account.id, {{"user_id", f.account.id}});
        store.channels.insert("chan", {{"id", "chan"}, {"server_id", "srv"}, {"type", "text"}});
        // Read once and kept across the change of account below; the second refused call goes
        // through this same object.
        const auto actions = f.c.read(agentActionsProvider.ref()).value();
        syncWait(actions->start(QStringLiteral("chan"), QStringLiteral("Refuse things")));
        const QString session = agent.sessionIds().first();
        // The plan has to be up for decision first, so that both refusals are judged against a
        // known state.
        QTRY_COMPARE(agent.sessionState(session), QStringLiteral("plan_review"));
        // 200 stands for a call that returned normally and isn't read from a reply. An exception
        // other than ApiFailure passes through and fails the test.
        auto statusOf = [&](QCoro::Task<> task) {
            try {
                syncWait(std::move(task));
                return 200;
            } catch (const ApiFailure& failure) {
                return failure.status();
            }
        };
        // The requester asks, but a plan under review can't open a pull request: the state
        // refuses.
        QCOMPARE(statusOf(actions->act(session, QStringLiteral("open_pr"), {}, QStringLiteral("x"))), 409);
        syncWait(f.auth().logout());
        const auto other = f.backend.createUser("bea@example.com", "bea", "correct horse", "Bea");
        syncWait(f.auth().login(other.email, other.password));
        // Approving is what this state allows, so the 403 comes from who asks: the second account
        // didn't start the session.
        QCOMPARE(statusOf(actions->act(session, QStringLiteral("approve_plan"), {}, QStringLiteral("plan_review:1"))), 403);
        QCOMPARE(agent.sessionState(session), QStringLiteral("plan_review"));
    }
};

QTEST_MAIN(AgentSessionTest)
#include "tst_agent_session.moc"
