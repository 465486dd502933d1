#include <QTest>

#include "features/channels/presentation/lazy_list.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/direct_messages/presentation/dm_list_panel.h"
#include "features/direct_messages/presentation/dm_parts.h"
#include "features/servers/view_fixture.h"

using namespace ostrim;
using ostrim::testing::syncWait;
using ostrim::testing::ViewFixture;

class DmListPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyThenAConversationThatNavigates()
    {
        ViewFixture f;
        f.signIn();
        auto* panel = f.show(new DmListPanel(f.c), QSize(240, 400));
        QTRY_VERIFY(f.c.read(dmsProvider.ref()).state().isData());
        QVERIFY(panel->shownArea() != panel->list());
        const DmInfo dm = syncWait(f.c.read(dmsProvider.ref()).openDm(f.other.id));
        QTRY_COMPARE(panel->builtTiles().size(), 1);
        QCOMPARE(panel->builtTiles().first()->dm().name, QStringLiteral("Bo"));
        QTest::mouseClick(panel->builtTiles().first(), Qt::LeftButton);
        QCOMPARE(f.location(), "/dm/" + dm.id);
        QVERIFY(panel->builtTiles().first()->isActive());
        QTest::mouseClick(panel->friendsRow(), Qt::LeftButton);
        QCOMPARE(f.location(), QStringLiteral("/friends"));
        QVERIFY(panel->friendsRow()->isActive());
        QVERIFY(!panel->builtTiles().first()->isActive());
    }
};

QTEST_MAIN(DmListPanelTest)
#include "tst_dm_list_panel.moc"
