/*
 * Builds one gallery window for the whole run, waits until the demo session is signed in and its
 * data has arrived, then saves each listed section as one picture per theme. The setup and the
 * grabs share that window and the single demo session. The grabs depend on the setup's waits, and
 * Qt Test skips them if the setup fails.
 */
#include <QRegularExpression>
#include <QTest>

#include "features/auth/signed_in_user.h"
#include "features/direct_messages/dms_notifier.h"
#include "features/shell/presentation/dm_list_panel.h"
#include "features/shell/presentation/dm_parts.h"
#include "features/friends/friends_notifier.h"
#include "features/friends/presentation/friends_screen.h"
#include "features/friends/presentation/user_search_dialog.h"
#include "gallery.h"
#include "gallery_grab.h"
#include "servers_demo.h"
#include "core/a11y_check.h"

using namespace ostrim;
using namespace ostrim::gallery;

// The friends page in each segment, the user search with hits and the direct-message pane
// over the demo session, grabbed to PNG files in both themes once their data has arrived.
class FriendsGalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        _gallery = std::make_unique<Gallery>(friendsSections());
        _gallery->resize(2100, 2900);
        _gallery->show();
        QVERIFY(QTest::qWaitForWindowExposed(_gallery.get()));
        state::Container& c = *ServersDemo::instance().container;
        QTRY_VERIFY_WITH_TIMEOUT(signedInUserId(c) && ServersDemo::instance().ready(), 15000);
        // The states are read afresh on each poll, so a provider that stays in error uses up the
        // timeout and fails here.
        QTRY_VERIFY_WITH_TIMEOUT(c.read(friendsProvider.ref()).state().isData() &&
                                     c.read(pendingRequestsProvider.ref()).state().isData() &&
                                     c.read(blockedUsersProvider.ref()).state().isData() &&
                                     c.read(dmsProvider.ref()).state().isData(),
                                 15000);
        for (bool light : {false, true}) {
            // The section's own widget is the dialog, hence a cast; the message panel below sits
            // deeper and has to be searched for.
            auto* search = qobject_cast<UserSearchDialog*>(_gallery->section(light, "User search"));
            QTRY_VERIFY_WITH_TIMEOUT(!search->results().isEmpty(), 10000);
            auto* dms = _gallery->section(light, "Direct messages with unread counts")->findChild<DmListPanel*>();
            // The size is tested first so that first() is not called on an empty list.
            QTRY_VERIFY_WITH_TIMEOUT(dms->builtTiles().size() == 2 && dms->builtTiles().first()->unreadCount() > 0, 10000);
        }
        QVERIFY(test::picturesIn());
    }
    void cleanupTestCase() { _gallery.reset(); }

    void grabSections()
    {
        for (const QString& title : {"Friends: All", "Friends: Online", "Friends: Pending", "Friends: Blocked",
                                     "User search", "Direct messages with unread counts"}) {
            for (bool light : {false, true}) {
                OSTRIM_VERIFY_NAMED(_gallery->section(light, title));
                QString name = title.toLower();
                // Lowercasing comes first because capitals would be replaced too. Each run of
                // other characters becomes one hyphen: "Friends: All" gives "friends-all", saved
                // as friends-friends-all-dark.png.
                name.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
                const QString file = QStringLiteral("friends-%1-%2.png").arg(name, light ? "light" : "dark");
                OSTRIM_VERIFY_GRAB(test::grabSection(*_gallery, light, title, file, 50));
            }
        }
    }

private:
    std::unique_ptr<Gallery> _gallery;
};

QTEST_MAIN(FriendsGalleryTest)
#include "tst_friends_gallery.moc"
