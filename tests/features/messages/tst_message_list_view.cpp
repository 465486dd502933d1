#include <QTest>

#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "features/messages/presentation/message_list_view.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;

namespace {

Message message(const QString& id, const QString& author, const QString& content, int minutesAgo)
{
    Message m;
    m.id = id;
    m.channelId = QStringLiteral("c1");
    m.authorId = author;
    m.authorDisplayName = author;
    m.content = content;
    m.createdAt = DateTime::fromQDateTime(QDateTime::currentDateTime().addSecs(-60LL * minutesAgo));
    return m;
}

// n messages, newest first, alternating authors so no row is grouped.
QList<Message> history(int n, int firstId = 0)
{
    QList<Message> list;
    for (int i = 0; i < n; ++i) {
        const int id = firstId + i;
        list << message(QString::number(id), id % 2 ? QStringLiteral("a") : QStringLiteral("b"),
                        QStringLiteral("Message number %1").arg(id), 10 * id);
    }
    return list;
}

} // namespace

class MessageListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paintsTheRowsNearTheBottom()
    {
        state::Container c;
        test::ThemedWindow window(HalvoColors::dark(), QSize(600, 400));
        auto* list = window.add(new MessageListView(c, QStringLiteral("c1")));
        list->setFixedSize(600, 400);
        list->setMessages(history(100));
        QVERIFY(window.show());
        QVERIFY(list->isAtBottom());
        QVERIFY(list->rowLayout(0));
        QVERIFY(!list->rowLayout(99));
        QCOMPARE(list->rowRect(0).bottom(), list->viewport()->height() - 1 - MessageListView::kBottomPadding);
    }
};

QTEST_MAIN(MessageListViewTest)
#include "tst_message_list_view.moc"
