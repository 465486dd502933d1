/*
 * Drives two signed-in clients against one local backend through a friend request, its acceptance,
 * the opening of a direct conversation and one message from either person. A Side wraps a client's
 * container, records the realtime events it gets and invalidates the friend, request and
 * conversation providers in response, so the test can compare event counts with reloaded lists.
 * The subscriptions have to be in place before the action they observe, because the counts cover
 * just the events recorded so far.
 */
#include <QJsonArray>
#include <QTest>

#include "features/direct_messages/dms_notifier.h"
#include "features/friends/friends_fixture.h"

using namespace ostrim;
using ostrim::testing::FriendsFixture;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;

namespace {

// One person's side: the events of a topic as they arrive, and what the notification
// centre does on them, so the lists follow without a view.
struct Side {
    // Borrowed from a fixture, which must outlive this object. The test declares its sides after
    // both fixtures, so they are destroyed first.
    state::Container& c;
    QString userId;
    QList<RealtimeMessage> seen;
    std::vector<RealtimeManager::Unsubscribe> subscriptions;

    // The parameter has been moved from by the time the body runs, so the topic is built from the
    // member.
    Side(state::Container& container, QString id) : c(container), userId(std::move(id))
    {
        listen(QStringLiteral("user:") + userId);
    }
    // The callbacks hold `this`, so they are removed here while `seen` and `c` still exist.
    ~Side()
    {
        for (auto& unsubscribe : subscriptions) {
            unsubscribe();
        }
    }
    RealtimeManager& realtime() { return *c.read(realtimeManagerProvider.ref()).value(); }
    void listen(const QString& topic)
    {
        realtime().joinTopic(topic);
        // The raw `this` ties the callback to this address: a copied or moved Side would leave its
        // events going to the old one. An event is recorded before the matching provider is
        // invalidated, so a reload it triggers finds it already counted.
        subscriptions.push_back(realtime().subscribe(topic, [this](const RealtimeMessage& m) {
            seen << m;
            if (m.event == QLatin1String("friend_request")) {
                c.invalidate(pendingRequestsProvider.ref());
            } else if (m.event == QLatin1String("friend_accepted")) {
                // An acceptance changes two lists: the person joins the friends and the request
                // leaves the pending ones.
                c.invalidate(friendsProvider.ref());
                c.invalidate(pendingRequestsProvider.ref());
            } else if (m.event == QLatin1String("new_dm")) {
                c.invalidate(dmsProvider.ref());
            }
        }));
    }
    // An empty key counts by event name alone. Otherwise the payload's value must be a JSON string
    // equal to `value`; a number under that key reads as an empty string and does not match.
    int count(const QString& event, const QString& key = {}, const QString& value = {}) const
    {
        return int(std::count_if(seen.cbegin(), seen.cend(), [&](const RealtimeMessage& m) {
            return m.event == event && (key.isEmpty() || m.payload.value(key).toString() == value);
        }));
    }
    QStringList friendIds()
    {
        QStringList ids;
        for (const FriendInfo& f : c.read(friendsProvider.ref()).lastValue()) {
            ids << f.userId;
        }
        return ids;
    }
    // Reads what is there now without waiting for a load. No value yet gives an empty list, so
    // callers can poll this from before the first answer.
    QStringList dmIds()
    {
        QStringList ids;
        if (const QList<DmInfo>* list = c.read(dmsProvider.ref()).state().valueOrNull()) {
            for (const DmInfo& dm : *list) {
                ids << dm.id;
            }
        }
        return ids;
    }
    // The ids of the conversation's messages as this person's client loads them.
    QStringList messageIds(const QString& dmId)
    {
        // Asks the backend over HTTP instead of looking at `seen`, which checks the stored
        // messages independently of the realtime events.
        auto api = c.read(apiClientProvider.ref()).value();
        const QJsonArray messages =
            syncWait(api->get(QStringLiteral("/channels/") + dmId + QStringLiteral("/messages"))).object().value("messages").toArray();
        QStringList ids;
        for (const QJsonValue& m : messages) {
            ids << m.toObject().value("id").toString();
        }
        return ids;
    }
};

} // namespace

// Two people on one local backend, each with a client of their own: one asks, the other
// accepts, they open a conversation and trade a message each, and every message reaches
// each of them once.
class BefriendAndMessageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoPeopleBecomeFriendsAndTalk()
    {
        FriendsFixture ada;
        ada.signInAndLoad();
        // The second client gets the addresses of the first one's backend, so both accounts and
        // their conversation live in the same place.
        SessionFixture beaClient(ada.backend.apiBase(), ada.backend.websocketUrl());
        const auto bea = ada.make("bea", "Bea");
        syncWait(beaClient.auth().login(bea.email, bea.password));
        // The request below must not go out before the backend has this topic, or its event could
        // pass unheard and the wait for a count of 1 would time out.
        QTRY_VERIFY(ada.backend.joinedTopics().contains(QStringLiteral("user:") + bea.id));
        Side a(ada.c, ada.account.id);
        Side b(beaClient.c, bea.id);
        // Loading the list before a request exists means the single entry found later has to come
        // from a reload, not from this first load.
        QTRY_VERIFY(b.c.read(pendingRequestsProvider.ref()).state().isData());

        syncWait(ada.requests().sendRequest(bea.username));
        QTRY_COMPARE(b.count(QStringLiteral("friend_request")), 1);
        auto& beaRequests = b.c.read(pendingRequestsProvider.ref());
        // The event comes ahead of the refetch it starts, so the state and the size are polled
        // together.
        QTRY_VERIFY(beaRequests.state().isData() && beaRequests.lastValue().size() == 1);
        const PendingRequest asked = beaRequests.lastValue().first();
        QVERIFY(asked.isIncoming());
        QCOMPARE(asked.userId, ada.account.id);

        syncWait(beaRequests.acceptRequest(asked.friendshipId));
        QTRY_COMPARE(b.friendIds(), QStringList{ada.account.id});
        QTRY_COMPARE(a.count(QStringLiteral("friend_accepted")), 1);
        QTRY_VERIFY(a.friendIds().contains(bea.id));
        // The acceptance invalidates this list as well; checking it before it has data again could
        // read the entry that is about to go.
        QTRY_VERIFY(ada.requests().state().isData());
        QVERIFY(std::none_of(ada.requests().lastValue().cbegin(), ada.requests().lastValue().cend(),
                             [&](const PendingRequest& r) { return r.userId == bea.id; }));

        const DmInfo dm = syncWait(ada.c.read(dmsProvider.ref()).openDm(bea.id));
        QTRY_COMPARE(a.dmIds(), QStringList{dm.id});
        QTRY_COMPARE(b.count(QStringLiteral("new_dm"), QStringLiteral("channel_id"), dm.id), 1);
        QTRY_COMPARE(b.dmIds(), QStringList{dm.id});
        // The other side opening it too finds the same conversation, listed once.
        QCOMPARE(syncWait(b.c.read(dmsProvider.ref()).openDm(ada.account.id)).id, dm.id);
        // Compared at once, without polling: reopening must not list the conversation twice even
        // for a moment after the call returns.
        QCOMPARE(b.dmIds(), QStringList{dm.id});
        QTRY_COMPARE(a.dmIds(), QStringList{dm.id});

        // Joining gives no result to wait for here. The check below therefore publishes a fresh
        // marker on every poll until both sides have one, which is why it asks for more than 0 and
        // not exactly 1.
        a.listen(QStringLiteral("channel:") + dm.id);
        b.listen(QStringLiteral("channel:") + dm.id);
        // Both have joined once a marker on the topic reaches both.
        QTRY_VERIFY_WITH_TIMEOUT((ada.backend.publish(QStringLiteral("channel:") + dm.id, QStringLiteral("test_marker"), {}),
                                  a.count(QStringLiteral("test_marker")) > 0 && b.count(QStringLiteral("test_marker")) > 0),
                                 5000);
        QStringList sent;
        // In each round the author posts, the reader gets one `new_dm_message`, and both get one
        // `new_message`. The first event carries the id under `message_id`, the second under `id`.
        for (Side* author : {&a, &b}) {
            auto api = author->c.read(apiClientProvider.ref()).value();
            const QJsonObject message =
                syncWait(api->post(QStringLiteral("/channels/") + dm.id + QStringLiteral("/messages"),
                                   QJsonObject{{"content", "hello from " + author->userId}}))
                    .object();
            sent << message.value("id").toString();
            Side* reader = author == &a ? &b : &a;
            QTRY_COMPARE(reader->count(QStringLiteral("new_dm_message"), QStringLiteral("message_id"), sent.last()), 1);
            for (Side* side : {&a, &b}) {
                QTRY_COMPARE(side->count(QStringLiteral("new_message"), QStringLiteral("id"), sent.last()), 1);
            }
            // A count of 0 holds trivially before anything arrives, so it is checked after the
            // waits for the events of the same message.
            QCOMPARE(author->count(QStringLiteral("new_dm_message"), QStringLiteral("message_id"), sent.last()), 0);
        }
        // A polled count of 1 passes as soon as the first event is in. The `new_dm` count is taken
        // again after this pause so that a late second one would show.
        FriendsFixture::settle();
        for (Side* side : {&a, &b}) {
            QStringList ids = side->messageIds(dm.id);
            // Sorting leaves the order of the answer out of the comparison, while a missing or
            // doubled message still changes the list.
            ids.sort();
            QStringList expected = sent;
            expected.sort();
            QCOMPARE(ids, expected);
            QCOMPARE(side->count(QStringLiteral("new_dm")), 1);
        }
    }
};

QTEST_MAIN(BefriendAndMessageTest)
#include "tst_befriend_and_message.moc"
