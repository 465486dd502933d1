/*
 * Plays a user at the dialog that creates a server or joins one by invite code, and checks both
 * the view and the requests that reach the local backend. DialogFixture signs in, loads the server
 * list and opens the dialog as a route over a shown window; the tests then click and type in
 * either the choice view or the join view. Answers arrive through the event loop, so expected
 * results are awaited with the QTRY macros, while things that must not happen are checked after a
 * settle(). Backend data and injected failures have to be in place before the step that meets
 * them.
 */
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "core/router/dialog_host.h"
#include "features/servers/presentation/add_server_dialog.h"
#include "features/servers/presentation/add_server_parts.h"
#include "shared/widgets/view_parts.h"
#include "features/servers/view_fixture.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/overlay_test_support.h"
#include "shared/widgets/widget_test_support.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_members.h"

using namespace ostrim;
using ostrim::testing::ServersFixture;
using ostrim::testing::ViewFixture;

namespace {

// Dialog and route are held as QPointers because both can be deleted while the fixture lives; the
// pointers then read as null, so isOpen(), choice() and join() may be asked after a close. tap()
// and placeholder() use choice() without a check and need the choice view to be up.
struct DialogFixture : ViewFixture {
    QPointer<detail::AddServerDialog> dialog;
    // A closed route deletes itself soon after.
    QPointer<DialogRoute> route;

    // The order matters. The account is linked before the dialog exists, so the first status
    // request already finds the repositories. The list is loaded before the dialog opens, and the
    // window is shown first because isVisible() is false for a widget whose ancestors are hidden.
    void open(bool githubLinked = false)
    {
        if (githubLinked) {
            backend.module<dev::GitHubReposModule>().linkWithRepositories(account.id, {QStringLiteral("octo/app"), QStringLiteral("octo/web")});
        }
        signIn();
        loadedServers();
        window.show();
        dialog = new detail::AddServerDialog(c);
        route = openDialog(window.window.get(), dialog, DialogOptions{});
    }
    // A route that is closed but not yet deleted counts as closed, as does one already gone.
    bool isOpen() const { return route && route->isOpen(); }
    detail::AddServerChoiceContent* choice() { return dialog ? dialog->choiceView() : nullptr; }
    detail::JoinServerContent* join() { return dialog ? dialog->joinView() : nullptr; }
    void tap(const QString& key) { choice()->tapTemplate(key); }
    QString placeholder() { return choice()->nameField()->field()->placeholderText(); }
    QStringList toasts() { return test::toastTexts(window.window.get()); }
};

} // namespace

class AddServerDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aTemplateDescriptionCutShortShowsWholeAsItsTooltip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("cut");
        QTest::newRow("past two lines") << "dev" << "GitHub integration, CI/CD, code review channels" << true;
        QTest::newRow("within two lines") << "community" << "Moderation tools, events, engagement" << false;
    }
    // A template's description past its two lines ends in an ellipsis, and pointing at the
    // card shows it whole; one shown whole brings up no tooltip.
    void aTemplateDescriptionCutShortShowsWholeAsItsTooltip()
    {
        QFETCH(QString, key);
        QFETCH(QString, description);
        QFETCH(bool, cut);
        DialogFixture f;
        f.open();
        QTRY_VERIFY(f.choice() && f.choice()->isVisible());
        // Stays null when no card has the key, which the check after the loop reports before the
        // pointer is used.
        detail::TemplateCard* chip = nullptr;
        for (detail::TemplateCard* c : f.choice()->chips()) {
            if (c->key() == key) {
                chip = c;
            }
        }
        QVERIFY(chip);
        QTRY_VERIFY(chip->isVisible());
        // An empty string stands for no tooltip at all, which is what a description shown whole
        // must give.
        QCOMPARE(test::shownToolTip(chip, chip->rect().center()), cut ? description : QString());
    }

    // Each row is a series of taps replayed in order, and the other columns describe the view only
    // after the last one. Hint and repository section exclude each other: the hint belongs to a
    // developer template without a linked account, the section to one with it.
    void templateAndRepositoryRules_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QStringList>("taps"); // template keys; "repo" chooses octo/app
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("repoSection");
        QTest::addColumn<QString>("repo");
        QTest::newRow("nothing chosen") << false << QStringList{} << "My Awesome Server" << false << false << QString();
        QTest::newRow("gaming") << false << QStringList{"gaming"} << "My Gaming Server" << false << false << QString();
        QTest::newRow("developer without GitHub")
            << false << QStringList{"dev"} << "My Developer Server" << true << false << QString();
        QTest::newRow("developer with GitHub")
            << true << QStringList{"dev", "repo"} << "My Developer Server" << false << true << "octo/app";
        // The second tap on dev deselects it, so the placeholder returns to the general one, the
        // section hides and octo/app is dropped.
        QTest::newRow("the same chip again deselects and forgets the repository")
            << true << QStringList{"dev", "repo", "dev"} << "My Awesome Server" << false << false << QString();
        // Tapping gaming already drops octo/app. Returning to dev shows the section again, with
        // the select reading None.
        QTest::newRow("another template and back leaves no repository")
            << true << QStringList{"dev", "repo", "gaming", "dev"} << "My Developer Server" << false << true << QString();
    }
    // Besides the view, the number of status requests is checked: 0 when dev is never tapped, 1
    // for a linked account even after two dev taps, and one for each dev tap while there is no
    // link.
    void templateAndRepositoryRules()
    {
        QFETCH(bool, linked);
        QFETCH(QStringList, taps);
        QFETCH(QString, placeholder);
        QFETCH(bool, hint);
        QFETCH(bool, repoSection);
        QFETCH(QString, repo);
        DialogFixture f;
        f.open(linked);
        for (const QString& tap : taps) {
            if (tap == QLatin1String("repo")) {
                // Both linked repositories must have arrived before one can be chosen; the select
                // is checked only after that.
                QTRY_COMPARE(f.choice()->repos().size(), 2);
                QVERIFY(!f.choice()->isLoadingRepos() && f.choice()->repoSelect());
                f.choice()->chooseRepo(QStringLiteral("octo/app"));
            } else {
                f.tap(tap);
                // With a linked account, each dev tap waits until the link is known and loading
                // has ended, so the next tap does not race the answer.
                if (linked && tap == QLatin1String("dev")) {
                    QTRY_VERIFY(f.choice()->githubConnected() && !f.choice()->isLoadingRepos());
                }
            }
        }
        // Without a linked account nothing above waits for the status answer, so time is given for
        // a late one to change the view before it is read.
        ServersFixture::settle();
        QCOMPARE(f.placeholder(), placeholder);
        QCOMPARE(f.choice()->connectHint()->isVisible(), hint);
        QCOMPARE(f.choice()->repoSection()->isVisible(), repoSection);
        QCOMPARE(f.choice()->selectedRepo().value_or(QString()), repo);
        // The select is asked for its text only in rows where the section is shown.
        if (repoSection) {
            QCOMPARE(f.choice()->repoSelect()->shownText(), repo.isEmpty() ? QStringLiteral("None") : repo);
        }
        // Linked once, the view never asks again.
        QTRY_COMPARE(f.backend.count("GET", "/github/status"), taps.count("dev") ? (linked ? 1 : int(taps.count("dev"))) : 0);
    }

    void blankNameSendsNothing()
    {
        DialogFixture f;
        f.open();
        // Three blanks count as no name, because the name is trimmed before it is used.
        f.choice()->nameField()->field()->setText(QStringLiteral("   "));
        QTest::mouseClick(f.choice()->createButton(), Qt::LeftButton);
        // A request that must not be sent has no condition to wait for, so a fixed pause gives it
        // time to show up.
        ServersFixture::settle();
        QCOMPARE(f.backend.count("POST", "/servers"), 0);
        QVERIFY(f.choice()->createButton()->isActive());
        QVERIFY(f.isOpen());
    }

    void creatingOnceClosesAndAddsTheServerLast()
    {
        DialogFixture f;
        // Added before open(), so that the list loaded at sign-in already holds it and the new
        // server has something to come after.
        f.servers().addServer(f.account.id, QStringLiteral("First"));
        f.open();
        QTRY_COMPARE(f.loadedServers().size(), 1);
        f.tap("gaming");
        f.choice()->nameField()->field()->setText(QStringLiteral("  Second  "));
        QTest::keyClick(f.choice()->nameField()->field(), Qt::Key_Return);
        // Checked without waiting: the flag has to be set within the key press itself, or the
        // click and the second Enter below could each start another creation.
        QVERIFY(f.choice()->isCreating());
        // Neither the busy button nor the field's Enter sends a second request.
        QTest::mouseClick(f.choice()->createButton(), Qt::LeftButton);
        QTest::keyClick(f.choice()->nameField()->field(), Qt::Key_Return);
        QTRY_VERIFY(!f.isOpen());
        // Three triggers, Enter, click and Enter, must add up to a single request.
        QCOMPARE(f.backend.count("POST", "/servers"), 1);
        // The blanks around the typed name are gone in the body. Reading the last request also
        // means that no other request may have been recorded after the creation by now.
        QCOMPARE(f.backend.requests().last().body.toObject(), (QJsonObject{{"name", "Second"}, {"template", "gaming"}}));
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), (QStringList{"First", "Second"}));
    }

    void aFailedCreationSaysSoAndKeepsTheDialog()
    {
        DialogFixture f;
        f.open();
        // Injected after open(), so it is in place just before the click whose request it should
        // meet.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/servers"), 1, 503});
        f.choice()->nameField()->field()->setText(QStringLiteral("Alpha"));
        QTest::mouseClick(f.choice()->createButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.choice()->isCreating());
        QVERIFY(f.isOpen());
        // The typed name survives the failure, so the user can try again without entering it anew.
        QCOMPARE(f.choice()->nameField()->text(), QStringLiteral("Alpha"));
        QCOMPARE(f.toasts(), QStringList{"Injected failure"});
    }

    void creationGoesOnAfterTheDialogCloses()
    {
        DialogFixture f;
        f.open();
        // A status of 0 leaves the real answer in place, as the server does get created below. The
        // 200 ms delay keeps the request under way while the route closes.
        dev::Injection slow{QStringLiteral("POST"), QStringLiteral("/servers"), 1, 0};
        slow.delayMs = 200;
        f.backend.inject(slow);
        f.choice()->nameField()->field()->setText(QStringLiteral("Alpha"));
        QTest::mouseClick(f.choice()->createButton(), Qt::LeftButton);
        f.route->close();
        // Waits until the dialog is really deleted, so the answer has to reach the server list
        // without it.
        QTRY_VERIFY(!f.dialog);
        QTRY_COMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"Alpha"});
        QVERIFY(f.toasts().isEmpty());
    }

    // The message is chosen by status alone. A status of -1 is this table's mark for a dropped
    // connection, which the test turns into dropConnection.
    void joinErrorFollowsTheStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"x"})") << "Invalid invite code";
        QTest::newRow("conflict") << 409 << QByteArray(R"({"error":"x"})") << "You are already a member";
        QTest::newRow("digits in the text are not the status")
            << 500 << QByteArray(R"({"error":"404 409"})") << "Failed to join server";
        QTest::newRow("no answer") << -1 << QByteArray() << "Failed to join server";
    }
    void joinErrorFollowsTheStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        DialogFixture f;
        f.open();
        dev::Injection refusal{QStringLiteral("POST"), QStringLiteral("/servers/join"), 1, status, body};
        refusal.dropConnection = status < 0;
        refusal.count = 2; // the network layer sends a dropped request once more
        f.backend.inject(refusal);
        // Forgets the requests made while opening, so that first() below is the join. A dropped
        // join is sent twice, and the first of the two is enough.
        f.backend.clearRequests();
        QTest::mouseClick(f.choice()->joinCard(), Qt::LeftButton);
        QVERIFY(f.join());
        f.join()->codeField()->field()->setText(QStringLiteral(" abc "));
        QTest::mouseClick(f.join()->joinButton(), Qt::LeftButton);
        QVERIFY(f.join()->isJoining());
        QTRY_VERIFY(!f.join()->isJoining());
        QCOMPARE(f.join()->error(), error);
        // Trimming applies only to what is sent: the body holds abc, while the field keeps the
        // blanks as typed.
        QCOMPARE(f.join()->codeField()->text(), QStringLiteral(" abc "));
        QCOMPARE(f.backend.requests().first().body.toObject(), (QJsonObject{{"invite_code", "abc"}}));
    }

    void aBannedUserIsToldWhyTheJoinIsRefused()
    {
        DialogFixture f;
        const QString theirs = f.servers().addServer(f.other.id, QStringLiteral("Theirs"), QStringLiteral("door"));
        // The account is made a member first and banned after, so the refusal meets somebody who
        // once belonged to the server.
        f.servers().addMember(theirs, f.account.id);
        f.backend.module<dev::MembersModule>().ban(theirs, f.account.id);
        f.open();
        QTest::mouseClick(f.choice()->joinCard(), Qt::LeftButton);
        f.join()->codeField()->field()->setText(QStringLiteral("door"));
        QTest::keyClick(f.join()->codeField()->field(), Qt::Key_Return);
        // The wait also ends when the join view disappears. A join that wrongly succeeds is then
        // reported by the next check instead of reaching through a null pointer.
        QTRY_VERIFY(!f.join() || !f.join()->isJoining());
        QVERIFY2(f.join(), "the join went through");
        QCOMPARE(f.join()->error(), QStringLiteral("You are banned from this server."));
        QVERIFY(ServersFixture::namesOf(f.loadedServers()).isEmpty());
        // A picture of the refusal is saved only when the variable names a directory; otherwise
        // this step does nothing.
        if (const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR"); !dir.isEmpty()) {
            f.window.window->grab().save(QDir(dir).filePath(QStringLiteral("join-banned.png")));
        }
    }

    void joiningClosesAndBackStartsTheChoiceAfresh()
    {
        DialogFixture f;
        f.servers().addServer(f.other.id, QStringLiteral("Theirs"), QStringLiteral("door"));
        f.open();
        // Template and name are set only to be lost: after the way to the join view and back, both
        // must be empty again.
        f.tap("community");
        f.choice()->nameField()->field()->setText(QStringLiteral("Typed"));
        QTest::mouseClick(f.choice()->joinCard(), Qt::LeftButton);
        QTest::mouseClick(f.join()->backButton(), Qt::LeftButton);
        QVERIFY(f.choice());
        QCOMPARE(f.choice()->templateKey(), std::nullopt);
        QCOMPARE(f.choice()->nameField()->text(), QString());
        QTest::mouseClick(f.choice()->joinCard(), Qt::LeftButton);
        f.join()->codeField()->field()->setText(QStringLiteral("door"));
        QTest::keyClick(f.join()->codeField()->field(), Qt::Key_Return);
        QTRY_VERIFY(!f.isOpen());
        QCOMPARE(ServersFixture::namesOf(f.loadedServers()), QStringList{"Theirs"});
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(AddServerDialogTest)
#include "tst_add_server_dialog.moc"
