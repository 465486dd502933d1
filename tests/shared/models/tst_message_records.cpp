/*
 * Checks how a Message, with the attachments, reactions and replied-to message inside it, is read
 * from JSON, compared, copied and written back. Most inputs are JSON text built from the constants
 * at the top, turned into an object by test::object and handed to Message::fromJson. initTestCase
 * sets the time zone before the tests run, and the expected date texts depend on it: a date with a
 * zone comes out as local time, two hours ahead of UTC. A bad date makes reading fail unless
 * Message::Dates::lenient is passed.
 */
#include "shared/models/message.h"

#include "shared/models/record_test_support.h"

#include <QJsonArray>
#include <QTest>

using namespace ostrim;

namespace {

// Holds the fields without the braces, so that message() can append more of them before closing
// the object.
const QByteArray kRequired = R"("id":"m1","channel_id":"c1","author_id":"u1","content":"hi","created_at":"2024-05-01T12:00:00Z")";

// Builds a message object from kRequired plus optional extra fields. A field that repeats a key of
// kRequired puts that key in the object twice, and the rows that do so rely on the later value
// winning.
QByteArray message(const QByteArray &fields = {})
{
    // The comma is added only when there are extra fields, since JSON allows no comma before the
    // closing brace.
    return "{" + kRequired + (fields.isEmpty() ? "" : "," + fields) + "}";
}

// Leaves out width and height to show that they are optional, and gives the size as 512.0 to show
// that a whole number written with a fraction is read as an integer.
const QByteArray kAttachment = R"({"id":"a1","filename":"cat.png","content_type":"image/png","size_bytes":512.0,"url":"u"})";

// Fills in each field, with some values that do not come back as they went in: height 480.7 loses
// its fraction, edited_at moves to local time, and the replied-to message has a date without a
// zone and lacks the optional keys.
const QByteArray kFull = R"({"id":"m2","channel_id":"c1","author_id":"u2","content":"see","type":"reply",
  "reply_to_id":"m1","attachments":[{"id":"a1","filename":"cat.png","content_type":"image/png","size_bytes":51200,
  "url":"cdn/a1.png","width":640,"height":480.7}],"reactions":[{"emoji":"👍","count":2,"reacted":true,
  "user_ids":["u1","u3"]}],"pinned":true,"edited_at":"2024-05-01T12:05:30.123456Z","created_at":"2024-05-01T12:00:00Z",
  "author_username":"bob","author_display_name":"Bob","author_avatar_url":"cdn/b.png",
  "reply_to":{"id":"m1","channel_id":"c1","author_id":"u1","content":"hello","created_at":"2024-05-01T11:59:00"},
  "is_sending":false,"is_failed":true,"nonce":"n-1","metadata":{"kind":"event","data":{"n":[1,2]}}})";

} // namespace

// Qt Test runs the private slots in order, with initTestCase ahead of the tests. A slot whose name
// ends in _data is not a test itself but supplies the rows for the slot it is named after.
class TestMessageRecords : public QObject {
    Q_OBJECT

private slots:
    // Two hours east of UTC, no daylight saving.
    void initTestCase() { test::setTimeZone("XST-2"); }

    void readsMinimalMessageWithDefaults()
    {
        // The date goes in as 12:00 UTC and is printed as 14:00 without a Z, because a message
        // holds its dates as local time.
        const Message m = Message::fromJson(test::object(message()));
        QCOMPARE(m.toString(),
                 QStringLiteral("Message(id: m1, channelId: c1, authorId: u1, content: hi, type: MessageType.defaultMsg, "
                                "replyToId: null, attachments: [], reactions: [], pinned: false, editedAt: null, "
                                "createdAt: 2024-05-01T14:00:00.000, authorUsername: null, authorDisplayName: null, "
                                "authorAvatarUrl: null, replyTo: null, isSending: false, isFailed: false, nonce: null, "
                                "metadata: null)"));
        // An explicit null must mean the same as a missing key, even for fields that are not
        // optional in the result, such as type, pinned and the two lists. Comparing with m is
        // enough, as its fields were checked through toString above.
        const Message withNulls = Message::fromJson(test::object(message(
            R"("type":null,"edited_at":null,"attachments":null,"reactions":null,"reply_to":null,"metadata":null,"pinned":null)")));
        QCOMPARE(withNulls, m);
    }

    void convertsDatesToLocalTime_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("written");
        QTest::newRow("UTC becomes local wall clock") << "2024-05-01T12:00:00Z" << "2024-05-01T14:00:00.000";
        // 12:00:00.5 at one hour behind UTC is 13:00:00.5 UTC, which is 15:00:00.500 on the local
        // clock.
        QTest::newRow("offset becomes local wall clock") << "2024-05-01T12:00:00.5-01:00" << "2024-05-01T15:00:00.500";
        // Text without a zone is already taken as local time, so no hours are added.
        QTest::newRow("no zone stays as written") << "2024-05-01T12:00:00" << "2024-05-01T12:00:00.000";
        // The fraction is written with six digits when there are microseconds to show, and with
        // three otherwise. Adding two hours to 23:30 also changes the day, month and year.
        QTest::newRow("crosses midnight") << "2024-12-31T23:30:00.000001Z" << "2025-01-01T01:30:00.000001";
    }
    void convertsDatesToLocalTime()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, written);
        QJsonObject json = test::object(message());
        // Replaces the date from kRequired and gives edited_at the same text, so one row covers
        // both the required and the optional date.
        json["created_at"] = createdAt;
        json["edited_at"] = createdAt;
        const Message m = Message::fromJson(json);
        QVERIFY(m.createdAt && !m.createdAt->isUtc());
        // Conversion to local time may change how the date is shown, but not the instant it stands
        // for.
        QCOMPARE(m.createdAt->microsecondsSinceEpoch(), DateTime::parse(createdAt).microsecondsSinceEpoch());
        QCOMPARE(m.toJson().value("created_at").toString(), written);
        QCOMPARE(m.toJson().value("edited_at").toString(), written);
    }

    void readsNestedRecords()
    {
        const Message m = Message::fromJson(test::object(kFull));
        QVERIFY(m.type == MessageType::reply);
        // QCOMPARE leaves the test when it fails, so the index below is not reached with an empty
        // list.
        QCOMPARE(m.attachments.size(), 1);
        // The fraction is cut off, not rounded: 480.7 would round to 481.
        QCOMPARE(m.attachments[0].height, 480);
        QCOMPARE(m.reactions[0].userIds, QStringList({"u1", "u3"}));
        // Must come before the lines that look inside replyTo, since QVERIFY ends the test if
        // there is no replied-to message.
        QVERIFY(m.replyTo);
        QCOMPARE(m.replyTo->content, QStringLiteral("hello"));
        QCOMPARE(m.replyTo->createdAt->toIso8601String(), QStringLiteral("2024-05-01T11:59:00.000"));
        QCOMPARE(m.metadata->value("data").toObject().value("n").toArray().size(), 2);

        const Attachment bare = Attachment::fromJson(test::object(kAttachment));
        QCOMPARE(bare.sizeBytes, 512);
        QVERIFY(!bare.width && !bare.height);

        // The count is cut from 1.9 to 1. The keys reacted and user_ids are left out, and they
        // default to false and an empty list.
        const Reaction reaction = Reaction::fromJson(test::object(R"({"emoji":"x","count":1.9})"));
        QCOMPARE(reaction.count, 1);
        QVERIFY(!reaction.reacted);
        QVERIFY(reaction.userIds.isEmpty());
    }

    void rejectsMessage_data()
    {
        test::addFailureColumns();
        QTest::newRow("no created_at") << QByteArray(R"({"id":"m1","channel_id":"c1","author_id":"u1","content":"hi"})")
                                       << "type" << R"(Expected text for "created_at", found nothing)";
        // The name in JSON is defaultMsg, the same spelling that toString and toJson give, so the
        // shorter word is refused instead of being taken as the default.
        QTest::newRow("type default") << message(R"("type":"default")") << "argument"
                                      << "`default` is not one of the supported values: defaultMsg, system, reply";
        QTest::newRow("reply_to without content")
            << message(R"("reply_to":{"id":"m0","channel_id":"c1","author_id":"u1","created_at":"2024-05-01T12:00:00Z"})")
            << "type" << R"(Expected text for "content", found nothing)";
        // The strict reading of dates reaches into the replied-to message. Its empty content is
        // not the problem, because empty text still counts as text.
        QTest::newRow("reply_to with bad date")
            << message(R"("reply_to":{"id":"m0","channel_id":"c1","author_id":"u1","content":"","created_at":"noon"})")
            << "format" << "Invalid date format: noon";
        QTest::newRow("reply_to as text") << message(R"("reply_to":"m0")") << "type" << "";
        QTest::newRow("metadata as list") << message(R"("metadata":[1])") << "type" << "";
        QTest::newRow("attachments as object") << message(R"("attachments":{})") << "type" << "";
        // The first entry is a valid attachment, so the failure comes from the number after it:
        // one bad entry rejects the whole message instead of being skipped.
        QTest::newRow("number among attachments") << message("\"attachments\":[" + kAttachment + ",1]") << "type" << "";
        QTest::newRow("attachment without url")
            << message(R"("attachments":[{"id":"a","filename":"f","content_type":"t","size_bytes":1}])") << "type" << "";
        QTest::newRow("reaction without count") << message(R"("reactions":[{"emoji":"x"}])") << "type"
                                                << R"(Expected a number for "count", found nothing)";
        QTest::newRow("number among user_ids") << message(R"("reactions":[{"emoji":"x","count":1,"user_ids":["a",3]}])")
                                               << "type" << "";
        QTest::newRow("pinned as number") << message(R"("pinned":1)") << "type" << "";
        // The field is optional, but a value that is present must be a real date, and hour 25 is
        // out of range.
        QTest::newRow("unparsable edited_at") << message(R"("edited_at":"2024-05-01T25:00:00Z")") << "format" << "";
    }
    void rejectsMessage() { test::checkReadFailure<Message>(); }

    // Read leniently, a date that cannot be read is no date, in the replied-to message too.
    void readsUnreadableDatesAsNoneWhenLenient_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The two flags say whether createdAt and editedAt are expected to hold a value after a
        // lenient read.
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("edited");
        QTest::newRow("no created_at") << QByteArray(R"({"id":"m1","channel_id":"c1","author_id":"u1","content":"hi"})")
                                       << false << false;
        // The object now has created_at twice, and the row expects the unreadable second value to
        // replace the good one from kRequired.
        QTest::newRow("created_at a word") << message(R"("created_at":"noon")") << false << false;
        // A lenient read also takes a value of the wrong type as no date, not just text that
        // cannot be parsed.
        QTest::newRow("created_at a number") << message(R"("created_at":12)") << false << false;
        // Each date is judged by itself, so a bad edited_at leaves created_at in place.
        QTest::newRow("edited_at out of range") << message(R"("edited_at":"2024-05-01T25:00:00Z")") << true << false;
        QTest::newRow("both readable") << message(R"("edited_at":"2024-05-01T12:30:00Z")") << true << true;
    }
    void readsUnreadableDatesAsNoneWhenLenient()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, created);
        QFETCH(bool, edited);
        const Message m = Message::fromJson(test::object(json), Message::Dates::lenient);
        QCOMPARE(m.createdAt.has_value(), created);
        QCOMPARE(m.editedAt.has_value(), edited);
        // A missing date must be written as a null under its key. If the key were left out,
        // value() would give an undefined value, for which isNull() is false.
        QCOMPARE(m.toJson().value("created_at").isNull(), !created);
        // The same replied-to message makes a strict read fail in rejectsMessage, so this shows
        // that the lenient choice is passed down to it.
        const Message reply = Message::fromJson(
            test::object(message(R"("reply_to":{"id":"m0","channel_id":"c1","author_id":"u1","content":"","created_at":"noon"})")),
            Message::Dates::lenient);
        // Only the date is dropped; the replied-to message itself must be kept.
        QVERIFY(reply.replyTo && !reply.replyTo->createdAt);
    }

    void writesEveryKeyAndReadsBack()
    {
        const Message m = Message::fromJson(test::object(kFull));
        const QJsonObject written = m.toJson();
        // The expected text differs from kFull where reading changed a value: edited_at goes from
        // 12:05:30.123456Z to 14:05:30.123456, and height becomes 480. Fields the replied-to
        // message never had are written too, as null, false, an empty list or defaultMsg, so the
        // set of keys does not depend on the input.
        QCOMPARE(written, test::object(R"({"id":"m2","channel_id":"c1","author_id":"u2","content":"see","type":"reply",
          "reply_to_id":"m1","attachments":[{"id":"a1","filename":"cat.png","content_type":"image/png","size_bytes":51200,
          "url":"cdn/a1.png","width":640,"height":480}],"reactions":[{"emoji":"👍","count":2,"reacted":true,
          "user_ids":["u1","u3"]}],"pinned":true,"edited_at":"2024-05-01T14:05:30.123456","created_at":"2024-05-01T14:00:00.000",
          "author_username":"bob","author_display_name":"Bob","author_avatar_url":"cdn/b.png",
          "reply_to":{"id":"m1","channel_id":"c1","author_id":"u1","content":"hello","type":"defaultMsg","reply_to_id":null,
            "attachments":[],"reactions":[],"pinned":false,"edited_at":null,"created_at":"2024-05-01T11:59:00.000",
            "author_username":null,"author_display_name":null,"author_avatar_url":null,"reply_to":null,
            "is_sending":false,"is_failed":false,"nonce":null,"metadata":null},
          "is_sending":false,"is_failed":true,"nonce":"n-1","metadata":{"kind":"event","data":{"n":[1,2]}}})"));
        // The written dates carry no zone and are read as local time, so they give back the same
        // instants as long as the time zone has not changed in between.
        QCOMPARE(Message::fromJson(written), m);
    }

    void equalityComparesInDepth_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        // The order of keys in a JSON object carries no meaning, so it must not affect equality or
        // the hash, at the top level or deeper.
        QTest::newRow("metadata keys in another order")
            << message(R"("metadata":{"a":1,"b":{"x":[1,2]}})") << message(R"("metadata":{"b":{"x":[1,2]},"a":1})") << true;
        // Unlike keys, the entries of a list have an order that counts. The same holds for the
        // reactions below.
        QTest::newRow("metadata lists in another order")
            << message(R"("metadata":{"b":[1,2]})") << message(R"("metadata":{"b":[2,1]})") << false;
        const QByteArray x = R"({"emoji":"x","count":1})", y = R"({"emoji":"y","count":1})";
        QTest::newRow("reactions in another order")
            << message("\"reactions\":[" + x + "," + y + "]") << message("\"reactions\":[" + y + "," + x + "]") << false;
        // The %1 stands for the content. Each row fills it in on a copy, because replace() changes
        // the array it is called on.
        const QByteArray reply = R"({"id":"m0","channel_id":"c1","author_id":"u1","content":"%1","created_at":"2024-05-01T12:00:00Z"})";
        QTest::newRow("equal replied-to messages")
            << message("\"reply_to\":" + QByteArray(reply).replace("%1", "a"))
            << message("\"reply_to\":" + QByteArray(reply).replace("%1", "a")) << true;
        QTest::newRow("different replied-to messages")
            << message("\"reply_to\":" + QByteArray(reply).replace("%1", "a"))
            << message("\"reply_to\":" + QByteArray(reply).replace("%1", "b")) << false;
        QTest::newRow("reply against none") << message("\"reply_to\":" + QByteArray(reply).replace("%1", "a")) << message()
                                            << false;
    }
    void equalityComparesInDepth()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        const Message ma = Message::fromJson(test::object(a));
        const Message mb = Message::fromJson(test::object(b));
        QCOMPARE(ma == mb, equal);
        // The hash is compared only for equal messages. Unequal ones may share a hash by chance,
        // so a check there would prove nothing.
        if (equal)
            QCOMPARE(qHash(ma), qHash(mb));
    }

    void copyWithChangesOnlyTheGivenFields()
    {
        // Fields not named here keep their defaults. The nonce and the date are set so that the
        // copies below have something to lose.
        const Message sending = Message{.id = "tmp", .channelId = "c1", .authorId = "u1", .content = "hi",
                                        .createdAt = DateTime::now(), .isSending = true, .nonce = "n-7"};
        // Passing false counts as a change, so copyWith has to tell a field that was given as
        // false from one that was not given.
        const Message failed = sending.copyWith({.isSending = false, .isFailed = true});
        QVERIFY(failed != sending);
        QVERIFY(!failed.isSending && failed.isFailed);
        QCOMPARE(failed.nonce, sending.nonce);
        // Setting the two flags back must give the first message again, which shows that the other
        // fields came through both copies unchanged.
        QCOMPARE(failed.copyWith({.isSending = true, .isFailed = false}), sending);

        const QList<Reaction> reactions = {Reaction{.emoji = "x", .count = 1, .reacted = true, .userIds = {"u1"}}};
        const Message reacted = failed.copyWith({.reactions = reactions});
        QCOMPARE(reacted.reactions, reactions);
        // An empty list that is given replaces the old one. Were it treated as not given, the
        // reaction would stay and the messages would differ.
        QCOMPARE(reacted.copyWith({.reactions = QList<Reaction>{}}), failed);
    }
};

// Runs the tests with a core application and no GUI. The .moc file has to be included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestMessageRecords)
#include "tst_message_records.moc"
