#include <QJsonArray>
#include <QTest>

#include "features/direct_messages/dms_notifier.h"
#include "features/servers/servers_fixture.h"
#include "shared/utils/decode_error.h"

using namespace ostrim;
using ostrim::testing::ServersFixture;
using ostrim::testing::syncWait;

class DirectMessagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reader_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("name"); // empty: the read fails
        QTest::addColumn<int>("members");
        QTest::newRow("full") << QJsonObject{{"id", "d1"}, {"name", "Weekend"}, {"members", QJsonArray{QJsonObject{}}}}
                              << "Weekend" << 1;
        QTest::newRow("no name") << QJsonObject{{"id", "d1"}} << "Direct Message" << 0;
        QTest::newRow("null name") << QJsonObject{{"id", "d1"}, {"name", QJsonValue::Null}} << "Direct Message" << 0;
        QTest::newRow("numeric id") << QJsonObject{{"id", 7}} << QString() << 0;
        QTest::newRow("member not an object") << QJsonObject{{"id", "d1"}, {"members", QJsonArray{"u1"}}} << QString()
                                              << 0;
    }
    void reader()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, name);
        QFETCH(int, members);
        try {
            const DmInfo dm = DmInfo::fromJson(json);
            QCOMPARE(dm.name, name);
            QCOMPARE(dm.members.size(), members);
        } catch (const TypeError&) {
            QVERIFY(name.isEmpty());
        }
    }

    void openingPutsANewConversationFirstAndAKnownOneNowhereNew()
    {
        ServersFixture f;
        const auto third = f.backend.createUser("cy@example.com", "cy", "correct horse", "Cy");
        f.signIn();
        auto& dms = f.c.read(dmsProvider.ref());
        const DmInfo withBo = syncWait(dms.openDm(f.other.id));
        QCOMPARE(withBo.name, QStringLiteral("Bo"));
        QTRY_COMPARE(dms.valueOrNull()->size(), 1);
        const DmInfo withCy = syncWait(dms.openDm(third.id));
        QCOMPARE(dms.valueOrNull()->first().id, withCy.id);
        QCOMPARE(syncWait(dms.openDm(f.other.id)).id, withBo.id);
        QCOMPARE(dms.valueOrNull()->size(), 2);
        QCOMPARE(dms.valueOrNull()->first().id, withCy.id);
    }

    void theNextAccountSeesOnlyItsOwnConversations()
    {
        ServersFixture f;
        f.signIn();
        auto& dms = f.c.read(dmsProvider.ref());
        syncWait(dms.openDm(f.other.id));
        const auto third = f.backend.createUser("cy@example.com", "cy", "correct horse", "Cy");
        f.switchTo(third);
        QTRY_VERIFY(f.c.read(dmsProvider.ref()).state().isData());
        QVERIFY(f.c.read(dmsProvider.ref()).valueOrNull()->isEmpty());
    }
};

QTEST_GUILESS_MAIN(DirectMessagesTest)
#include "tst_direct_messages.moc"
