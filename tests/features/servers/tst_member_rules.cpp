/*
 * Checks the rules behind the member and role screens as plain functions: decoding of records,
 * colours, presence, error texts, role choices, permission bits, unsaved edits and menu entries.
 * No session, backend or widget is set up; each test passes values in and compares what comes
 * back. Most cases are table rows, with a _data slot feeding the slot of the same name. The two
 * flag tables at the top are shared by the permission tests and differ only in the administrator
 * entry.
 */
#include <QJsonDocument>
#include <QObject>
#include <QTest>

#include "core/network/api_failure.h"
#include "features/servers/member_records.h"
#include "features/servers/members_notifier.h"
#include "features/servers/presentation/member_moderation.h"
#include "features/servers/presentation/roles_dialog.h"
#include "features/servers/presentation/server_menu.h"
#include "shared/utils/decode_error.h"

using namespace ostrim;

namespace {

// Text that does not parse gives an empty object rather than an error, so a typo in a literal
// shows up as missing fields.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Packs the failure as an exception_ptr, the form moderationError() takes. The request is the same
// for every row; only status and text vary.
std::exception_ptr failureWithStatus(int status, const QString& text)
{
    ApiRequest request;
    request.method = "DELETE";
    request.path = QStringLiteral("/servers/s/members/u");
    ApiFailureResponse response;
    response.status = status;
    return std::make_exception_ptr(ApiFailure(ApiFailureKind::httpStatus, request, response, text));
}

// Turns each divider into a dash, so one list comparison covers the labels, their order and where
// the divider stands.
QStringList labels(const QList<IconMenu::Entry>& entries)
{
    QStringList out;
    for (const IconMenu::Entry& e : entries) {
        out << (e.kind == IconMenu::Entry::Kind::divider ? QStringLiteral("-") : e.label);
    }
    return out;
}

// Each value is a bit of its own, so a role's permissions are their sum: 5 is read and kick, 9 is
// read and administrator.
const QList<PermissionFlag> kFlags{{"read", "Read", 1}, {"write", "Write", 2}, {"kick", "Kick", 4}};
const QList<PermissionFlag> kFlagsWithAdmin{
    {"read", "Read", 1}, {"write", "Write", 2}, {"kick", "Kick", 4}, {"administrator", "Administrator", 8}};

} // namespace

class MemberRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A missing or null field gets a default, but a field of the wrong type throws. In failing
    // rows the status and shown columns are only filler, since the test returns before it reads
    // them.
    void memberDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        // Values for this column are wrapped in qint64() because Qt Test stops on a plain int
        // streamed into a column of another type.
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no status") << QByteArray(R"({"user_id":"u","username":"ann7"})") << false << qint64(0) << "ann7";
        QTest::newRow("null status") << QByteArray(R"({"user_id":"u","status":null})") << false << qint64(0) << "Unknown";
        QTest::newRow("display name before username")
            << QByteArray(R"({"user_id":"u","display_name":"Ann","username":"ann7","status":2})") << false << qint64(2)
            << "Ann";
        // The nickname comes before the display name as soon as it is present, even when empty, so
        // nothing is shown rather than Ann.
        QTest::newRow("empty nickname counts")
            << QByteArray(R"({"user_id":"u","nickname":"","display_name":"Ann"})") << false << qint64(0) << "";
        // An unknown number is neither clamped nor refused. Unknown here is the fallback name of a
        // member without any names, not a reading of the 7.
        QTest::newRow("status kept as sent") << QByteArray(R"({"user_id":"u","status":7})") << false << qint64(7) << "Unknown";
        QTest::newRow("no user id") << QByteArray(R"({"username":"ann7"})") << true << qint64(0) << "";
        QTest::newRow("number for a text") << QByteArray(R"({"user_id":"u","username":5})") << true << qint64(0) << "";
        // A number sent as text is not converted: the string 1 is refused just as a word would be.
        QTest::newRow("text for a number") << QByteArray(R"({"user_id":"u","status":"1"})") << true << qint64(0) << "";
    }
    void memberDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(qint64, status);
        QFETCH(QString, shown);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, ServerMemberInfo::fromJson(o));
            return;
        }
        const ServerMemberInfo m = ServerMemberInfo::fromJson(o);
        QCOMPARE(m.status, status);
        QCOMPARE(m.shownName(), shown);
    }

    void rolesAndFlagsDecoding()
    {
        // Positions 1, 5 and 3 are sent out of order and must come back highest first, as b, c, a.
        // Role a also lacks a name and has a fractional permission value, which become Role and 5.
        const RolesPayload payload = RolesPayload::fromJson(obj(R"({
            "roles": [{"id":"a","position":1,"permissions":5.7,"server_id":"s"},
                      {"id":"b","name":"Mods","position":5},
                      {"id":"c","name":"Ops","position":3,"is_default":true}],
            "permissions": [{"key":"kick","value":4}, {}]})"));
        QStringList order;
        for (const ServerRole& r : payload.roles) {
            order << r.id;
        }
        QCOMPARE(order, (QStringList{"b", "c", "a"}));
        QCOMPARE(payload.roles.last().name, QStringLiteral("Role"));
        QCOMPARE(payload.roles.last().permissions, 5);
        QVERIFY(payload.roles.at(1).isDefault);
        // A flag without a label shows its key; the empty object after it has neither and gets an
        // empty label.
        QCOMPARE(payload.permissions.at(0).label, QStringLiteral("kick"));
        QCOMPARE(payload.permissions.at(1).label, QString());
        QCOMPARE(RolesPayload::fromJson(QJsonObject()), RolesPayload());
        // The default name is for a missing name only; a number in its place throws.
        QVERIFY_THROWS_EXCEPTION(DecodeError, RolesPayload::fromJson(obj(R"({"roles":[{"name":3}]})")));
    }

    void roleColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alpha"); // -1: no colour
        QTest::addColumn<QString>("rgb");
        QTest::newRow("six digits are opaque") << "#3366CC" << 255 << "#3366cc";
        // The alpha pair comes first: 80 in hexadecimal is 128, and the remaining six digits are
        // the colour.
        QTest::newRow("eight digits keep alpha") << "#803366CC" << 128 << "#3366cc";
        // The digits are read as one number and padded on the left, so F00 becomes 000f00, a dark
        // green, and not the red that CSS would give.
        QTest::newRow("three digits are not shorthand") << "#F00" << 255 << "#000f00";
        QTest::newRow("empty") << "" << -1 << "";
        QTest::newRow("unreadable") << "#zz" << -1 << "";
    }
    void roleColours()
    {
        QFETCH(QString, text);
        QFETCH(int, alpha);
        QFETCH(QString, rgb);
        const std::optional<QColor> c = roleColor(text);
        QCOMPARE(c.has_value(), alpha >= 0);
        // Rows without a colour end here; their rgb column is never compared.
        if (c) {
            QCOMPARE(c->alpha(), alpha);
            QCOMPARE(c->name(), rgb);
        }
    }

    void presenceChangesOnlyThatMember()
    {
        const MemberList list{ServerMemberInfo::fromJson(obj(R"({"user_id":"a","status":1})")),
                              ServerMemberInfo::fromJson(obj(R"({"user_id":"b","status":0})"))};
        // An id that is not in the list gives back an equal list and adds no member.
        QCOMPARE(withPresence(list, QStringLiteral("zz"), 1), list);
        const MemberList changed = withPresence(list, QStringLiteral("b"), 3);
        // The member that was not named must come through unchanged, while b goes from status 0 to
        // 3 and keeps its place.
        QCOMPARE(changed.at(0), list.at(0));
        QCOMPARE(changed.at(1).userId, QStringLiteral("b"));
        QCOMPARE(changed.at(1).status, 3);
    }

    // Only 403 and 404 have texts of their own; other statuses fall back to one that names the
    // action and the member.
    void moderationErrorByStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::newRow("403") << 403 << "Forbidden" << "You don't have permission to kick members";
        QTest::newRow("404") << 404 << "Not found" << "That member is no longer in this server";
        // Digits in the text must not decide.
        QTest::newRow("500 mentioning 403") << 500 << "upstream said 403" << "Could not kick Ann";
        QTest::newRow("422 mentioning 404") << 422 << "role 404 missing" << "Could not kick Ann";
    }
    void moderationErrorByStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        QCOMPARE(moderationError(failureWithStatus(status, text), QStringLiteral("kick"), QStringLiteral("Ann")), toast);
        // An exception that is no ApiFailure has no status at all, so it gets the general text
        // even though its message reads 403 404.
        QCOMPARE(moderationError(std::make_exception_ptr(std::runtime_error("403 404")), QStringLiteral("ban"),
                                 QStringLiteral("Ann")),
                 QStringLiteral("Could not ban Ann"));
    }

    void rolePickerLeavesOutTheDefaultRole()
    {
        // The last field marks the default role, here base, which the picker must leave out.
        const QList<ServerRole> roles{{"top", "Admin", {}, 0, 10, false}, {"base", "@everyone", {}, 0, 0, true}};
        const RoleChoices none = roleChoices(roles, std::nullopt);
        QCOMPARE(none.roles.size(), 1);
        QCOMPARE(none.marked, 0);
        // A member whose role id is that of the default role is treated like one without a role:
        // nothing is current and the mark is 0.
        const RoleChoices viaDefaultId = roleChoices(roles, QStringLiteral("base"));
        QCOMPARE(viaDefaultId.marked, 0);
        QCOMPARE(viaDefaultId.current, std::nullopt);
        const RoleChoices admin = roleChoices(roles, QStringLiteral("top"));
        // The mark counts from 1, because 0 stands for no role. The only role offered sits at
        // index 0 and is marked as 1.
        QCOMPARE(admin.marked, 1);
        QCOMPARE(admin.current, std::optional<QString>(QStringLiteral("top")));
    }

    void permissionRows_data()
    {
        QTest::addColumn<bool>("withAdmin");
        QTest::addColumn<qint64>("bits");
        QTest::addColumn<QString>("ticked"); // one letter per flag: x ticked, . not
        QTest::addColumn<QString>("enabled");
        // 5 is 4 + 1, so read and kick are ticked and write is not.
        QTest::newRow("plain bits") << false << qint64(5) << "x.x" << "xxx";
        // 9 is 8 + 1: write and kick are ticked without their bits being set, because
        // administrator implies them. Their rows are disabled, and only the administrator row can
        // be changed.
        QTest::newRow("administrator ticks all, only itself enabled") << true << qint64(9) << "xxxx" << "...x";
        QTest::newRow("administrator unticked shows bits") << true << qint64(1) << "x..." << "xxxx";
    }
    void permissionRows()
    {
        QFETCH(bool, withAdmin);
        QFETCH(qint64, bits);
        QFETCH(QString, ticked);
        QFETCH(QString, enabled);
        const QList<PermissionFlag>& flags = withAdmin ? kFlagsWithAdmin : kFlags;
        QString t;
        QString e;
        for (const PermissionFlag& f : flags) {
            const PermissionRowState s = permissionRowState(f, bits, flags);
            t += s.ticked ? QLatin1Char('x') : QLatin1Char('.');
            e += s.enabled ? QLatin1Char('x') : QLatin1Char('.');
        }
        QCOMPARE(t, ticked);
        QCOMPARE(e, enabled);
    }

    void administratorEdgeCases()
    {
        // Adding write to 5 sets bit 2 and gives 7. Taking administrator from 9 clears only the 8,
        // so the read bit beneath it survives.
        QCOMPARE(toggledBits(5, kFlags.at(1), true), 7);
        QCOMPARE(toggledBits(9, kFlagsWithAdmin.at(3), false), 1);
        // A flag of value 0 counts as held by everyone, since no bit of it can be missing. So even
        // permissions of 0 make an administrator here, and unticking such a flag leaves 6 as it
        // was.
        const QList<PermissionFlag> zeroAdmin{{"administrator", "Administrator", 0}, {"none", "None", 0}};
        QVERIFY(isAdministrator(0, zeroAdmin));
        QVERIFY(permissionRowState(zeroAdmin.at(1), 0, zeroAdmin).ticked);
        QCOMPARE(toggledBits(6, zeroAdmin.at(1), false), 6);
        // All eight bits are set, bit 8 among them, but the list has no administrator entry. The
        // rule goes by that entry and not by a fixed bit.
        QVERIFY(!isAdministrator(0xff, kFlags));
    }

    void dirtyRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("bits");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("unchanged") << "Mods" << qint64(5) << false;
        // The name is compared after trimming, so blanks around it are no edit.
        QTest::newRow("blanks around the name") << "  Mods " << qint64(5) << false;
        QTest::newRow("renamed") << "Ops" << qint64(5) << true;
        // A blank name trims to an empty one, which differs from Mods and so counts as an edit.
        QTest::newRow("blank name") << "   " << qint64(5) << true;
        QTest::newRow("bits changed") << "Mods" << qint64(7) << true;
    }
    void dirtyRule()
    {
        QFETCH(QString, name);
        QFETCH(qint64, bits);
        QFETCH(bool, dirty);
        const ServerRole role{"r", "Mods", {}, 5, 1, false};
        QCOMPARE(roleEditsDirty(role, name, bits), dirty);
        // With no bits given there is nothing to save, so the role's own name alone is not an
        // edit.
        QCOMPARE(roleEditsDirty(role, QStringLiteral("Mods"), std::nullopt), false);
    }

    void serverMenuEntries_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("last");
        QTest::newRow("owner") << true << "Delete Server";
        QTest::newRow("member") << false << "Leave Server";
    }
    void serverMenuEntries()
    {
        QFETCH(bool, owner);
        QFETCH(QString, last);
        // The namespace is spelled out because this slot has the same name as the function and
        // would hide it inside the class. Owner and member menus differ only in the last entry.
        QCOMPARE(labels(ostrim::serverMenuEntries(owner)),
                 (QStringList{"Invite People", "Pull Requests", "Roles & Permissions", "Ask AI for a Change", "Bots & Webhooks",
                              "Server Status", "Server Settings", "-", last}));
        // Deleting and leaving both carry the danger colour, so the check holds for either row.
        QCOMPARE(ostrim::serverMenuEntries(owner).last().labelColor, &HalvoColors::danger);
    }
};

QTEST_MAIN(MemberRulesTest)
#include "tst_member_rules.moc"
