/*
 * Checks how Channel, ChannelCategory and Server read from JSON, reject bad JSON and write
 * themselves back. Small builders splice fields or channel lists into valid JSON text, so a row
 * shows just what differs from a good record. Reading tests compare the record's text form,
 * rejecting tests go through the shared failure table, and writing tests compare whole objects and
 * then read them back. Qt Test pairs each slot with the _data slot of the same name.
 */
#include "shared/models/channel.h"
#include "shared/models/server.h"

#include "shared/models/record_test_support.h"

#include <QTest>

using namespace ostrim;

namespace {

// The odd values are deliberate inputs: 3.0 and 2.9 test whole-number reading, last_message_at
// carries microseconds, and created_at has no zone. Several tests below depend on them.
const QByteArray kChannel = R"({"id":"c1","server_id":"s1","name":"general","type":"voice","category_id":"k1",
  "topic":"chat","position":3.0,"unread_count":2.9,"last_message_id":"m9",
  "last_message_at":"2024-05-01T12:00:00.000001Z","created_at":"2024-05-01T12:00:00"})";

// `fields` is raw JSON members without a leading comma; empty gives the smallest channel that
// reads. It must not repeat id, name or created_at, which are already there.
QByteArray channelWith(const QByteArray &fields)
{
    // The raw string leaves the object open, and the closing brace comes after the optional
    // fields.
    return R"({"id":"c1","name":"general","created_at":"2024-05-01T12:00:00Z")" + (fields.isEmpty() ? "" : "," + fields)
         + "}";
}

// `channels` is pasted in as it stands, so a caller passes its own brackets, or "null" or "{}" to
// test values that are not arrays.
QByteArray category(const QByteArray &channels)
{
    return R"({"id":"k1","server_id":"s1","name":"Text","position":1,"channels":)" + channels + "}";
}

} // namespace

class TestChannelRecords : public QObject {
    Q_OBJECT

private slots:
    // POSIX offsets count west of Greenwich, so XST-2 is two hours ahead of UTC. A local 12:00 is
    // then 10:00 UTC, and mixing up local and UTC times shows in the results.
    void initTestCase() { test::setTimeZone("XST-2"); }

    void readsChannel_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // Other rows derive their expected text from this by replacing one field, so a replacement
        // must match this spelling exactly.
        const QString minimal = QStringLiteral(
            "Channel(id: c1, serverId: null, name: general, type: ChannelType.text, categoryId: null, topic: null, "
            "position: 0, unreadCount: 0, lastMessageId: null, lastMessageAt: null, createdAt: 2024-05-01T12:00:00.000Z)");
        QTest::newRow("defaults") << channelWith("") << minimal;
        // An explicit null reads like a missing key: the type falls back to text and the numbers
        // to 0.
        QTest::newRow("nulls") << channelWith(R"("type":null,"position":null,"unread_count":null,"server_id":null)")
                               << minimal;
        QTest::newRow("groupDm") << channelWith(R"("type":"groupDm")")
                                 << QString(minimal).replace("ChannelType.text", "ChannelType.groupDm");
        // Rounding down would give -3 here.
        QTest::newRow("negative fraction truncates toward zero")
            << channelWith(R"("position":-2.9)") << QString(minimal).replace("position: 0", "position: -2");
        // This is 2^63 - 1. Passing through a double would round it up to 2^63, so the row fails
        // if the reader takes that route.
        QTest::newRow("64-bit integer kept exactly")
            << channelWith(R"("position":9223372036854775807)")
            << QString(minimal).replace("position: 0", "position: 9223372036854775807");
        // 2.9 unread becomes 2. The time without a zone prints without a Z, and six fraction
        // digits appear only where the microseconds are not zero.
        QTest::newRow("every field, dates kept as parsed")
            << kChannel
            << QStringLiteral("Channel(id: c1, serverId: s1, name: general, type: ChannelType.voice, categoryId: k1, "
                              "topic: chat, position: 3, unreadCount: 2, lastMessageId: m9, "
                              "lastMessageAt: 2024-05-01T12:00:00.000001Z, createdAt: 2024-05-01T12:00:00.000)");
    }
    void readsChannel()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(Channel::fromJson(test::object(json)).toString(), expected);
    }

    void rejectsChannel_data()
    {
        test::addFailureColumns();
        // The JSON keys use snake case but the type values do not. Unknown text is an "argument"
        // failure, while a value of the wrong JSON kind is a "type" failure.
        QTest::newRow("group_dm") << channelWith(R"("type":"group_dm")") << "argument"
                                  << "`group_dm` is not one of the supported values: "
                                     "text, voice, announcement, forum, dm, groupDm, game";
        QTest::newRow("type as number") << channelWith(R"("type":1)") << "type" << "";
        QTest::newRow("position as text") << channelWith(R"("position":"3")") << "type" << "";
        // 1e19 exceeds the 64-bit limit of about 9.22e18, and must fail rather than wrap or clamp.
        QTest::newRow("position beyond 64 bits") << channelWith(R"("position":1e19)") << "type" << "";
        // Written out in full because channelWith() always supplies a name.
        QTest::newRow("no name") << QByteArray(R"({"id":"c1","created_at":"2024-05-01T12:00:00Z"})") << "type" << "";
        // February 2024 has 29 days, so the 30th must be refused, not rolled over into March.
        QTest::newRow("bad last_message_at") << channelWith(R"("last_message_at":"2024-02-30T00:00:00Z")") << "format"
                                             << "";
    }
    void rejectsChannel() { test::checkReadFailure<Channel>(); }

    void readsCategory()
    {
        const ChannelCategory read = ChannelCategory::fromJson(test::object(category("[" + kChannel + "," + channelWith("") + "]")));
        // Both channels have the id c1, so a size of 2 also shows that duplicates are kept.
        QCOMPARE(read.channels.size(), 2);
        QCOMPARE(read.channels[0], Channel::fromJson(test::object(kChannel)));
        QCOMPARE(read.channels[1].id, QStringLiteral("c1"));
        QCOMPARE(read.position, 1);

        // A null list and a missing one both read as no channels.
        QVERIFY(ChannelCategory::fromJson(test::object(category("null"))).channels.isEmpty());
        QVERIFY(ChannelCategory::fromJson(test::object(R"({"id":"k1","server_id":"s1","name":"T"})")).channels.isEmpty());
    }

    void rejectsCategory_data()
    {
        test::addFailureColumns();
        QTest::newRow("no server_id") << QByteArray(R"({"id":"k1","name":"Text"})") << "type" << "";
        // The bad element comes after a valid one, so the reader has to check past the first.
        QTest::newRow("number among channels") << category("[" + channelWith("") + ",5]") << "type"
                                               << R"(Expected an object for each element of "channels", found a number)";
        // One unreadable channel fails the whole category, and the channel's own failure kind
        // comes through.
        QTest::newRow("one bad channel") << category("[" + channelWith("") + "," + channelWith(R"("type":"x")") + "]")
                                         << "argument" << "";
        // Unlike null, an object in place of the array is an error.
        QTest::newRow("channels as object") << category("{}") << "type" << "";
    }
    void rejectsCategory() { test::checkReadFailure<ChannelCategory>(); }

    void categoryEqualityFollowsChannelOrder()
    {
        // Shares its id with kChannel but differs in other fields, so swapping the two changes the
        // list.
        const QByteArray other = channelWith(R"("type":"game")");
        const ChannelCategory ab = ChannelCategory::fromJson(test::object(category("[" + kChannel + "," + other + "]")));
        const ChannelCategory again = ChannelCategory::fromJson(test::object(category("[" + kChannel + "," + other + "]")));
        const ChannelCategory ba = ChannelCategory::fromJson(test::object(category("[" + other + "," + kChannel + "]")));
        QCOMPARE(ab, again);
        QCOMPARE(qHash(ab), qHash(again));
        QVERIFY(ab != ba);
        // Equality alone does not require different hashes; this checks that the hash takes order
        // into account for this pair.
        QVERIFY(qHash(ab) != qHash(ba));
    }

    void writesChannelAndCategory()
    {
        const Channel channel = Channel::fromJson(test::object(kChannel));
        const QJsonObject written = channel.toJson();
        // The written numbers are the truncated ones, and created_at still has no zone, so reading
        // it back gives the same local time.
        QCOMPARE(written, test::object(R"({"id":"c1","server_id":"s1","name":"general","type":"voice",
            "category_id":"k1","topic":"chat","position":3,"unread_count":2,"last_message_id":"m9",
            "last_message_at":"2024-05-01T12:00:00.000001Z","created_at":"2024-05-01T12:00:00.000"})"));
        QCOMPARE(Channel::fromJson(written), channel);

        const Channel bare = Channel::fromJson(test::object(channelWith(R"("type":"groupDm")")));
        // A missing key would give an undefined value, which is not equal to null, so this proves
        // the key is written.
        QCOMPARE(bare.toJson().value("server_id"), QJsonValue(QJsonValue::Null));
        QCOMPARE(bare.toJson().value("type"), QJsonValue("groupDm"));

        const ChannelCategory cat = ChannelCategory::fromJson(test::object(category("[" + kChannel + "]")));
        // The channel's JSON is pasted in as text and parsed again, so its indentation does not
        // matter.
        QCOMPARE(cat.toJson(), test::object(R"({"id":"k1","server_id":"s1","name":"Text","position":1,"channels":[)"
                                            + QJsonDocument(written).toJson() + "]}"));
        QCOMPARE(ChannelCategory::fromJson(cat.toJson()), cat);
    }

    void readsServer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // A null member_count stays null, whereas a channel's unread_count falls back to 0.
        QTest::newRow("defaults") << QByteArray(R"({"id":"s1","name":"Engines","owner_id":"u1","member_count":null,
            "created_at":"2024-05-01T12:00:00Z"})")
                                  << "Server(id: s1, name: Engines, iconUrl: null, ownerId: u1, inviteCode: null, "
                                     "isMember: false, memberCount: null, createdAt: 2024-05-01T12:00:00.000Z)";
        // 14:00 at +02:00 is printed as 12:00 UTC.
        QTest::newRow("every field") << QByteArray(R"({"id":"s1","name":"Engines","icon_url":"i.png","owner_id":"u1",
            "invite_code":"ab12","is_member":true,"member_count":42.0,"created_at":"2024-05-01T14:00:00+02:00"})")
                                     << "Server(id: s1, name: Engines, iconUrl: i.png, ownerId: u1, inviteCode: ab12, "
                                        "isMember: true, memberCount: 42, createdAt: 2024-05-01T12:00:00.000Z)";
    }
    void readsServer()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const Server server = Server::fromJson(test::object(json));
        QCOMPARE(server.toString(), expected);
        // Each row must also survive being written and read again.
        QCOMPARE(Server::fromJson(server.toJson()), server);
    }

    void rejectsServer_data()
    {
        test::addFailureColumns();
        QTest::newRow("no owner") << QByteArray(R"({"id":"s1","name":"E","created_at":"2024-05-01T12:00:00Z"})") << "type"
                                  << "";
        QTest::newRow("is_member as text")
            << QByteArray(R"({"id":"s1","name":"E","owner_id":"u","is_member":"yes","created_at":"2024-05-01T12:00:00Z"})")
            << "type" << R"(Expected a boolean for "is_member", found text)";
    }
    void rejectsServer() { test::checkReadFailure<Server>(); }

    void writesServerWithNulls()
    {
        // The fields not named here keep their defaults, and the expected JSON shows them written
        // as null or false rather than left out.
        const Server server{.id = "s1", .name = "E", .ownerId = "u1", .createdAt = DateTime::parse(u"2024-05-01T12:00:00Z")};
        QCOMPARE(server.toJson(), test::object(R"({"id":"s1","name":"E","icon_url":null,"owner_id":"u1",
            "invite_code":null,"is_member":false,"member_count":null,"created_at":"2024-05-01T12:00:00.000Z"})"));
    }
};

// Runs without a GUI application, since the records need no window. The moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestChannelRecords)
#include "tst_channel_records.moc"
