// A channel's message list against the local backend: pages, sending by nonce, realtime
// events, typing, acknowledgement, the refetch after a reconnect and the sign-in boundary.

#include <QSignalSpy>
#include <QTest>

#include "features/channels/channel_cache.h"
#include "features/messages/message_search.h"
#include "features/messages/messages_fixture.h"
#include "features/notifications/notifications_notifier.h"
#include "features/notifications/toast_queue.h"

using namespace ostrim;
using ostrim::testing::MessagesFixture;
using ostrim::testing::syncWait;

namespace {

// A status of 0 leaves the backend's own answer in place and only holds it back for ms
// milliseconds; another value, such as 500, makes the late answer a failure. The path test covers
// every request under "/messages", reads and sends alike, so the method decides which kind is
// slowed.
dev::Injection delayed(const QString& method, int ms, int status = 0)
{
    dev::Injection i;
    i.method = method;
    i.pathContains = QStringLiteral("/messages");
    i.status = status;
    i.delayMs = ms;
    return i;
}

// Status and delay stay at Injection's defaults, and the tests that use this depend on that
// default being a failure. One injection spends itself on one matching request: a retry right
// after it goes through unless another is injected.
dev::Injection refused(const QString& method)
{
    dev::Injection i;
    i.method = method;
    i.pathContains = QStringLiteral("/messages");
    return i;
}

// A request for an older page carries a "before" query item, while the first page and the refetch
// after a join do not. Counting on that item keeps those other GETs to the same path out of the
// number.
int olderPageRequests(const dev::DevBackend& backend)
{
    int n = 0;
    for (const dev::RecordedRequest& r : backend.requests()) {
        n += r.method == QLatin1String("GET") && r.query.hasQueryItem(QStringLiteral("before")) ? 1 : 0;
    }
    return n;
}

// The orders in which a sent message can become confirmed, one per row of confirmation(). The last
// two are the awkward cases: an event that can be matched by id only, and an answer from which no
// message can be read, so that only the event can confirm the entry.
enum class Confirmation { answerThenEvent, eventThenAnswer, eventWithoutNonce, unusableAnswer };

} // namespace

// QTest keeps the cells of a data table by their meta type, so the enum needs one before addColumn
// and QFETCH can carry it. The macro has to stand at global scope, after the unnamed namespace is
// closed.
Q_DECLARE_METATYPE(Confirmation)

class MessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lists run newest first and pages hold 50. With 120 messages the first page covers 120 down
    // to 71, the second ends at "Message 21" (120 - 100 + 1), and the third brings the remaining
    // 20. Each test here builds its own MessagesFixture, so no backend or list state passes from
    // one to the next.
    void firstPageThenOlderPages()
    {
        MessagesFixture f;
        f.messages().addHistory(f.channelId, f.other.id, 120);
        const MessageList first = f.opened();
        QCOMPARE(first.size(), 50);
        QCOMPARE(first.first().content, QStringLiteral("Message 120"));
        QVERIFY(f.list().hasMore());
        syncWait(f.list().loadMore());
        QCOMPARE(f.current().size(), 100);
        QCOMPARE(f.current().last().content, QStringLiteral("Message 21"));
        syncWait(f.list().loadMore());
        QCOMPARE(f.current().size(), 120);
        QVERIFY(!f.list().hasMore());
    }

    // One damaged message costs its own time, never the page around it.
    void aMessageWithAnUnreadableDateLeavesThePageShown_data()
    {
        // The object in each row is laid over one stored message, so a row damages a single field
        // and leaves the rest of that message as the backend would send it.
        QTest::addColumn<QJsonObject>("damage");
        QTest::newRow("created_at not a date") << QJsonObject{{"created_at", "yesterday"}};
        QTest::newRow("created_at out of range") << QJsonObject{{"created_at", "2024-05-01T25:00:00Z"}};
        QTest::newRow("created_at null") << QJsonObject{{"created_at", QJsonValue::Null}};
        QTest::newRow("created_at a number") << QJsonObject{{"created_at", 1714564800}};
        QTest::newRow("edited_at not a date") << QJsonObject{{"edited_at", "later"}};
    }
    // Runs once per row. The damaged message sits between three older and two newer ones, so the
    // expected size is 3 + 1 + 2 = 6 and a page cut off at the damage on either side would come
    // out short.
    void aMessageWithAnUnreadableDateLeavesThePageShown()
    {
        QFETCH(QJsonObject, damage);
        MessagesFixture f;
        f.messages().addHistory(f.channelId, f.other.id, 3);
        f.messages().addMessage(f.channelId, f.other.id, QStringLiteral("damaged"), 0, damage);
        f.messages().addHistory(f.channelId, f.other.id, 2, QStringLiteral("after "));
        const MessageList page = f.opened();
        QCOMPARE(page.size(), 6);
        QVERIFY(f.contents().contains(QStringLiteral("damaged")));
        for (const Message& m : page) {
            const bool damaged = m.content == QStringLiteral("damaged");
            // Takes the name of the damaged field from the row itself, so the checks below serve
            // both kinds of row without a further column.
            const QString key = damage.contains("created_at") ? "created_at" : "edited_at";
            // The damaged date is read as none; every other date as sent.
            QCOMPARE(m.toJson().value(key).isNull(), damaged || key == "edited_at");
            // Checked in the edited_at row as well: there the right side is false for each
            // message, so an unreadable edit time must not cost the message its creation time.
            // isNull() is false for a missing key, so toJson() has to write an explicit null for a
            // date it does not have.
            QVERIFY(m.toJson().value("created_at").isNull() == (damaged && key == "created_at"));
        }
    }

    // Whatever an answer repeats inside one message is shown once, as the first occurrence.
    void anAttachmentOrReactionRepeatedInAMessageIsTakenOnce()
    {
        // Attachments are matched by id and reactions by emoji, and the first occurrence decides
        // the content too: "a1" keeps "first.txt", and 👍 keeps its count of 2 instead of becoming
        // 7, 9 or the sum 18. The order of first occurrences is kept.
        MessagesFixture f;
        auto attachment = [](const char* id, const char* name) {
            return QJsonObject{{"id", id}, {"filename", name}, {"content_type", "text/plain"}, {"size_bytes", 3},
                               {"url", QStringLiteral("/files/") + id}};
        };
        auto reaction = [](const char* emoji, int count) {
            // The list of users is empty while the count is not, so the counts compared below can
            // only come from the count field.
            return QJsonObject{{"emoji", emoji}, {"count", count}, {"user_ids", QJsonArray{}}};
        };
        f.messages().addMessage(
            f.channelId, f.other.id, QStringLiteral("twice"), 0,
            {{"attachments", QJsonArray{attachment("a1", "first.txt"), attachment("a2", "other.txt"),
                                        attachment("a1", "again.txt"), attachment("a1", "third.txt")}},
             {"reactions", QJsonArray{reaction("👍", 2), reaction("🎉", 1), reaction("👍", 7), reaction("👍", 9)}}});
        const MessageList page = f.opened();
        QCOMPARE(page.size(), 1);
        const Message& m = page.first();
        QStringList files;
        for (const Attachment& a : m.attachments) {
            files << a.filename;
        }
        QCOMPARE(files, (QStringList{"first.txt", "other.txt"}));
        QStringList chips;
        for (const Reaction& r : m.reactions) {
            chips << r.emoji + QString::number(r.count);
        }
        QCOMPARE(chips, (QStringList{"👍2", "🎉1"}));
    }

    void loadMoreGuards_data()
    {
        QTest::addColumn<int>("history");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("requests");
        // With no rows there is no message to page back from, so loadMore() must return without a
        // request.
        QTest::newRow("empty list") << 0 << 1 << 0;
        // 30 messages fit in the first page of 50, so the list already knows that nothing older
        // exists.
        QTest::newRow("nothing older") << 30 << 1 << 0;
        // The second call starts while the first one's request is still open and must not ask for
        // the same page again.
        QTest::newRow("two calls at once") << 120 << 2 << 1;
    }
    void loadMoreGuards()
    {
        QFETCH(int, history);
        QFETCH(int, calls);
        QFETCH(int, requests);
        MessagesFixture f;
        f.messages().addHistory(f.channelId, f.other.id, history);
        f.opened();
        // Injected only after opened(), since an earlier GET for the first page would otherwise
        // use up the delay. The 100 ms keep the first older page open while the loop below makes
        // its second call.
        f.backend.inject(delayed("GET", 100));
        std::vector<QCoro::Task<>> running;
        // The tasks are collected and awaited afterwards. Awaiting each one inside the loop would
        // finish the first page before the second call, and the overlap under test would not
        // occur.
        for (int i = 0; i < calls; ++i) {
            running.push_back(f.list().loadMore());
        }
        for (auto& t : running) {
            syncWait(std::move(t));
        }
        QCOMPARE(olderPageRequests(f.backend), requests);
    }

    // Frames that come over the connection together make one change of the list where they
    // add messages on top: a view that showed the list before learns how many came and finds
    // them first, newest first. What later frames of such a run say about those messages
    // still applies, in order.
    void framesTakenTogetherChangeTheListOnce()
    {
        MessagesFixture f;
        f.messages().addHistory(f.channelId, f.other.id, 2);
        f.opened();
        const QStringList history = f.contents();
        // The revision marks what a view had last shown. addedOnTopSince() is later asked against
        // this mark, so it has to be taken before the first frame is published.
        const quint64 shown = f.list().revision();
        QSignalSpy changes(&f.list(), &state::Holder::changed);
        QStringList newest;
        for (int i = 1; i <= 5; ++i) {
            f.backend.publish(f.topic(), QStringLiteral("new_message"),
                              f.wire(QStringLiteral("live-%1").arg(i), QStringLiteral("hello %1").arg(i)));
            newest.prepend(QStringLiteral("hello %1").arg(i));
        }
        QTRY_COMPARE(f.contents(), newest + history);
        QCOMPARE(f.list().addedOnTopSince(shown), 5);
        // The test does not insist on a single change, because the connection may hand over the
        // five frames in more than one group. One change per frame would give 5 and fail.
        QVERIFY2(changes.count() < 5, qPrintable(QString::number(changes.count())));

        // The object is kept because the later update reuses it with the same id and new content.
        // In the run below live-6 arrives as "draft" and becomes "final", live-7 arrives and is
        // deleted again, and live-8 lands on top, which leaves "last", "final" above the earlier
        // rows.
        QJsonObject edited = f.wire(QStringLiteral("live-6"), QStringLiteral("draft"));
        f.backend.publish(f.topic(), QStringLiteral("new_message"), edited);
        f.backend.publish(f.topic(), QStringLiteral("new_message"), f.wire(QStringLiteral("live-7"), QStringLiteral("gone")));
        edited.insert(QStringLiteral("content"), QStringLiteral("final"));
        f.backend.publish(f.topic(), QStringLiteral("message_updated"), edited);
        f.backend.publish(f.topic(), QStringLiteral("message_deleted"), {{QStringLiteral("id"), QStringLiteral("live-7")}});
        f.backend.publish(f.topic(), QStringLiteral("new_message"), f.wire(QStringLiteral("live-8"), QStringLiteral("last")));
        QTRY_COMPARE(f.contents(), QStringList({QStringLiteral("last"), QStringLiteral("final")}) + newest + history);
    }

    // The topic must be joined even when the first page brings no message to show. deliver() has
    // taken effect by the time it returns, which is why the list is compared at once here, unlike
    // after backend.publish(), where the tests have to wait.
    void anEmptyChannelStillFollowsItsTopic()
    {
        MessagesFixture f;
        QVERIFY(f.loaded().isEmpty());
        QTRY_VERIFY(f.joined());
        f.deliver("new_message", f.wire("m1", "first!"));
        QCOMPARE(f.contents(), QStringList{"first!"});
    }

    // Whichever of the send's answer and the realtime event comes first, and whatever the event
    // carries, the message is listed once, confirmed.
    void confirmation_data()
    {
        QTest::addColumn<Confirmation>("order");
        QTest::newRow("answer, then the event") << Confirmation::answerThenEvent;
        QTest::newRow("event, then the answer") << Confirmation::eventThenAnswer;
        QTest::newRow("event without the nonce") << Confirmation::eventWithoutNonce;
        QTest::newRow("unusable answer, then the event") << Confirmation::unusableAnswer;
    }
    // Each order ends in the same state: two history messages and one confirmed entry on top,
    // three rows in all. A copy that was not matched to the entry would show up as a fourth.
    void confirmation()
    {
        QFETCH(Confirmation, order);
        MessagesFixture f;
        // Realtime is driven by hand here: the backend's own events never reach this client.
        f.backend.refuseJoins(f.topic());
        f.messages().addHistory(f.channelId, f.other.id, 2);
        f.loaded();
        switch (order) {
        case Confirmation::answerThenEvent:
        case Confirmation::eventWithoutNonce: {
            syncWait(f.list().sendMessage(QStringLiteral("hi")));
            const Message confirmed = f.current().first();
            QVERIFY(isConfirmed(confirmed));
            // In the row without a nonce the event carries null here, so only the id from the
            // answer can tie it to the entry already listed.
            const QJsonValue nonce = order == Confirmation::answerThenEvent ? QJsonValue(*confirmed.nonce) : QJsonValue();
            // The content differs from what was sent on purpose: seeing it in the list proves that
            // the event's copy replaced the entry and was not merely ignored as a duplicate.
            f.deliver("new_message", f.wire(confirmed.id, "hi (event copy)", nonce));
            QCOMPARE(f.contents().first(), QStringLiteral("hi (event copy)"));
            break;
        }
        case Confirmation::eventThenAnswer: {
            // The answer is held for 300 ms so that the event can be delivered first. The entry is
            // in the list as soon as sendMessage() returns its task, which is what allows its
            // nonce to be read on the next lines.
            f.backend.inject(delayed("POST", 300));
            auto sending = f.list().sendMessage(QStringLiteral("hi"));
            const QString nonce = *f.current().first().nonce;
            // The id is one the backend did not give out, so the event and the later answer have
            // only the nonce in common.
            f.deliver("new_message", f.wire("event-id", "hi", nonce));
            QVERIFY(isConfirmed(f.current().first()));
            syncWait(std::move(sending));
            QVERIFY(f.current().first().id != QLatin1String("event-id")); // the later copy: the answer
            break;
        }
        case Confirmation::unusableAnswer: {
            // The status says that the message was accepted, but the body holds no message. The
            // entry must therefore stay in the sending state and not turn into a failed one, since
            // a retry could post it a second time; the event's nonce then settles it.
            f.backend.inject({"POST", "/messages", 1, 201, R"({"ok":true})"});
            syncWait(f.list().sendMessage(QStringLiteral("hi")));
            QVERIFY(f.current().first().isSending);
            f.deliver("new_message", f.wire("m9", "hi", *f.current().first().nonce));
            QCOMPARE(f.current().first().id, QStringLiteral("m9"));
            break;
        }
        }
        QCOMPARE(f.current().size(), 3);
        QVERIFY(isConfirmed(f.current().first()));
    }

    // A failed entry keeps its nonce, its creation time and its place through each retry. "one"
    // therefore stays below "two", whether the retry is refused or confirmed.
    void aRefusedSendCanBeRetriedOrDismissed()
    {
        MessagesFixture f;
        f.opened();
        f.backend.inject(refused("POST"));
        syncWait(f.list().sendMessage(QStringLiteral("one")));
        syncWait(f.list().sendMessage(QStringLiteral("two")));
        QCOMPARE(f.contents(), (QStringList{"two", "one"}));
        const Message failed = f.current().last();
        QVERIFY(failed.isFailed && !failed.isSending);
        // The previous injection was spent on the first send, so the first retry needs its own to
        // fail; the second retry finds none and succeeds.
        f.backend.inject(refused("POST"));
        syncWait(f.list().retryMessage(*failed.nonce));
        QVERIFY(f.current().last().isFailed);
        QCOMPARE(f.current().last().createdAt, failed.createdAt);
        syncWait(f.list().retryMessage(*failed.nonce));
        QCOMPARE(f.contents(), (QStringList{"two", "one"}));
        QVERIFY(isConfirmed(f.current().last()));
        f.backend.inject(refused("POST"));
        syncWait(f.list().sendMessage(QStringLiteral("three")));
        // "three" is the newest entry, hence first(). Dismissing only removes it from the list.
        f.list().dismissFailedMessage(*f.current().first().nonce);
        QCOMPARE(f.contents(), (QStringList{"two", "one"}));
        // The sends of "one", "two" and "three" and the two retries of "one" make five; the
        // dismissal adds none.
        QCOMPARE(f.requests("POST", "/messages"), 5);
    }

    // A send that fails after the realtime copy confirmed it must not offer a retry (which would post it twice).
    void aLateFailureLeavesAConfirmedEntryAlone()
    {
        MessagesFixture f;
        f.backend.refuseJoins(f.topic());
        f.loaded();
        // The answer is a 500 that arrives 250 ms late, which leaves time to deliver the event
        // that confirms the entry. When the failure comes in, the nonce belongs to a confirmed
        // message and the failure must change nothing.
        f.backend.inject(delayed("POST", 250, 500));
        auto sending = f.list().sendMessage(QStringLiteral("hi"));
        f.deliver("new_message", f.wire("m1", "hi", *f.current().first().nonce));
        syncWait(std::move(sending));
        QCOMPARE(f.current().size(), 1);
        QVERIFY(!f.current().first().isFailed);
    }

    // Follows one list through each kind of event. Only the message of type "system" raises a
    // toast; the ordinary one before it does not, so one toast is expected after both.
    void realtimeEvents()
    {
        MessagesFixture f;
        f.loaded();
        auto& toasts = f.c.read(toastQueueProvider.ref());
        f.deliver("new_message", f.wire("42", "hello"));
        f.deliver("new_message", f.wire("43", "dave joined", QJsonValue(), "system"));
        QCOMPARE(toasts.value().size(), 1);
        QCOMPARE(toasts.value().first().body, QStringLiteral("dave joined"));
        f.deliver("new_message", f.wire("43", "dave joined", QJsonValue(), "system")); // again: no second row, no toast
        QCOMPARE(toasts.value().size(), 1);
        f.deliver("message_updated", f.wire("42", "hello, edited"));
        // message_id is a number here and still has to find the row whose id is the string "42".
        // The reaction also comes after the edit, so both changes must be present on the same row.
        f.deliver("reaction_updated", {{"message_id", 42}, {"reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 1}}}}});
        QCOMPARE(f.contents(), (QStringList{"dave joined", "hello, edited"}));
        QCOMPARE(f.current().last().reactions.size(), 1);
        f.deliver("message_deleted", {{"id", "43"}});
        f.deliver("message_deleted", {{"id", 43}}); // malformed: abandoned
        // An event name the list does not know is ignored even when its payload names a listed
        // message: "42" is still there afterwards.
        f.deliver("something_else", {{"id", "42"}});
        QCOMPARE(f.contents(), QStringList{"hello, edited"});
    }

    // Repeated events of one user give a single name, and the account's own name is left out even
    // when the topic echoes it. A name goes away by itself after a while, or at once when the
    // message list is rebuilt.
    void typingNamesExpire()
    {
        MessagesFixture f;
        f.loaded();
        auto& typing = f.c.read(typingUsersProvider(f.channelId));
        for (int i = 0; i < 3; ++i) {
            f.deliver("typing", {{"username", "bo"}});
        }
        f.deliver("typing", {{"username", f.account.username}});
        f.deliver("typing", {}); // no name: abandoned
        QCOMPARE(typing.value(), QStringList{"bo"});
        QTRY_COMPARE(typing.value(), QStringList{});
        f.deliver("typing", {{"username", "bo"}});
        // The name was added just before, and the comparison below does not wait, so it is the
        // rebuild and not the expiry that has to empty the list.
        f.c.invalidate(messagesProvider(f.channelId));
        QCOMPARE(typing.value(), QStringList{});
    }

    void ownTypingGoesOutOnTheTopic()
    {
        MessagesFixture f;
        f.loaded();
        QTRY_VERIFY(f.joined());
        // The spy is set up after the join, so the frames of the join are not among those
        // searched. The frame travels over a socket, hence the waiting check further down.
        QSignalSpy frames(&f.backend, &dev::DevBackend::frameReceived);
        f.list().sendTyping();
        QTRY_VERIFY(std::any_of(frames.cbegin(), frames.cend(), [&](const QList<QVariant>& args) {
            const QJsonArray frame = args.first().toJsonArray();
            // A frame is a JSON array with the topic as its third element and the event name as
            // its fourth.
            return frame.at(2).toString() == f.topic() && frame.at(3).toString() == QLatin1String("typing");
        }));
    }

    // After a reconnect the first page of the channel shown is fetched again; what arrived
    // meanwhile and what is still this client's own stays on top, older pages go.
    void reconnectMerge()
    {
        MessagesFixture f;
        const state::Watch screen = f.c.watch(messagesProvider(f.channelId)); // the channel on screen
        f.messages().addHistory(f.channelId, f.other.id, 120);
        f.opened();
        syncWait(f.list().loadMore());
        QCOMPARE(f.current().size(), 100);
        // Two kinds of own entry are prepared: this one ends up failed, while the next gets a 201
        // without a message in it and stays in the sending state.
        f.backend.inject(refused("POST"));
        syncWait(f.list().sendMessage(QStringLiteral("refused")));
        f.backend.inject({"POST", "/messages", 1, 201, R"({})"});
        syncWait(f.list().sendMessage(QStringLiteral("answer lost")));
        // The server has the second one after all.
        const QString lostNonce = *f.current().first().nonce;
        // Stored under the entry's nonce, so the refetched page can be matched to the waiting
        // entry and confirm it without listing it twice.
        f.messages().addMessage(f.channelId, f.account.id, QStringLiteral("answer lost"), 0, {{"nonce", lostNonce}});
        // The delay keeps the catch-up page open long enough for the event below to arrive before
        // it. It is set before the sockets are dropped, as the refetch starts on the reconnect.
        f.backend.inject(delayed("GET", 300));
        f.backend.dropAllSockets();
        // The first page, the page after the first join, the older page and the catch-up.
        QTRY_VERIFY(f.requests("GET", "/messages") == 4);
        f.deliver("new_message", f.wire("live", "arrived meanwhile"));
        // One live message, one refused entry and a page of 50. "answer lost" is the newest
        // message of that page, so it is not counted separately, and the 50 rows loaded earlier by
        // loadMore() are gone.
        QTRY_COMPARE(f.current().size(), 1 + 1 + 50);
        QCOMPARE(f.contents().mid(0, 3), (QStringList{"arrived meanwhile", "refused", "answer lost"}));
        QVERIFY(f.current().at(1).isFailed);
        QVERIFY(isConfirmed(f.current().at(2)));
        QVERIFY(f.list().hasMore());
    }

    // The older page was asked for relative to a list that the refetch has since replaced.
    // Appending it could leave a gap between the new first page and the old second one, so its
    // answer is discarded and the list stays at 50.
    void anOlderPageAnsweredAfterARefetchIsDropped()
    {
        MessagesFixture f;
        const state::Watch screen = f.c.watch(messagesProvider(f.channelId)); // the channel on screen
        f.messages().addHistory(f.channelId, f.other.id, 120);
        f.opened();
        f.backend.inject(delayed("GET", 400));
        auto older = f.list().loadMore();
        f.backend.dropAllSockets();
        // Of the four requests the third is the older page, still held back, and the fourth is the
        // refetch. Waiting for all four makes sure the older answer comes in after the refetch was
        // sent.
        QTRY_VERIFY(f.requests("GET", "/messages") == 4);
        syncWait(std::move(older));
        QCOMPARE(f.current().size(), 50);
        // The discarded page must still clear the loading mark, or the guard against two calls at
        // once would hold back every later loadMore().
        QVERIFY(!f.list().isLoadingMore());
    }

    // The entry is visible before the list has any page, and has to survive the page's arrival and
    // then be confirmed in place: 5 messages from the server and 1 of its own make 6 throughout.
    void aMessageSentDuringTheFirstLoadIsKept()
    {
        MessagesFixture f;
        f.messages().addHistory(f.channelId, f.other.id, 5);
        // The page arrives while the send is still on its way.
        f.backend.inject(delayed("GET", 200));
        f.backend.inject(delayed("POST", 500));
        // Called for its effect: the first access builds the list and starts the first page's
        // request, which takes the 200 ms delay.
        f.list();
        auto sending = f.list().sendMessage(QStringLiteral("early"));
        QCOMPARE(f.contents(), QStringList{"early"});
        // Paging waits for an entry the server knows.
        syncWait(f.list().loadMore());
        QCOMPARE(olderPageRequests(f.backend), 0);
        QTRY_VERIFY(f.list().state().isData() && f.current().size() == 6);
        QVERIFY(f.current().first().isSending);
        syncWait(std::move(sending));
        QCOMPARE(f.current().size(), 6);
        QCOMPARE(f.contents().first(), QStringLiteral("early"));
        QVERIFY(isConfirmed(f.current().first()));
    }

    // Loading a list is not reading it. The active channel decides whether its messages are
    // acknowledged, and markRead() is what makes this channel the active one.
    void acknowledgesOnlyWhatIsOnScreen()
    {
        MessagesFixture f;
        f.backend.refuseJoins(f.topic());
        f.messages().addHistory(f.channelId, f.other.id, 3);
        auto& centre = f.c.read(notificationsProvider.ref());
        centre.setActiveChannel(QStringLiteral("another"));
        const QString newest = f.loaded().first().id;
        // A count of zero would hold at once even if a request were about to follow, so the test
        // gives stray requests time to appear before it compares.
        f.settle();
        QCOMPARE(f.requests("POST", "/ack"), 0);

        // Holds the send open, so that the top row is an entry without an id from the server when
        // markRead() runs. The acknowledgement must name the newest message the server knows, not
        // that row.
        f.backend.inject(delayed("POST", 300));
        auto sending = f.list().sendMessage(QStringLiteral("mine"));
        f.list().markRead();
        QCOMPARE(centre.value().activeChannelId, std::optional<QString>(f.channelId));
        QTRY_COMPARE(f.requests("POST", "/ack"), 1);
        QCOMPARE(f.lastBody("POST", "/channels/" + f.channelId + "/ack").value("last_message_id").toString(), newest);
        syncWait(std::move(sending));

        f.deliver("new_message", f.wire("live", "hello"));
        QTRY_COMPARE(f.requests("POST", "/ack"), 2);

        // A new sign-in starts with no channel on screen: the rebuilt list reads nothing.
        f.switchTo(f.account);
        f.loaded();
        f.settle();
        QCOMPARE(f.requests("POST", "/ack"), 2);
    }

    // Messages arriving in the open channel while its acknowledgement travels ask for one
    // more acknowledgement, of the newest, once the first is answered (or failed).
    void aBurstInTheOpenChannelIsAcknowledgedOnceMore_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("answered") << 0;
        QTest::newRow("refused") << 503;
    }
    void aBurstInTheOpenChannelIsAcknowledgedOnceMore()
    {
        QFETCH(int, status);
        MessagesFixture f;
        f.opened();
        f.c.read(notificationsProvider.ref()).setActiveChannel(f.channelId);
        dev::Injection slowAck;
        slowAck.method = QStringLiteral("POST");
        slowAck.pathContains = QStringLiteral("/ack");
        slowAck.status = status;
        slowAck.delayMs = 300;
        // Set before the messages arrive, so the first acknowledgement is the one held for 300 ms
        // and the remaining four messages come in while it is open.
        f.backend.inject(slowAck);
        // The checks below count from here, so they do not depend on what opening and activating
        // the channel asked for.
        const int before = f.requests("POST", "/ack");
        for (int i = 1; i <= 5; ++i) {
            f.deliver("new_message", f.wire(QStringLiteral("live-%1").arg(i), QStringLiteral("hello %1").arg(i)));
        }
        QTRY_COMPARE(f.requests("POST", "/ack"), before + 1);
        QCOMPARE(f.lastBody("POST", "/channels/" + f.channelId + "/ack").value("last_message_id").toString(), "live-1");
        // live-2 to live-5 are folded into one request that names the last of them. In the 503 row
        // this follow-up shows that a failed acknowledgement does not block the next.
        QTRY_COMPARE(f.requests("POST", "/ack"), before + 2);
        QCOMPARE(f.lastBody("POST", "/channels/" + f.channelId + "/ack").value("last_message_id").toString(), "live-5");
        f.settle();
        QCOMPARE(f.requests("POST", "/ack"), before + 2);
    }

    // A refused entry has an id made up on this side, which means nothing to the server.
    // Acknowledging and paging skip it silently, while the commands that need a message id reject
    // it.
    void ownEntriesNeverSendTheirIds()
    {
        MessagesFixture f;
        f.loaded();
        f.backend.inject(refused("POST"));
        syncWait(f.list().sendMessage(QStringLiteral("refused")));
        const QString id = f.current().first().id;
        f.list().markRead();
        syncWait(f.list().loadMore());
        // The unary plus turns each lambda into a plain function pointer. Without it the three
        // would have three different types and could not stand in one initializer list.
        for (auto* command : {+[](MessagesNotifier& l, const QString& i) { return l.editMessage("x", i); },
                              +[](MessagesNotifier& l, const QString& i) { return l.deleteMessage(i); },
                              +[](MessagesNotifier& l, const QString& i) { return l.toggleReaction("👍", i); }}) {
            // The exception is std::invalid_argument and not ApiFailure: the command is turned
            // down before a request is made, not by the backend.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, syncWait(command(f.list(), id)));
        }
        f.settle();
        QCOMPARE(f.requests("", id), 0);
        QCOMPARE(f.requests("POST", "/ack"), 0);
        QCOMPARE(olderPageRequests(f.backend), 0);
    }

    // The commands leave the list as it is; the visible change is left to the realtime event. With
    // joins refused no such event comes, so the old texts must still be there after a successful
    // edit.
    void editDeleteAndReactAreRequestsOnly()
    {
        MessagesFixture f;
        f.backend.refuseJoins(f.topic());
        const QString mine = f.messages().addMessage(f.channelId, f.account.id, QStringLiteral("mine"));
        // The trailing 1 makes this message older than "mine" although it is added later, so it is
        // listed below it.
        const QString theirs = f.messages().addMessage(f.channelId, f.other.id, QStringLiteral("theirs"), 1);
        f.loaded();
        syncWait(f.list().editMessage(QStringLiteral("mine, edited"), mine));
        syncWait(f.list().toggleReaction(QStringLiteral("👍"), theirs));
        QCOMPARE(f.contents(), (QStringList{"mine", "theirs"}));
        // The backend lets only the author change a message.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(f.list().deleteMessage(theirs)));
        syncWait(f.list().deleteMessage(mine));
        // Looks in the backend's store, since this list is not told of the deletion.
        QCOMPARE(f.backend.store().messages.contains(mine), false);
    }

    // A reply goes out with its target and both holders are cleared at once; an edit is saved
    // through the edit request, never sent as a new message nor run as a command.
    void submitUsesTheReplyAndEditHolders()
    {
        MessagesFixture f;
        const QString target = f.messages().addMessage(f.channelId, f.other.id, QStringLiteral("question?"));
        f.opened();
        const Message question = f.current().first();
        const QString posts = QStringLiteral("/channels/") + f.channelId + QStringLiteral("/messages");
        auto& replying = f.c.read(replyingToProvider(f.channelId));
        replying.set(question);
        // The Submission is dropped right here, and the request still has to go out. The holder is
        // checked next without waiting, so it must be cleared by the call itself and not by the
        // answer.
        QCOMPARE(f.list().submit(QStringLiteral("answer")).kind, MessagesNotifier::SubmitKind::message);
        QVERIFY(!replying.value());
        QTRY_COMPARE(f.requests("POST", "/messages"), 1);
        QCOMPARE(f.lastBody("POST", posts).value("reply_to_id").toString(), target);

        // Proves that the reply target was really used up: a second message sent right after the
        // first must not carry it.
        f.list().submit(QStringLiteral("no reply now"));
        QTRY_COMPARE(f.requests("POST", "/messages"), 2);
        QVERIFY(!f.lastBody("POST", posts).contains("reply_to_id"));

        auto& editing = f.c.read(editingMessageProvider(f.channelId));
        editing.set(question);
        // Outside an edit this text would be posted and asked as an /ai question. While a message
        // is being edited it is only that message's new content, which the last two counts
        // confirm.
        MessagesNotifier::Submission edit = f.list().submit(QStringLiteral("/ai not a question"));
        QCOMPARE(edit.kind, MessagesNotifier::SubmitKind::edit);
        QVERIFY(!editing.value());
        // Only the author may change a message: the refusal reaches the caller.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(std::move(edit.outcome)));
        QCOMPARE(f.lastBody("PATCH", "/messages/" + target), (QJsonObject{{"content", "/ai not a question"}}));
        QCOMPARE(f.requests("POST", "/messages"), 2);
        QCOMPARE(f.requests("POST", "/ai/ask"), 0);
    }

    // What each prefix sends as a message and asks beyond it, where a server applies and where
    // none does; a refused command reaches the caller, the message stays sent.
    void submitByPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inServer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("asked");
        using Kind = MessagesNotifier::SubmitKind;
        QTest::newRow("plain") << "hello" << true << int(Kind::message) << "hello" << "";
        // The two spaces after "/ai" come out as one in the posted message, so the text is put
        // together again from prefix and question.
        QTest::newRow("ai") << "/ai  what is up" << true << int(Kind::aiQuestion) << "/ai what is up" << "/ai/ask";
        QTest::newRow("server command") << "/poll lunch?" << true << int(Kind::serverCommand) << "/poll lunch?" << "/commands";
        // Without a server there is nowhere to run the command, so nothing is posted either and
        // the caller learns the reason from the kind alone.
        QTest::newRow("server command outside a server") << "/poll lunch?" << false << int(Kind::needsServer) << "" << "";
        // A second slash turns the prefix off: the text is posted as typed, both slashes included,
        // and no question is asked.
        QTest::newRow("double slash") << "//ai hi" << false << int(Kind::message) << "//ai hi" << "";
    }
    void submitByPrefix()
    {
        QFETCH(QString, text);
        QFETCH(bool, inServer);
        QFETCH(int, kind);
        QFETCH(QString, posted);
        QFETCH(QString, asked);
        MessagesFixture f;
        f.opened();
        // Whether a server applies is read from the channel cache. Rows with inServer set put the
        // channel there with its serverId; for the others the test adds no such entry.
        if (inServer) {
            auto& cache = f.c.read(channelCacheProvider.ref());
            cache.set(cache.value().merged({Channel{.id = f.channelId, .serverId = f.serverId, .name = "general"}}));
        }
        const Message chosen{.id = QStringLiteral("7"), .content = QStringLiteral("earlier")};
        f.c.read(replyingToProvider(f.channelId)).set(chosen);
        MessagesNotifier::Submission submission = f.list().submit(text);
        QCOMPARE(int(submission.kind), kind);
        syncWait(std::move(submission.outcome));
        const QString posts = QStringLiteral("/channels/") + f.channelId + QStringLiteral("/messages");
        QTRY_COMPARE(f.lastBody("POST", posts).value("content").toString(), posted);
        // The counts below also check for requests that must not exist, so everything under way
        // has to be answered first.
        QTRY_VERIFY(f.allAnswered());
        // Nothing happened: the reply stays chosen.
        QCOMPARE(f.c.read(replyingToProvider(f.channelId)).value().has_value(), posted.isEmpty());
        // Adding both paths up catches a question sent to the wrong one: the sum is at most one,
        // and the next check says which of them it was.
        QCOMPARE(f.requests("POST", "/ai/ask") + f.requests("POST", "/commands"), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty()) {
            QCOMPARE(f.requests("POST", asked), 1);
        }
        if (asked == u"/commands") {
            // "/poll lunch?" is split into the command name without its slash and a list of
            // arguments.
            QCOMPARE(f.lastBody("POST", "/servers/" + f.serverId + "/commands"),
                     (QJsonObject{{"command", "poll"}, {"args", QJsonArray{"lunch?"}}, {"channel_id", f.channelId}}));
            // Only the command's path is made to fail, so the message goes through and the error
            // can reach the caller only through outcome.
            f.backend.inject({.method = "POST", .pathContains = QStringLiteral("/commands"), .status = 500});
            QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(std::move(f.list().submit(text).outcome)));
        }
    }

    // The search asks the channel's search with the query and lists what it answers, without
    // loading the channel's list.
    void searchListsTheMatches()
    {
        MessagesFixture f;
        f.messages().addMessage(f.channelId, f.other.id, QStringLiteral("lunch at noon"));
        f.messages().addMessage(f.channelId, f.other.id, QStringLiteral("dinner"), 1);
        const QList<Message> found = syncWait(searchChannelMessages(f.c, f.channelId, QStringLiteral("lunch")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().content, QStringLiteral("lunch at noon"));
        QCOMPARE(f.requests("GET", "/messages/search"), 1);
        // Asks whether the list exists instead of going through f.list(), since that call would
        // build it.
        QVERIFY(!f.c.exists(messagesProvider(f.channelId)));
    }

    void anotherAccountSeesNoneOfTheFirst()
    {
        MessagesFixture f;
        f.messages().addHistory(f.channelId, f.other.id, 3);
        // The page asked after the join is the first account's: it must be in before the count
        // starts, or a slow one is counted as the next account's.
        QCOMPARE(f.opened().size(), 3);
        // Signing out leaves the list with data, but empty: it must not keep showing the three
        // messages.
        syncWait(f.auth().logout());
        QTRY_VERIFY(f.list().state().isData());
        QVERIFY(f.current().isEmpty());
        QTRY_VERIFY(f.allAnswered());
        // Cleared only once all answers are in, so that the count after the next sign-in holds
        // that account's requests alone.
        f.backend.clearRequests();
        f.signIn(f.other);
        // The first account's list is not the next one's work: nothing is asked for it.
        QTRY_VERIFY(f.allAnswered());
        QCOMPARE(f.requests("GET", "/channels/" + f.channelId + "/messages"), 0);
        QVERIFY(!f.list().valueOrNull());
        // Opened on screen: not a member, the backend refuses, and nothing of the first
        // account's list shows.
        f.list().markRead();
        QTRY_VERIFY(f.list().state().hasError());
        QVERIFY(!f.list().valueOrNull());
        QVERIFY(!f.joined());
    }

    void aRebuildDropsTheAnswerOfTheBuildBefore()
    {
        MessagesFixture f;
        // Only the two first pages: no page after a join.
        f.backend.refuseJoins(f.topic());
        f.messages().addHistory(f.channelId, f.other.id, 2);
        // The delay falls on the request of the first build. The rebuild's request finds no
        // injection left, so it is answered first although it was sent second.
        f.backend.inject(delayed("GET", 300));
        f.list();
        f.c.invalidate(messagesProvider(f.channelId));
        QCOMPARE(f.loaded().size(), 2);
        // No event announces this message, because the joins are refused. The list could learn of
        // it only from the slow answer, so two rows at the end show that this answer was not
        // applied.
        f.messages().addMessage(f.channelId, f.other.id, QStringLiteral("late"));
        QTRY_VERIFY(f.allAnswered());
        f.settle();
        QCOMPARE(f.current().size(), 2);
    }
};

// Supplies main() and runs the slots above. The class with Q_OBJECT lives in a .cpp file, so its
// moc file has to be included here, after the class, or its meta object would be undefined at link
// time.
QTEST_MAIN(MessagesTest)
#include "tst_messages.moc"
