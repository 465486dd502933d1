// The pure rules of the message list, the row and the composer, as tables.

#include <QScopeGuard>
#include <QTest>

#include "features/messages/composer_commands.h"
#include "features/messages/message_format.h"
#include "features/messages/message_list_ops.h"

using namespace ostrim;

namespace {

// Builds a message in channel "c" by author "u". An empty content is replaced by the id, so a test
// can tell an untouched record by its text being its id, and no entry made here has an empty text.
// Tests that need another author or a time set those fields afterwards.
Message entry(const QString& id, std::optional<QString> nonce = std::nullopt, bool sending = false,
              const QString& content = {})
{
    Message m;
    m.id = id;
    m.channelId = QStringLiteral("c");
    m.authorId = QStringLiteral("u");
    m.content = content.isEmpty() ? id : content;
    m.nonce = std::move(nonce);
    m.isSending = sending;
    return m;
}

// Reduces a list to its ids in list order, so one QCOMPARE checks membership, order and duplicates
// together and a failure prints short strings instead of records.
QStringList ids(const MessageList& list)
{
    QStringList out;
    for (const Message& m : list) {
        out << m.id;
    }
    return out;
}

// A string without an offset, as the tests here pass, is read as local time. Both sides of a
// comparison go through this function, so the results don't depend on the zone of the machine.
QDateTime at(const QString& iso) { return QDateTime::fromString(iso, Qt::ISODate); }

} // namespace

// Qt Test runs each private slot as a test. A slot with a partner named with _data runs once per
// row of the table that partner fills, and QFETCH reads the row by column name, with the type
// given to addColumn. A new case is therefore usually just a new row. Message lists are written
// newest first, so index 0 is the top entry.
class MessageLogicTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A list handed to a view is a snapshot: whatever the holder does to its own copy
    // afterwards (records shared between them or not) leaves the view's list as it was.
    void aListHandedOnKeepsWhatItHeld_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("one on top") << "prepend" << QStringList{"n", "a", "b", "c"};
        // The prepended list keeps its own order: {n2, n1} in front of {a, b, c} gives n2, n1, a,
        // b, c, not n1 before n2.
        QTest::newRow("several on top, newest first") << "prepend list" << QStringList{"n2", "n1", "a", "b", "c"};
        QTest::newRow("an older page") << "append list" << QStringList{"a", "b", "c", "o1", "o2"};
        QTest::newRow("an edit") << "replace" << QStringList{"a", "b", "c"};
        QTest::newRow("a deletion") << "remove" << QStringList{"a", "c"};
        // The test has no branch that names "first": it is what the last else does. A new kind of
        // change needs its own branch before that else, or it would quietly run as first(2).
        QTest::newRow("the newest two") << "first" << QStringList{"a", "b"};
    }
    void aListHandedOnKeepsWhatItHeld()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, after);
        const MessageList held{entry("a"), entry("b"), entry("c")};
        // This copy may share its records with held, so every change below has to separate the two
        // before it writes. The checks on held at the end would show a write that went through to
        // the shared records.
        MessageList list = held;
        if (change == "prepend") {
            list.prepend(entry("n"));
        } else if (change == "prepend list") {
            list.prepend(MessageList{entry("n2"), entry("n1")});
        } else if (change == "append list") {
            list.append(MessageList{entry("o1"), entry("o2")});
        } else if (change == "replace") {
            list.replace(1, entry("b", {}, false, "edited"));
        } else if (change == "remove") {
            // removeIf returns how many entries it took out; exactly one entry has the id "b".
            QCOMPARE(list.removeIf([](const Message& m) { return m.id == "b"; }), 1);
        } else {
            list = list.first(2);
        }
        QCOMPARE(ids(list), after);
        for (const Message& m : list) {
            // An entry's text equals its id unless the test gave it another, so this finds a
            // record that was mixed up or altered even where the ids are right. Just the replaced
            // "b" differs.
            QCOMPARE(m.content, change == "replace" && m.id == "b" ? QStringLiteral("edited") : m.id);
        }
        QCOMPARE(ids(held), QStringList({"a", "b", "c"}));
        QCOMPARE(held.at(1).content, QStringLiteral("b"));
        // The edit leaves the ids a, b, c as they were, so there the lists can differ by content
        // alone, and equality has to look past the ids. In the other rows the ids already differ,
        // so the second half gives false as well.
        QCOMPARE(held == list, change == "replace" ? false : after == QStringList({"a", "b", "c"}));
    }

    // The backend's two copies of a sent message (the send's answer and the realtime event)
    // in either order: one entry at the optimistic entry's place, the later copy winning.
    void confirmationOrder_data()
    {
        QTest::addColumn<bool>("answerFirst");
        QTest::addColumn<bool>("eventCarriesNonce");
        QTest::newRow("answer, then event") << true << true;
        QTest::newRow("event, then answer") << false << true;
        QTest::newRow("answer, then event without nonce") << true << false;
        QTest::newRow("event without nonce, then answer") << false << false;
    }
    void confirmationOrder()
    {
        QFETCH(bool, answerFirst);
        QFETCH(bool, eventCarriesNonce);
        // The optimistic entry sits on top with nonce "n" and is still sending; "older" below it
        // shows whether the confirmed message takes the right place.
        const MessageList start{entry(optimisticId("n"), "n", true), entry("older")};
        // Both copies carry the id m1 but different texts, so the text that survives tells which
        // copy was applied last.
        Message answer = entry("m1", "n", false, QStringLiteral("from the answer"));
        Message event = entry("m1", eventCarriesNonce ? std::optional<QString>("n") : std::nullopt, false,
                              QStringLiteral("from the event"));
        MessageList list = start;
        if (answerFirst) {
            // The optional is read unchecked because start still holds the pending entry with
            // nonce "n". That holds only while the answer is applied before anything else has
            // touched the list.
            list = *withPostAnswer(list, "n", answer);
            list = withIncoming(list, event);
        } else {
            // Without a nonce the event has nothing but the id m1 to go by, which no listed entry
            // has yet. The answer that follows must still leave a single m1 and no optimistic
            // entry.
            list = withIncoming(list, event);
            // An empty result would leave the event's text in place, and the content check below
            // would then fail. So the answer has to find its message even after the event has come
            // in, through the nonce or through the id.
            if (auto next = withPostAnswer(list, "n", answer)) {
                list = *next;
            }
        }
        QCOMPARE(ids(list), QStringList({"m1", "older"}));
        QVERIFY(!list.first().isSending);
        QCOMPARE(list.first().content, answerFirst ? QStringLiteral("from the event") : QStringLiteral("from the answer"));
    }

    void incomingOfAListedIdReplacesIt()
    {
        // Starts as the opposite of what is expected, so the check for false proves that
        // withIncoming wrote the flag. The second call relies on the same trick the other way
        // round: added is false by then and has to become true.
        bool added = true;
        const MessageList list = withIncoming({entry("a"), entry("b")}, entry("b", {}, false, "again"), &added);
        QCOMPARE(ids(list), QStringList({"a", "b"}));
        QCOMPARE(list.last().content, QStringLiteral("again"));
        QVERIFY(!added);
        withIncoming(list, entry("c"), &added);
        QVERIFY(added);
    }

    void answerWithoutItsEntryChangesNothing()
    {
        // The answer's nonce "gone" belongs to no entry, and m is not listed either. The result is
        // an empty optional rather than an unchanged list, so callers can tell that nothing was
        // found.
        QVERIFY(!withPostAnswer({entry("a")}, "gone", entry("m", "gone")));
    }

    void onlySendingEntriesTurnFailed()
    {
        // m1 has a nonce but is no longer sending, as after a confirmation; the second entry is
        // still pending. Both get the same call, so only their sending state can explain the
        // different outcomes.
        MessageList list{entry("m1", "n"), entry(optimisticId("k"), "k", true)};
        list = markNonce(list, "n", true, true);
        list = markNonce(list, "k", true, true);
        QVERIFY(!list.at(0).isFailed);
        // Failing also ends the sending state: an entry must not be both at once.
        QVERIFY(list.at(1).isFailed && !list.at(1).isSending);
    }

    void confirmedEndsSkipOwnEntries()
    {
        // A failed entry is no longer sending, so skipping entries by isSending alone would
        // wrongly return it as the oldest confirmed one. It stands last in the list to test just
        // that.
        Message failed = entry(optimisticId("f"), "f");
        failed.isFailed = true;
        const MessageList list{entry(optimisticId("n"), "n", true), entry("new"), entry("old"), failed};
        QCOMPARE(newestConfirmedId(list), std::optional<QString>("new"));
        QCOMPARE(oldestConfirmedId(list), std::optional<QString>("old"));
        // With nothing but a pending entry there is no confirmed id, and the answer is nullopt,
        // not the optimistic id.
        QCOMPARE(newestConfirmedId({entry(optimisticId("n"), "n", true)}), std::nullopt);
    }

    void olderPageAddsOnlyUnseen()
    {
        // The page overlaps the list at "2". That entry is dropped from the page and the rest is
        // appended in page order: {3, 2} and {2, 1, 0} give 3, 2, 1, 0.
        QCOMPARE(ids(withOlderPage({entry("3"), entry("2")}, {entry("2"), entry("1"), entry("0")})),
                 QStringList({"3", "2", "1", "0"}));
    }

    void freshPageMerge()
    {
        // Both entries are pending, but the page below contains a message with nonce "q" and none
        // with "p". So p has to survive the merge, while q gives way to the server's copy.
        Message keptPending = entry(optimisticId("p"), "p", true);
        Message answeredPending = entry(optimisticId("q"), "q", true);
        const MessageList current{entry("arrived"), keptPending, answeredPending, entry("changed", {}, false, "new text"),
                                     entry("5"), entry("deleted"), entry("older page")};
        const MessageList page{entry("server copy of q", "q"), entry("changed", {}, false, "old text"), entry("5"),
                                  entry("deleted")};
        // The journal names what happened to the list while the page was on its way, which the
        // page itself can't reflect. For those ids it overrides the page.
        FlightJournal journal;
        journal.arrived = {"arrived"};
        journal.changed = {"changed"};
        journal.deleted = {"deleted"};
        const MessageList merged = mergeFreshPage(current, page, journal);
        // Traced entry by entry: "arrived" is missing from the page but stays because the journal
        // lists it; p stays as unanswered; q is replaced by its server copy; "changed" and "5" are
        // in both; "deleted" goes although the page still has it; "older page" goes because
        // neither the page nor the journal knows it.
        QCOMPARE(ids(merged), QStringList({"arrived", optimisticId("p"), "server copy of q", "changed", "5"}));
        // The page brought "old text" for this entry, so the journal's change has to keep the
        // current record.
        QCOMPARE(merged.at(3).content, QStringLiteral("new text"));
    }

    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the byte count before rounding: 1048575 is below 1024 * 1024, so
        // it stays in KB, and 1023.999 rounds up to 1024.0.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        // MB is the largest unit used here, so 5 GB reads as 5 * 1024 = 5120 MB. The cast on the
        // first factor makes the whole product 64 bits wide; 5368709120 doesn't fit in 32.
        QTest::newRow("5 GB") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes), text);
    }

    void timestamps_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("clock24h");
        QTest::addColumn<QString>("text");
        // "now" is 14 March 2025, 10:00.
        QTest::newRow("today") << "2025-03-14T15:05:00" << true << "Today at 15:05";
        // 15:05 lies after the "now" of 10:00 and is still "Today": the calendar date decides, not
        // the time elapsed.
        QTest::newRow("today, 12-hour") << "2025-03-14T15:05:00" << false << "Today at 3:05 PM";
        QTest::newRow("morning, 12-hour") << "2025-03-14T09:05:00" << false << "Today at 9:05 AM";
        // Only 10 hours and 1 minute before "now", but on the previous date, so a 24-hour window
        // would get this wrong.
        QTest::newRow("yesterday 23:59") << "2025-03-13T23:59:00" << true << "Yesterday at 23:59";
        QTest::newRow("two days ago") << "2025-03-12T09:15:00" << true << "12/03/2025 09:15";
        // Midnight in 12-hour form is 12:00 AM, not 0:00 AM. Dates are written day first.
        QTest::newRow("last year") << "2024-12-31T00:00:00" << false << "31/12/2024 12:00 AM";
    }
    void timestamps()
    {
        QFETCH(QString, sent);
        QFETCH(bool, clock24h);
        QFETCH(QString, text);
        QCOMPARE(formatTimestamp(at(sent), at("2025-03-14T10:00:00"), clock24h), text);
    }

    // A row's time read through the offsets kept by the hour is the local clock's, also on
    // either side of a change of offset, whether it falls on a whole hour of UTC or not.
    void localTimes_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("local");
        QTest::newRow("Berlin, before summer time") << QByteArray("Europe/Berlin") << "2025-03-30T00:59:59.999Z"
                                                    << "2025-03-30 01:59:59.999";
        // One millisecond after the row before, the local clock jumps from 02:00 to 03:00 as the
        // offset goes from +1 to +2 hours.
        QTest::newRow("Berlin, summer time") << QByteArray("Europe/Berlin") << "2025-03-30T01:00:00.000Z"
                                             << "2025-03-30 03:00:00.000";
        QTest::newRow("Berlin, last of summer time") << QByteArray("Europe/Berlin") << "2025-10-26T00:59:59.000Z"
                                                     << "2025-10-26 02:59:59.000";
        // 01:00 UTC at +1 hour gives 02:00, a local time that had already occurred an hour earlier
        // at +2.
        QTest::newRow("Berlin, the hour again") << QByteArray("Europe/Berlin") << "2025-10-26T01:00:00.000Z"
                                                << "2025-10-26 02:00:00.000";
        // Newfoundland changes at half past a UTC hour.
        QTest::newRow("St. John's, before") << QByteArray("America/St_Johns") << "2025-03-09T05:29:59.000Z"
                                            << "2025-03-09 01:59:59.000";
        // 05:29:59 and 05:30:00 fall in the same UTC hour but need different offsets, -3:30 and
        // -2:30. One offset for the whole hour would show one of them an hour off.
        QTest::newRow("St. John's, after") << QByteArray("America/St_Johns") << "2025-03-09T05:30:00.000Z"
                                           << "2025-03-09 03:00:00.000";
        QTest::newRow("St. John's, back") << QByteArray("America/St_Johns") << "2025-11-02T04:30:00.000Z"
                                          << "2025-11-02 01:00:00.000";
        // Lord Howe Island moves by half an hour.
        QTest::newRow("Lord Howe, before") << QByteArray("Australia/Lord_Howe") << "2025-10-04T15:29:59.000Z"
                                           << "2025-10-05 01:59:59.000";
        // The offset goes from +10:30 to +11:00, so 15:30 UTC is 02:30 and the local half hour
        // from 02:00 is skipped.
        QTest::newRow("Lord Howe, after") << QByteArray("Australia/Lord_Howe") << "2025-10-04T15:30:00.000Z"
                                          << "2025-10-05 02:30:00.000";
        // This instant is -500 ms from the epoch, so dividing it into hours has to cope with a
        // negative count and still keep the fraction .500.
        QTest::newRow("before the epoch") << QByteArray("UTC") << "1969-12-31T23:59:59.500Z"
                                          << "1969-12-31 23:59:59.500";
    }
    void localTimes()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, utc);
        QFETCH(QString, local);
        const QByteArray before = qgetenv("TZ");
        // qgetenv gives an empty array both for an unset and for an empty variable, so this flag
        // is needed to put back the exact state.
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        // A failing QCOMPARE returns from the function at once. The guard restores TZ on that path
        // too; otherwise the zone would carry over into the rows and tests that follow.
        const auto restore = qScopeGuard([&] {
            if (hadZone) {
                qputenv("TZ", before);
            } else {
                qunsetenv("TZ");
            }
        });
        // Has to come before toLocal and the first reading, since both depend on the process's
        // local zone.
        qputenv("TZ", zone);
        const DateTime instant = DateTime::parse(utc).toLocal();
        // Made anew for each row, because kept offsets hold for one zone and would be wrong after
        // TZ changes.
        LocalOffsets offsets;
        // The hour's offsets are taken once: the second reading comes from what was kept.
        for (int reading = 0; reading < 2; ++reading) {
            const QDateTime shown = localTimeOf(instant, offsets);
            QCOMPARE(shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), local);
            // The text alone can't tell the two passes through a repeated hour apart: in Berlin
            // 02:00 on 26 October is both 00:00 and 01:00 UTC. Comparing milliseconds makes sure
            // the right one is meant.
            QCOMPARE(shown.toMSecsSinceEpoch(), instant.toQDateTime().toMSecsSinceEpoch());
            QCOMPARE(clockText(shown, true), clockText(instant.toQDateTime(), true));
        }
    }

    void authorNames_data()
    {
        QTest::addColumn<std::optional<QString>>("display");
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<QString>("shown");
        // The values are wrapped in std::optional because a value streamed into a row must have
        // exactly the column's type.
        QTest::newRow("display name") << std::optional<QString>("Ada") << std::optional<QString>("ada") << "Ada";
        QTest::newRow("username only") << std::optional<QString>() << std::optional<QString>("ada") << "ada";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>() << "Unknown";
    }
    void authorNames()
    {
        QFETCH(std::optional<QString>, display);
        QFETCH(std::optional<QString>, user);
        QFETCH(QString, shown);
        Message m;
        m.authorDisplayName = display;
        m.authorUsername = user;
        QCOMPARE(shownAuthorName(m), shown);
    }

    void reacted_data()
    {
        QTest::addColumn<QStringList>("userIds");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<std::optional<QString>>("me");
        QTest::addColumn<bool>("reacted");
        // When user ids are given, they decide and the flag is ignored, in this row and the next,
        // where the two contradict each other. The flag counts only when the id list is empty.
        QTest::newRow("listed, flag false") << QStringList{"me", "x"} << false << std::optional<QString>("me") << true;
        QTest::newRow("not listed, flag true") << QStringList{"x"} << true << std::optional<QString>("me") << false;
        QTest::newRow("no ids: the flag") << QStringList{} << true << std::optional<QString>("me") << true;
        QTest::newRow("no ids, no flag") << QStringList{} << false << std::optional<QString>("me") << false;
        // Without a user there is no own reaction, even though the flag is set and ids are listed.
        QTest::newRow("signed out") << QStringList{"me"} << true << std::optional<QString>() << false;
    }
    void reacted()
    {
        QFETCH(QStringList, userIds);
        QFETCH(bool, flag);
        QFETCH(std::optional<QString>, me);
        QFETCH(bool, reacted);
        QCOMPARE(hasReacted(Reaction{QStringLiteral("👍"), 1, flag, userIds}, me), reacted);
    }

    void ownMessage_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<std::optional<QString>>("me");
        QTest::addColumn<bool>("own");
        QTest::newRow("mine") << "u1" << std::optional<QString>("u1") << true;
        QTest::newRow("someone else's") << "u2" << std::optional<QString>("u1") << false;
        QTest::newRow("no one signed in") << "u1" << std::optional<QString>() << false;
        // The two strings are equal, yet the message isn't one's own: an empty id identifies no
        // one, so plain comparison isn't enough.
        QTest::newRow("empty author, empty id") << "" << std::optional<QString>("") << false;
    }
    void ownMessage()
    {
        QFETCH(QString, author);
        QFETCH(std::optional<QString>, me);
        QFETCH(bool, own);
        Message m;
        m.authorId = author;
        QCOMPARE(isOwnMessage(m, me), own);
    }

    void imageWidth_data()
    {
        QTest::addColumn<std::optional<qint64>>("width");
        QTest::addColumn<int>("shown");
        QTest::newRow("wider than the setting") << std::optional<qint64>(1200) << 400;
        QTest::newRow("narrower") << std::optional<qint64>(300) << 300;
        QTest::newRow("unknown") << std::optional<qint64>() << 300;
        // Zero and negative widths are treated like a missing one and get 300 with the setting at
        // 400, so a bad value never becomes the width of the image.
        QTest::newRow("zero counts as unknown") << std::optional<qint64>(0) << 300;
        QTest::newRow("negative counts as unknown") << std::optional<qint64>(-5) << 300;
    }
    void imageWidth()
    {
        QFETCH(std::optional<qint64>, width);
        QFETCH(int, shown);
        Attachment a;
        a.width = width;
        QCOMPARE(imageDisplayWidth(a, 400), shown);
    }

    void grouping_data()
    {
        QTest::addColumn<QString>("olderAuthor");
        QTest::addColumn<int>("gapSeconds");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("grouped");
        QTest::newRow("1:59 apart") << "a" << 119 << true << true;
        // The limit is exclusive: with 2 minutes passed below, 119 seconds still group and 120
        // don't.
        QTest::newRow("2:00 apart") << "a" << 120 << true << false;
        // A gap of -30 seconds puts the newer entry's time before the older one's. A negative gap
        // counts as close together, not as too far apart.
        QTest::newRow("older one is later") << "a" << -30 << true << true;
        QTest::newRow("other author") << "b" << 10 << true << false;
        QTest::newRow("compact grouping off") << "a" << 10 << false << false;
    }
    void grouping()
    {
        QFETCH(QString, olderAuthor);
        QFETCH(int, gapSeconds);
        QFETCH(bool, compact);
        QFETCH(bool, grouped);
        Message newer = entry("2");
        Message older = entry("1");
        older.authorId = olderAuthor;
        newer.authorId = "a";
        older.createdAt = DateTime::fromQDateTime(at("2025-03-14T10:00:00"));
        // The gap is added to the newer message, so a positive value means it was sent that many
        // seconds after the older one.
        newer.createdAt = DateTime::fromQDateTime(at("2025-03-14T10:00:00").addSecs(gapSeconds));
        const MessageList list{newer, older};
        QCOMPARE(isGroupedAt(list, 0, compact, 2), grouped);
        QVERIFY(!isGroupedAt(list, 1, compact, 2)); // the oldest has nothing above it
    }

    void typingLine_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QStringList{"ada"} << "ada is typing...";
        QTest::newRow("two") << QStringList{"ada", "bo"} << "ada and bo are typing...";
        // A name that could turn the text round is set apart: what it holds stays inside it.
        QTest::newRow("a name that turns the text round")
            << QStringList{"ada\u202E", "bo"} << "\u2068ada\u202E\u2069 and bo are typing...";
        // This name holds no control characters, just right-to-left letters, and still gets the
        // isolating pair U+2068 and U+2069 around it. Plain left-to-right names such as "ada" stay
        // bare.
        QTest::newRow("a right-to-left name")
            << QStringList{"\u05D3\u05E0\u05D4"} << "\u2068\u05D3\u05E0\u05D4\u2069 is typing...";
        QTest::newRow("three") << QStringList{"ada", "bo", "cy"} << "Several people are typing...";
    }
    void typingLine()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(typingText(names), text);
    }

    void sendKinds_data()
    {
        QTest::addColumn<QString>("text");
        // The kind is kept as an int, so the table needs no column of the enum's own type and a
        // failure prints a number.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain") << "hello" << int(SendKind::message) << "hello";
        QTest::newRow("double slash") << "//not a command" << int(SendKind::message) << "//not a command";
        // The test trims the text first, which removes the last space; the three spaces after the
        // command are dropped by classifySend, leaving "what is up".
        QTest::newRow("/ai prompt") << "/ai   what is up " << int(SendKind::ai) << "what is up";
        // Without a prompt the text goes the way of other commands, and the argument is then the
        // whole text with its slash, ready for splitServerCommand.
        QTest::newRow("/ai alone") << "/ai" << int(SendKind::serverCommand) << "/ai";
        QTest::newRow("/AI is not /ai") << "/AI hello" << int(SendKind::serverCommand) << "/AI hello";
        QTest::newRow("/dev prompt") << "/dev build a thing" << int(SendKind::dev) << "build a thing";
        // The command has to end at a word boundary: a plain prefix test for "/dev" would catch
        // this one as well.
        QTest::newRow("/developer") << "/developer x" << int(SendKind::serverCommand) << "/developer x";
        QTest::newRow("other command") << "/remind sam 30m tea" << int(SendKind::serverCommand) << "/remind sam 30m tea";
    }
    void sendKinds()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, argument);
        const ComposedSend composed = classifySend(text.trimmed());
        QCOMPARE(int(composed.kind), kind);
        QCOMPARE(composed.argument, argument);
    }

    void serverCommandSplit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("arguments") << "/remind sam 30m tea" << "remind" << QStringList{"sam", "30m", "tea"};
        QTest::newRow("runs of white space") << "/poll  a\t b\nc" << "poll" << QStringList{"a", "b", "c"};
        // Splitting is by white space alone, so the quotes stay in the arguments and "a b" becomes
        // two of them.
        QTest::newRow("quotes mean nothing") << "/poll \"a b\"" << "poll" << QStringList{"\"a", "b\""};
        QTest::newRow("no arguments") << "/ai" << "ai" << QStringList{};
    }
    void serverCommandSplit()
    {
        QFETCH(QString, text);
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        const ServerCommand split = splitServerCommand(text);
        QCOMPARE(split.command, command);
        QCOMPARE(split.args, args);
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // The order is part of what is checked, so adding or moving a command means changing this
        // row.
        QTest::newRow("slash lists all") << "/" << QStringList{"/ai", "/dev", "/poll", "/lfg", "/remind"};
        QTest::newRow("/p") << "/p" << QStringList{"/poll"};
        QTest::newRow("upper case compared lower") << "/AI" << QStringList{"/ai"};
        // The text is matched untrimmed: the space after the name shows that the command has been
        // typed and arguments follow.
        QTest::newRow("a space closes them") << "/p " << QStringList{};
        QTest::newRow("no slash") << "poll" << QStringList{};
        QTest::newRow("no match") << "/x" << QStringList{};
    }
    void suggestions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QStringList got;
        for (const SlashCommand& c : commandsMatching(text)) {
            got << c.name;
        }
        QCOMPARE(got, names);
    }

    void uploadLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("link");
        QTest::newRow("plain") << "photo.png" << "https://h/f/photo.png" << "![photo\\.png](<https://h/f/photo.png>)";
        // The brackets and parentheses are escaped, so the name can't end the link's label early
        // and start a target of its own.
        QTest::newRow("brackets in the name") << "a](x) b.png" << "https://h/f/1"
                                              << "![a\\]\\(x\\) b\\.png](<https://h/f/1>)";
        // The address stands between angle brackets, where a bare > would end it. It becomes %3E
        // and the space %20.
        QTest::newRow("space and angle in the address") << "f" << "https://h/a b>c" << "![f](<https://h/a%20b%3Ec>)";
    }
    void uploadLinks()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, link);
        QCOMPARE(uploadMarkdownLink(name, url), link);
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MessageLogicTest)
#include "tst_message_logic.moc"
