/*
 * Checks two ways of reading a person from JSON. User is strict: a status outside 0 to 3, a
 * missing required field or a bad date makes fromJson fail, and the tests also cover writing,
 * equality, hashing and copyWith. UserProfile is lenient about missing and out-of-range values but
 * still refuses most values of the wrong type. Dates here keep the form they were written in, so
 * UTC stays UTC and text without a zone stays local, and that difference counts in equality.
 */
#include "shared/models/user.h"
#include "shared/models/user_profile.h"

#include "shared/models/record_test_support.h"

#include <QSet>
#include <QTest>

using namespace ostrim;

namespace {

// Mixes the two kinds of date on purpose: last_seen_at is in UTC with a fraction, while created_at
// has no zone and is therefore local.
const QByteArray kFullUser = R"({"id":"u1","username":"ada","email":"ada@example.com","display_name":"Ada",
  "avatar_url":"cdn/a.png","status_text":"busy","status":2,"last_seen_at":"2024-05-01T10:00:00.250Z",
  "created_at":"2024-05-01T12:00:00"})";

// The result is in UTC because the text passed in ends in Z. Text without a zone would give a
// local value.
DateTime utc(const char *iso) { return DateTime::parse(QString::fromLatin1(iso)); }

} // namespace

class TestUserRecords : public QObject {
    Q_OBJECT

private slots:
    // In a POSIX zone text the sign is reversed, so -2 means two hours east of UTC.
    void initTestCase() { test::setTimeZone("XST-2"); }

    void readsUser_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // Shared by the rows in which the optional fields are absent. The date keeps its Z, as a
        // user's dates are not moved to local time.
        const QString minimal = QStringLiteral(
            "User(id: u1, username: ada, email: null, displayName: Ada, avatarUrl: null, statusText: null, "
            "status: UserStatus.offline, lastSeenAt: null, createdAt: 2024-05-01T12:00:00.000Z)");
        // Has no braces, so each row can add fields before closing the object.
        const QByteArray base = R"("id":"u1","username":"ada","display_name":"Ada","created_at":"2024-05-01T12:00:00Z")";
        QTest::newRow("no status") << "{" + base + "}" << minimal;
        QTest::newRow("null status and optionals")
            << "{" + base + R"(,"status":null,"email":null,"last_seen_at":null})" << minimal;
        // 3.0 is accepted because it has no fractional part; rejectsUser covers 1.5. The
        // replacement is made on a copy, so minimal stays as it is for other rows.
        QTest::newRow("whole-valued status") << "{" + base + R"(,"status":3.0})"
                                             << QString(minimal).replace("offline", "dnd");
        QTest::newRow("every field") << kFullUser
                                     << QStringLiteral(
                                            "User(id: u1, username: ada, email: ada@example.com, displayName: Ada, "
                                            "avatarUrl: cdn/a.png, statusText: busy, status: UserStatus.idle, "
                                            "lastSeenAt: 2024-05-01T10:00:00.250Z, createdAt: 2024-05-01T12:00:00.000)");
    }
    void readsUser()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(User::fromJson(test::object(json)).toString(), expected);
    }

    void rejectsUser_data()
    {
        test::addFailureColumns();
        // Leaves out the id, so each row that uses it can put its own id and the field under test
        // in front.
        const QByteArray rest = R"("username":"ada","display_name":"Ada","created_at":"2024-05-01T12:00:00Z")";
        // A number past the last status is an error here, while UserProfile takes the nearest
        // status instead.
        QTest::newRow("status 4") << R"({"id":"u1","status":4,)" + rest + "}" << "argument"
                                  << "`4` is not one of the supported values: 0, 1, 2, 3";
        // The value is refused, not cut down to 1, and the message shows it as it was given.
        QTest::newRow("status 1.5") << R"({"id":"u1","status":1.5,)" + rest + "}" << "argument"
                                    << "`1.5` is not one of the supported values: 0, 1, 2, 3";
        QTest::newRow("status as text") << R"({"id":"u1","status":"1",)" + rest + "}" << "type"
                                        << R"(Expected a number for "status", found text)";
        QTest::newRow("no display_name") << QByteArray(R"({"id":"u1","username":"ada","created_at":"2024-05-01T12:00:00Z"})")
                                         << "type" << R"(Expected text for "display_name", found nothing)";
        // A required field that is null fails like a missing one, but the message says "found
        // null" where a missing key gives "found nothing".
        QTest::newRow("null id") << R"({"id":null,)" + rest + "}" << "type" << R"(Expected text for "id", found null)";
        // An optional field may be missing or null, but a value of another type is an error and is
        // not read as absent.
        QTest::newRow("numeric email") << R"({"id":"u1","email":5,)" + rest + "}" << "type" << "";
        QTest::newRow("no created_at") << QByteArray(R"({"id":"u1","username":"ada","display_name":"Ada"})") << "type" << "";
        QTest::newRow("unparsable created_at")
            << QByteArray(R"({"id":"u1","username":"ada","display_name":"Ada","created_at":"yesterday"})") << "format"
            << "Invalid date format: yesterday";
        // Month 13 does not exist. An optional date that is present still has to be valid.
        QTest::newRow("unparsable last_seen_at") << R"({"id":"u1","last_seen_at":"2024-13-01",)" + rest + "}"
                                                 << "format" << "";
    }
    void rejectsUser() { test::checkReadFailure<User>(); }

    void writesEveryKeyAndReadsBack()
    {
        const User user = User::fromJson(test::object(kFullUser));
        // The dates keep their form: last_seen_at ends in Z as before, and created_at stays
        // without a zone but gains the .000 that is written for whole seconds.
        QCOMPARE(user.toJson(), test::object(R"({"id":"u1","username":"ada","email":"ada@example.com",
            "display_name":"Ada","avatar_url":"cdn/a.png","status_text":"busy","status":2,
            "last_seen_at":"2024-05-01T10:00:00.250Z","created_at":"2024-05-01T12:00:00.000"})"));
        QCOMPARE(User::fromJson(user.toJson()), user);

        // Sets just the required fields, to show that the optional ones are written as null
        // instead of being left out, and that the status defaults to 0, offline.
        const User bare{.id = "u2", .username = "b", .displayName = "B", .createdAt = utc("2024-05-01T12:00:00Z")};
        QCOMPARE(bare.toJson(), test::object(R"({"id":"u2","username":"b","email":null,"display_name":"B",
            "avatar_url":null,"status_text":null,"status":0,"last_seen_at":null,"created_at":"2024-05-01T12:00:00.000Z"})"));
    }

    void equalityHashAndCopy()
    {
        const User a = User::fromJson(test::object(kFullUser));
        const User b = User::fromJson(test::object(kFullUser));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));

        const User online = a.copyWith({.status = UserStatus::online});
        QVERIFY(online != a);
        QVERIFY(online.status == UserStatus::online);
        // Going back to the original status, idle, must give a user equal to a, so the first copy
        // cannot have changed another field.
        QCOMPARE(online.copyWith({.status = UserStatus::idle}), a);

        // Same instant, but a UTC value is not a local value.
        const User asUtc = a.copyWith({.createdAt = a.createdAt.toUtc()});
        QCOMPARE(asUtc.createdAt.microsecondsSinceEpoch(), a.createdAt.microsecondsSinceEpoch());
        QVERIFY(asUtc != a);
        // Four users go in and three stay: a and b are equal and count once, while online and
        // asUtc each differ from a.
        QCOMPARE(QSet<User>({a, b, online, asUtc}).size(), 3);
    }

    void readsProfileLeniently_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // Each expected text is the profile's fields joined by bars, in the order
        // readsProfileLeniently lists them. Absent optional text is written as empty, so the bars
        // before the status stand for six empty fields.
        QTest::newRow("empty") << QByteArray("{}") << "||||||UserStatus.offline||false|0|[]|null";
        QTest::newRow("nulls") << QByteArray(R"({"id":null,"bio":null,"bot":null,"mutual_servers":null,
            "mutual_server_list":null,"created_at":null,"status":null})")
                               << "||||||UserStatus.offline||false|0|[]|null";
        // The fraction is cut off, so 2.7 becomes 2, which is idle. User would reject such a
        // value.
        QTest::newRow("status 2.7") << QByteArray(R"({"status":2.7})") << "||||||UserStatus.idle||false|0|[]|null";
        // Values out of range move to the nearest end: 9 becomes 3, dnd, and -3 in the next row
        // becomes 0, offline.
        QTest::newRow("status 9") << QByteArray(R"({"status":9})") << "||||||UserStatus.dnd||false|0|[]|null";
        QTest::newRow("status -3") << QByteArray(R"({"status":-3})") << "||||||UserStatus.offline||false|0|[]|null";
        // The value is far too large for an integer. It has to be limited while still a
        // floating-point number, because converting it first would be undefined behaviour in C++.
        QTest::newRow("huge status") << QByteArray(R"({"status":1e300})") << "||||||UserStatus.dnd||false|0|[]|null";
        // The count of mutual servers is cut from 2.9 to 2 and is read from its own key. In the
        // list, the number 7 is skipped, while the entry with just an id is kept with an empty
        // name and no icon.
        QTest::newRow("every field")
            << QByteArray(R"({"id":"u1","username":"ada","display_name":"Ada","avatar_url":"a.png","banner_url":"b.png",
                "bio":"Analyst","status":1,"status_text":"hi","bot":true,"mutual_servers":2.9,"last_seen_at":"ignored",
                "mutual_server_list":[{"id":"s1","name":"One","icon_url":"i.png"},7,{"id":"s2"}],
                "created_at":"2024-05-01T12:00:00Z"})")
            << "u1|ada|Ada|a.png|b.png|Analyst|UserStatus.online|hi|true|2|[s1/One/i.png, s2//null]"
               "|2024-05-01T12:00:00.000Z";
        // Text that is not a date gives no date. A number in the same place is an error, as
        // rejectsProfileOfWrongTypes shows.
        QTest::newRow("unparsable created_at") << QByteArray(R"({"created_at":"yesterday"})")
                                               << "||||||UserStatus.offline||false|0|[]|null";
    }
    void readsProfileLeniently()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const UserProfile p = UserProfile::fromJson(test::object(json));
        QStringList servers;
        // Writes each server as id/name/icon, with null for a missing icon, so that s2 without a
        // name or icon becomes "s2//null".
        for (const MutualServerInfo &s : p.mutualServerList)
            servers << s.id + u'/' + s.name + u'/' + s.iconUrl.value_or("null");
        const QStringList fields = {p.id, p.username, p.displayName, p.avatarUrl.value_or(""),
                                    p.bannerUrl.value_or(""), p.bio.value_or(""), toString(p.status),
                                    p.statusText.value_or(""), p.bot ? "true" : "false",
                                    QString::number(p.mutualServers), '[' + servers.join(", ") + ']',
                                    p.createdAt ? p.createdAt->toIso8601String() : "null"};
        QCOMPARE(fields.join(u'|'), expected);
    }

    // Being lenient covers missing, null and out-of-range values, but a value of the wrong type in
    // these fields still makes the read fail.
    void rejectsProfileOfWrongTypes_data()
    {
        test::addFailureColumns();
        QTest::newRow("status as text") << QByteArray(R"({"status":"1"})") << "type" << "";
        QTest::newRow("bio as number") << QByteArray(R"({"bio":5})") << "type" << "";
        QTest::newRow("server list as object") << QByteArray(R"({"mutual_server_list":{"id":"s1"}})") << "type" << "";
        // An entry that is not an object is skipped, but an entry that is an object must have
        // fields of the right type, or the whole profile is refused.
        QTest::newRow("server entry with numeric name")
            << QByteArray(R"({"mutual_server_list":[{"name":5}]})") << "type" << "";
        QTest::newRow("created_at as number") << QByteArray(R"({"created_at":12})") << "type" << "";
    }
    void rejectsProfileOfWrongTypes() { test::checkReadFailure<UserProfile>(); }
};

QTEST_GUILESS_MAIN(TestUserRecords)
#include "tst_user_records.moc"
