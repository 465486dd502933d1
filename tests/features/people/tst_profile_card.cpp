#include <QLabel>
#include <QTest>
#include <QWidget>

#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/theme/halvo_colors.h"
#include "features/people/presentation/profile_card_content.h"
#include "features/people/presentation/profile_tags.h"

using namespace ostrim;

class ProfileCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The role and membership pills share a line while they fit and wrap when they do not;
    // a role wider than the card runs over its edge, and what follows the pills moves down.
    void pillsWrapWithinTheCard_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("short role") << QStringLiteral("Mods") << true;
        QTest::newRow("role as wide as the row") << QStringLiteral("Release captain, reviewer and keeper of tags") << false;
        QTest::newRow("role wider than the card")
            << QStringLiteral("A role whose name is long enough to run over the edge of the card") << false;
    }
    void pillsWrapWithinTheCard()
    {
        QFETCH(QString, role);
        QFETCH(bool, oneLine);
        ProfileCardFields fields;
        fields.userId = QStringLiteral("u");
        fields.displayName = QStringLiteral("Ann");
        fields.roleName = role;
        fields.createdAt = DateTime::parse(u"2024-03-05T10:00:00Z");
        fields.bio = QStringLiteral("About me");
        // Sized to its own hint, as when it is shown on its own.
        QWidget host;
        AppTheme::attach(&host, HalvoColors::dark());
        host.resize(480, 640);
        auto* card = new detail::UserProfileCardContent(fields, {}, &host);
        card->adjustSize();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QList<detail::Chip*> pills = card->findChildren<detail::Chip*>(QStringLiteral("profilePill"));
        QCOMPARE(pills.size(), 2);
        const auto top = [card](const QWidget* x) { return x->mapTo(card, QPoint(0, 0)).y(); };
        std::sort(pills.begin(), pills.end(), [&](const QWidget* a, const QWidget* b) { return top(a) < top(b); });
        QCOMPARE(card->width(), detail::UserProfileCardContent::kWidth);
        if (oneLine) {
            QCOMPARE(top(pills.at(1)), top(pills.at(0)));
        } else {
            QVERIFY(top(pills.at(1)) >= top(pills.at(0)) + pills.at(0)->height());
        }
        // The row is as high as its lines, so no pill is cut off, and what follows starts below it.
        const QWidget* row = pills.at(0)->parentWidget();
        for (const QWidget* pill : pills) {
            QVERIFY(pill->geometry().bottom() < row->height());
        }
        QLabel* about = nullptr;
        for (QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("ABOUT")) {
                about = label;
            }
        }
        QVERIFY(about);
        QVERIFY(top(about) >= top(row) + row->height());
    }
};

QTEST_MAIN(ProfileCardTest)
#include "tst_profile_card.moc"
