/*
 * Exercises the account side of the settings: changing password, e-mail and profile, unblocking
 * people, logging out of a call, and drawing the screens in both themes. Each test builds a
 * fixture of its own, changes the backend's store or injects an answer, then drives the real
 * widgets and compares what the user sees with the requests the backend recorded. Requests run as
 * coroutines, so a test either waits for one with syncWait or polls with the QTRY macros. Order
 * matters: data goes into the store before the step that loads it, and an injection before the
 * request it is meant for.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryFile>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "core/router/dialog_host.h"
#include "core/theme/app_theme.h"
#include "core/network/upload_service.h"
#include "core/settings/prefs_controller.h"
#include "features/settings/presentation/settings_shell.h"
#include "features/friends/friends_fixture.h"
#include "core/platform/image_loader.h"
#include "core/platform/picture_server.h"
#include "features/settings/account_notifier.h"
#include "features/settings/presentation/credential_dialogs.h"
#include "features/settings/presentation/profile_editor.h"
#include "features/settings/presentation/settings_panels.h"
#include "shared/widgets/settings_views.h"
#include "features/settings/settings_catalogue.h"
#include "features/settings/settings_test_support.h"
#include "features/voice/voice_call_fixture.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_store.h"
#include "core/a11y_check.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;
using ostrim::testing::FriendsFixture;
using ostrim::testing::syncWait;
using ostrim::testing::toastsIn;

namespace {

// Ada signed in, with a window that has a dialog host, and a preference file of her own.
struct Account : FriendsFixture {
    // Declared before the window so that it outlives it. Members go in reverse order, so the
    // window takes its children down while the store is still installed, and the FriendsFixture
    // base goes last.
    ostrim::testing::TempPrefs prefsFile;
    QWidget window;
    // The dialog host is installed here, before a test can open a dialog over the window. A
    // QVERIFY would only return from the constructor and let the test run on without an exposed
    // window, so a failure ends the process instead.
    Account()
    {
        window.resize(900, 700);
        DialogHost::install(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qFatal("window not exposed");
        }
    }
    // Opens the dialog and then finds its content by type among its descendants. Body has to be
    // the widget class the dialog was made with; for another class findChild gives null.
    template <class Body>
    Body* open(AppDialog* dialog)
    {
        openDialog(&window, dialog);
        return dialog->findChild<Body*>();
    }
    // Finds a button by object name, "saveAction" in these tests. The lookup is made anew at each
    // call, so the dialog must still exist.
    AppDialogAction* action(QWidget* dialog, const QString& name) { return dialog->findChild<AppDialogAction*>(name); }
    // Empty in two cases: the session has no value at all, or it has one without a user. Tests
    // that dereference the result must have signed in first.
    std::optional<User> currentUser() { return auth().valueOrNull() ? auth().valueOrNull()->currentUser : std::nullopt; }
};

} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data fills the table for
// the slot named like it, which then runs once per row and builds its fixture anew each time, so
// no row sees the state of another.
class SettingsAccountTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Goes through the dialog twice, first with a wrong current password and then with the right
    // one, and afterwards uses the session and a new login to show that the stored tokens and the
    // new password both work.
    void passwordChange()
    {
        Account a;
        a.signIn();
        const std::optional<QString> before = syncWait(a.storage->getAccessToken());
        AppDialog* dialog = makeChangePasswordDialog(a.c);
        auto* body = a.open<ChangePasswordDialog>(dialog);
        // Closing may delete the dialog, so it is watched through a QPointer. The later waits
        // accept either outcome, a null guard or a dialog that is merely hidden.
        QPointer<AppDialog> guard(dialog);

        body->currentField()->setText(QStringLiteral("wrong"));
        // The blank at the end is deliberate. Were the password trimmed anywhere on its way, the
        // body comparison or the login with the same text further down would fail.
        body->newField()->setText(QStringLiteral("new secret "));
        body->confirmField()->setText(QStringLiteral("new secret "));
        QTest::mouseClick(a.action(dialog, QStringLiteral("saveAction")), Qt::LeftButton);
        QTRY_VERIFY(!body->isBusy());
        // A wrong current password is the server's text, not an expired session.
        QCOMPARE(body->error().value_or(QString()), QStringLiteral("Your current password is not correct."));
        QVERIFY(!a.sessionExpired());
        // The typed text survives the refusal, which is why the second attempt below fills in the
        // current password alone.
        QCOMPARE(body->newField()->text(), QStringLiteral("new secret "));

        body->currentField()->setText(a.account.password);
        QTest::mouseClick(a.action(dialog, QStringLiteral("saveAction")), Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        QTRY_VERIFY(toastsIn(&a.window).contains(QStringLiteral("Password changed")));
        // The recorded body is compared with what logged() makes of the password, not with the
        // plain text.
        QCOMPARE(a.lastBody(QStringLiteral("POST"), QStringLiteral("/users/me/password")).value("password").toString(),
                 a.backend.logged(QStringLiteral("new secret ")));
        const std::optional<QString> after = syncWait(a.storage->getAccessToken());
        // A token has to be there and has to differ from the one read at the start; comparing
        // alone would also pass if the change had emptied the storage.
        QVERIFY(after && after != before);
        // The rotated pair carries the session on.
        syncWait(a.auth().refreshUser());
        QVERIFY(!a.sessionExpired());
        // Signing out drops the rotated pair, so the login that follows rests on the new password
        // alone.
        syncWait(a.auth().logout());
        syncWait(a.auth().login(a.account.email, QStringLiteral("new secret ")));
        QVERIFY(a.auth().valueOrNull()->isLoggedIn);
    }

    // An answer without both tokens, or one that arrives after signing out, stores nothing.
    void passwordTokensKeptOnlyWhenComplete_data()
    {
        QTest::addColumn<bool>("signOutMeanwhile");
        QTest::newRow("only access_token") << false;
        QTest::newRow("signed out during the request") << true;
    }
    void passwordTokensKeptOnlyWhenComplete()
    {
        QFETCH(bool, signOutMeanwhile);
        Account a;
        a.signIn();
        dev::Injection inj;
        inj.method = QStringLiteral("POST");
        inj.pathContains = QStringLiteral("/users/me/password");
        // Status 0 with a delay holds the backend's own answer back for 300 ms, long enough to end
        // the session in between. The other row replaces the answer with a successful one that
        // lacks the refresh token.
        if (signOutMeanwhile) {
            inj.status = 0;
            inj.delayMs = 300;
        } else {
            inj.status = 200;
            inj.body = R"({"access_token":"only-this"})";
        }
        a.backend.inject(inj);
        const std::optional<QString> before = syncWait(a.storage->getAccessToken());
        const QString next = QStringLiteral("another one");
        // A QCoro task starts running when it is called, so the request goes out while the test
        // carries on. The task is kept to be waited for later, and moved into syncWait because it
        // cannot be copied.
        auto change = a.c.read(accountProvider.ref()).changePassword(a.account.password, next, next);
        if (signOutMeanwhile) {
            // The request is on its way with the old pair; the session ends here on the client.
            QTRY_COMPARE(a.backend.count(QStringLiteral("POST"), QStringLiteral("/users/me/password")), 1);
            // The tokens are cleared straight from the storage while the answer is still held
            // back, so whatever the answer brings arrives after the sign-out.
            syncWait(a.storage->clearTokens());
            QTRY_COMPARE(a.backend.count(QStringLiteral("POST"), QStringLiteral("/users/me/password")), 1);
            syncWait(std::move(change));
            // An empty optional here means the late answer did not write its tokens back and so
            // revive a session that had ended.
            QCOMPARE(syncWait(a.storage->getAccessToken()), std::optional<QString>());
        } else {
            // With an incomplete pair the old one stays whole: the result is kept, and the stored
            // access token is the one read before the call, not "only-this".
            QCOMPARE(syncWait(std::move(change)), AccountNotifier::PasswordChange::kept);
            QCOMPARE(syncWait(a.storage->getAccessToken()), before);
        }
    }

    // Accepted by the backend but not kept here: the user hears that it changed.
    void passwordChangedButNotStored()
    {
        Account a;
        a.signIn();
        AppDialog* dialog = makeChangePasswordDialog(a.c);
        QPointer<AppDialog> guard(dialog);
        auto* body = a.open<ChangePasswordDialog>(dialog);
        body->currentField()->setText(a.account.password);
        body->newField()->setText(QStringLiteral("another one"));
        body->confirmField()->setText(QStringLiteral("another one"));
        // Switched on only after signing in, so the session's own tokens were stored normally and
        // the writes that fail are those made from here on.
        a.secure->failWrites = true;
        syncWait(body->save());
        QTRY_VERIFY(!guard || !guard->isVisible());
        const QStringList toasts = toastsIn(&a.window);
        // The whole list is compared, so the plain "Password changed" message may not appear
        // beside this one.
        QCOMPARE(toasts, QStringList{QStringLiteral("Your password was changed. Please sign in again with the new one.")});
    }

    // Once the write is accepted, a failing reload of the user is no failure of the change.
    void reloadFailureAfterAcceptedChange_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::newRow("profile") << true;
        QTest::newRow("email") << false;
    }
    void reloadFailureAfterAcceptedChange()
    {
        QFETCH(bool, profile);
        Account a;
        a.signIn();
        AppDialog* dialog = profile ? makeEditProfileDialog(a.c, {}) : makeChangeEmailDialog(a.c);
        QPointer<AppDialog> guard(dialog);
        openDialog(&a.window, dialog);
        // The profile's extras are in (the e-mail dialog asks for nothing).
        QTRY_VERIFY(a.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me")) == (profile ? 1 : 0)
                    && a.allAnswered() && a.answersTakenIn());
        // Injected once the profile's extras have been answered. Any earlier and the failure would
        // hit that first GET instead of the reload after the save.
        dev::Injection fail;
        fail.method = QStringLiteral("GET");
        fail.pathContains = QStringLiteral("/users/me");
        a.backend.inject(fail);
        if (profile) {
            syncWait(dialog->findChild<EditProfileScreen*>()->save());
        } else {
            auto* body = dialog->findChild<ChangeEmailDialog*>();
            body->emailField()->setText(QStringLiteral("ada.two@example.com"));
            body->passwordField()->setText(a.account.password);
            syncWait(body->save());
        }
        QTRY_VERIFY(!guard || !guard->isVisible());
        // Shows that the reload was really attempted, without which the test would prove nothing.
        // The profile dialog makes one GET for its extras and one for the reload, 2 in all; the
        // e-mail dialog makes 0 and 1.
        QCOMPARE(a.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me")), profile ? 2 : 1);
    }

    // Tries a malformed address, one that belongs to another account, and a good one in the same
    // dialog. The first two must leave it open with their error; the third closes it and becomes
    // the login address.
    void emailChange()
    {
        Account a;
        a.signIn();
        AppDialog* dialog = makeChangeEmailDialog(a.c);
        QPointer<AppDialog> guard(dialog);
        auto* body = a.open<ChangeEmailDialog>(dialog);
        QCOMPARE(body->emailField()->text(), a.account.email);

        body->passwordField()->setText(a.account.password);
        body->emailField()->setText(QStringLiteral("not an address"));
        syncWait(body->save());
        QCOMPARE(body->error().value_or(QString()), QStringLiteral("is invalid"));
        body->emailField()->setText(a.other.email);
        syncWait(body->save());
        QCOMPARE(body->error().value_or(QString()), QStringLiteral("has already been taken"));

        // The blanks around the address are to be dropped: two in front and one behind go in, and
        // the user's address is compared without them.
        body->emailField()->setText(QStringLiteral("  ada.new@example.com "));
        QTest::mouseClick(a.action(dialog, QStringLiteral("saveAction")), Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(a.currentUser()->email.value_or(QString()), QStringLiteral("ada.new@example.com"));
        QVERIFY(toastsIn(&a.window).contains(QStringLiteral("Email address updated")));
        // The password has not changed, so this login succeeds only if the backend itself took the
        // new address, not just the client's copy of the user.
        syncWait(a.auth().logout());
        syncWait(a.auth().login(QStringLiteral("ada.new@example.com"), a.account.password));
        QVERIFY(a.auth().valueOrNull()->isLoggedIn);
    }

    void copyUserIdOnlyWithAUser()
    {
        Account a;
        // The clipboard belongs to the whole application, so it gets a known text first. Still
        // finding "before" after the call shows that nothing was copied while no one was signed
        // in.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        syncWait(copyUserId(&a.window, a.c));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(toastsIn(&a.window).isEmpty());
        a.signIn();
        syncWait(copyUserId(&a.window, a.c));
        QCOMPARE(QGuiApplication::clipboard()->text(), a.account.id);
        QCOMPARE(toastsIn(&a.window), QStringList{QStringLiteral("User ID copied")});
    }

    // Follows one editor from opening to saving: late extras against typed text, a cancelled and a
    // real avatar pick, the length limits, and last the body that is sent. The steps share one
    // dialog, so each starts from what the one before left.
    void profileEditor()
    {
        Account a;
        a.backend.store().users[a.account.id].insert("bio", "Hello there");
        // A null status text has to show as an empty field. The store is changed before signing
        // in, so the user is loaded with these values.
        a.backend.store().users[a.account.id].insert("status_text", QJsonValue::Null);
        a.signIn();
        QTemporaryFile picture(QDir::tempPath() + QStringLiteral("/avatarXXXXXX.png"));
        QVERIFY(picture.open());
        // The upload has to succeed with bytes that do not decode as a picture.
        picture.write("not really a png");
        picture.flush();
        int picks = 0;
        std::optional<PickedFile> next;
        // The picker reads next through a reference at each call. While next is empty it acts as a
        // cancelled choice; once the test fills it, the same picker returns a file.
        ImagePicker picker = [&](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
            ++picks;
            co_return next;
        };
        // The extras answer late, after the user has typed an about-me text.
        dev::Injection slow;
        slow.method = QStringLiteral("GET");
        slow.pathContains = QStringLiteral("/users/me");
        slow.status = 0;
        slow.delayMs = 300;
        a.backend.inject(slow);
        // Taken before the dialog opens, because allAnswered() by itself could hold before the
        // extras have even been asked for. The wait below therefore also needs the count to go
        // past this number.
        const int asked = a.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me"));
        AppDialog* dialog = makeEditProfileDialog(a.c, picker);
        QPointer<AppDialog> guard(dialog);
        auto* screen = a.open<EditProfileScreen>(dialog);
        QCOMPARE(screen->displayNameField()->text(), QStringLiteral("Ada"));
        QVERIFY(screen->statusTextField()->text().isEmpty());
        // Typed while the answer is held back for 300 ms. When it comes with "Hello there", the
        // field must keep "Mine".
        QTest::keyClicks(screen->bioField(), QStringLiteral("Mine"));
        QTRY_VERIFY(a.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me")) > asked && a.allAnswered()
                    && a.answersTakenIn());
        QCOMPARE(screen->bioField()->toPlainText(), QStringLiteral("Mine"));

        // Cancelled picking changes nothing; a picked file uploads and is only referenced.
        syncWait(screen->changeAvatar());
        QCOMPARE(picks, 1);
        QVERIFY(!screen->isUploading());
        next = PickedFile{picture.fileName(), QStringLiteral("me.png")};
        // Not waited for, so the state during the upload can be seen. The task runs at once up to
        // its first real suspension, and this picker returns without suspending, so the upload has
        // begun when the call comes back. Dropping a QCoro task does not stop it.
        screen->changeAvatar();
        QVERIFY(screen->isUploading());
        QVERIFY(!a.action(dialog, QStringLiteral("saveAction"))->isEnabled());
        QVERIFY(!screen->canSave());
        QTRY_VERIFY(!screen->isUploading());
        QVERIFY(screen->avatarUrl() && screen->avatarUrl()->startsWith(QStringLiteral("http")));
        // The upload alone changes only the editor. The user's avatar follows with the save, as
        // the last comparison of this test shows.
        QVERIFY(a.currentUser()->avatarUrl != screen->avatarUrl());

        // One character over each limit: 129 are cut to 128 here, and 501 to 500 in the about-me
        // text.
        screen->statusTextField()->setText(QString(129, QLatin1Char('x')));
        QCOMPARE(screen->statusTextField()->text().size(), 128);
        screen->bioField()->setPlainText(QString(501, QLatin1Char('y')));
        QCOMPARE(screen->bioField()->toPlainText().size(), 500);
        screen->setStatus(UserStatus::offline);
        QTest::mouseClick(a.action(dialog, QStringLiteral("saveAction")), Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        const QJsonObject sent = a.lastBody(QStringLiteral("PATCH"), QStringLiteral("/users/me"));
        // The fallback of -1 tells a missing status from offline, which is sent as 0.
        QCOMPARE(sent.value("status").toInt(-1), 0);
        QCOMPARE(sent.value("bio").toString().size(), 500);
        // The banner was not touched, so its key must be absent from the body.
        QVERIFY(!sent.contains("banner_url"));
        QCOMPARE(a.currentUser()->avatarUrl, std::optional<QString>(sent.value("avatar_url").toString()));
    }

    // The banner comes through the bounds every picture does: one whose body never ends is
    // cut at the picture limit and its connection hung up, and the editor shows no banner.
    void aBannerThatNeverEndsIsCutShort()
    {
        Account a;
        test::PictureServer server;
        server.addHostile(QStringLiteral("/banner.png"), test::PictureServer::Hostile::endless);
        QTemporaryDir cache;
        ImageLoader loader(cache.path());
        loader.setSources(PictureSources(QUrl(server.url(QStringLiteral("/"))), {}));
        // Has to be in place before the editor opens and asks for the banner. The loader is a
        // local that dies before the account and its window, so the shared pointer is taken back
        // below.
        ImageLoader::setShared(&loader);
        a.signIn();
        a.backend.store().users[a.account.id].insert("banner_url", server.url(QStringLiteral("/banner.png")));
        a.open<EditProfileScreen>(makeEditProfileDialog(a.c, {}));
        // Given 20 seconds because the loader has to read up to its picture limit before it hangs
        // up.
        QTRY_VERIFY_WITH_TIMEOUT(server.hungUp(QStringLiteral("/banner.png")), 20000);
        ImageLoader::setShared(nullptr);
        // The server may have written more than the loader read, since the sockets buffer data on
        // the way. The bound is therefore twice the limit and not the limit itself.
        QVERIFY2(server.sent(QStringLiteral("/banner.png")) < 2 * ImageLoader::kMaxPictureBytes,
                 qPrintable(QString::number(server.sent(QStringLiteral("/banner.png")))));
    }

    // The banner and the avatar are buttons: Tab reaches them in turn, Space and Return
    // pick a picture as a click does.
    void profilePickersFromTheKeyboard()
    {
        Account a;
        a.signIn();
        int picks = 0;
        // Answers as a cancelled choice, so each key press only raises the count and no upload
        // gets in the way of the focus checks.
        ImagePicker picker = [&](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
            ++picks;
            co_return std::nullopt;
        };
        auto* screen = a.open<EditProfileScreen>(makeEditProfileDialog(a.c, picker));
        auto* banner = screen->findChild<QWidget*>(QStringLiteral("banner"));
        auto* avatar = screen->findChild<QWidget*>(QStringLiteral("avatarButton"));
        for (auto [w, name] : {std::pair{banner, "Change banner"}, {avatar, "Change avatar"}}) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            QCOMPARE(i->role(), QAccessible::PushButton);
            QCOMPARE(i->text(QAccessible::Name), QString::fromLatin1(name));
        }
        // The tab reason gives the focus as the keyboard would, which matters for the pictures
        // taken of it.
        banner->setFocus(Qt::TabFocusReason);
        test::grabInBothThemes(&a.window, QStringLiteral("focus-profile-banner"));
        QTest::keyClick(banner, Qt::Key_Space);
        QTRY_COMPARE(picks, 1);
        QTest::keyClick(banner, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), avatar);
        test::grabInBothThemes(&a.window, QStringLiteral("focus-profile-avatar"));
        QTest::keyClick(avatar, Qt::Key_Return);
        QTRY_COMPARE(picks, 2);
        QTest::keyClick(avatar, Qt::Key_Tab);
        // QCOMPARE wants the same type on both sides, hence the cast to QWidget.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->displayNameField()));

        // The banner's chip stays white on its dark fill when the theme changes under it.
        auto* chip = screen->findChild<QWidget*>(QStringLiteral("bannerChip"));
        for (bool light : {true, false}) {
            AppTheme::attach(&a.window, light ? HalvoColors::light() : HalvoColors::dark());
            QTest::qWait(20); // the restyle reaches the chip before the picture of it
            // Taken from the window and cut to the chip's place, so the picture holds the chip as
            // it appears over what lies beneath it.
            const QImage shown = a.window.grab(QRect(chip->mapTo(&a.window, QPoint(0, 0)), chip->size())).toImage();
            int white = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor px = shown.pixelColor(x, y);
                    // A pixel counts as white when all three channels are above 230, which lets in
                    // slightly softened edges: 231, 231, 231 counts and 230, 231, 231 does not.
                    // More than 20 such pixels are needed in each theme.
                    white += px.red() > 230 && px.green() > 230 && px.blue() > 230 ? 1 : 0;
                }
            }
            QVERIFY2(white > 20, light ? "light" : "dark");
        }
    }

    // The banner and the avatar through the system's file dialog, as a user picks them: the
    // chosen picture is uploaded and shown; closing the dialog without a choice does nothing.
    void profilePicturesThroughTheFileDialog_data()
    {
        // The column holds the object name of the button to click, which also decides below
        // whether the banner or the avatar address is checked.
        QTest::addColumn<QString>("part");
        QTest::newRow("banner") << QStringLiteral("banner");
        QTest::newRow("avatar") << QStringLiteral("avatarButton");
    }
    void profilePicturesThroughTheFileDialog()
    {
        QFETCH(QString, part);
        Account a;
        a.signIn();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(test::savePicture(path, QSize(64, 32)));
        // No picker is passed here, unlike in the tests above, so a click brings up the file
        // dialog.
        auto* screen = a.open<EditProfileScreen>(makeEditProfileDialog(a.c));
        auto* target = screen->findChild<QWidget*>(part);
        // Within this test the name hides the free openDialog function. Each call clicks the
        // button and returns the file dialog then shown over the window.
        auto openDialog = [&] {
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
            return test::shownFileDialog(&a.window);
        };

        QFileDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Waits until the file dialog no longer exists, not just until it is hidden, so the second
        // round cannot find the old one.
        QTRY_VERIFY(!a.window.findChild<QFileDialog*>());
        QTest::qWait(50); // a while in which nothing may be uploaded
        QCOMPARE(a.backend.count("POST", "/uploads/presign"), 0);

        dialog = openDialog();
        QVERIFY(dialog);
        test::chooseFile(dialog, path);
        QTRY_COMPARE(a.backend.count("POST", "/uploads/presign"), 1);
        QTRY_VERIFY(!screen->isUploading());
        const std::optional<QString> shown = part == QLatin1String("banner") ? screen->bannerUrl() : screen->avatarUrl();
        // The address must end in the name of the chosen file, so an address left from before
        // would not pass.
        QVERIFY(shown && shown->endsWith(QStringLiteral("/picture.png")));
        QTRY_VERIFY(!a.window.findChild<QFileDialog*>());
        test::grabInBothThemes(&a.window, QStringLiteral("profile-picked-") + part);
    }

    void profileSaveFailureStaysOpen()
    {
        Account a;
        a.signIn();
        // Limited to PATCH, so the GET for the editor's extras is answered normally and only the
        // save fails.
        dev::Injection fail;
        fail.method = QStringLiteral("PATCH");
        fail.pathContains = QStringLiteral("/users/me");
        a.backend.inject(fail);
        AppDialog* dialog = makeEditProfileDialog(a.c, {});
        auto* screen = a.open<EditProfileScreen>(dialog);
        syncWait(screen->save());
        QCOMPARE(screen->error().value_or(QString()), QStringLiteral("Failed to save changes"));
        QVERIFY(!screen->isSaving());
        QVERIFY(dialog->isVisible());
    }

    // Runs the panel without the settings page around it: the heading's count, the names in the
    // rows, the button during a slow request, and the change to a message once nobody is left.
    void blockedUsersPanel()
    {
        Account a;
        const auto noName = a.backend.createUser(QStringLiteral("nn@example.com"), QStringLiteral("nameless"), QStringLiteral("pw pw pw pw"));
        // Without a display name the row falls back to the username. The label "nameless" must
        // then be there once, next to the handle "@nameless".
        a.backend.store().users[noName.id].insert("display_name", QJsonValue::Null);
        a.social().addBlock(a.account.id, noName.id);
        a.signInAndLoad();
        auto* panel = new BlockedUsersPanel(a.c, &a.window);
        panel->show();
        QTRY_VERIFY(panel->findChild<SettingsGroup*>());
        // Two people: eve, whom the fixture has already blocked, and the one added above.
        QCOMPARE(panel->findChild<SettingsGroup*>()->headingText(), QStringLiteral("BLOCKED — 2"));
        QStringList texts;
        for (auto* l : panel->findChildren<QLabel*>()) {
            texts << l->text();
        }
        QCOMPARE(texts.count(QStringLiteral("nameless")), 1);
        QVERIFY(texts.contains(QStringLiteral("@nameless")));

        // Holds the answer back for 200 ms, so that the button can be seen disabled before its row
        // goes.
        dev::Injection slow;
        slow.method = QStringLiteral("DELETE");
        slow.status = 0;
        slow.delayMs = 200;
        a.backend.inject(slow);
        auto* button = panel->findChild<detail::KitButton*>(QStringLiteral("unblock:") + a.eve.id);
        QTest::mouseClick(button, Qt::LeftButton);
        // The button is looked up by name at every poll, since the panel may rebuild its rows and
        // leave an earlier pointer dangling.
        QTRY_VERIFY(panel->findChild<detail::KitButton*>(QStringLiteral("unblock:") + a.eve.id)
                    && !panel->findChild<detail::KitButton*>(QStringLiteral("unblock:") + a.eve.id)->isEnabled());
        QTRY_COMPARE(panel->findChild<SettingsGroup*>()->headingText(), QStringLiteral("BLOCKED — 1"));
        // Unblocks past the panel, so the panel has to follow the shared list and not just its own
        // clicks.
        syncWait(a.blocked().unblock(noName.id));
        QTRY_VERIFY(panel->findChild<QWidget*>(QStringLiteral("panelMessage")));
        QVERIFY(!panel->findChild<SettingsGroup*>());
    }

    // Unblocking from the page: the focus stays with the row while it waits, goes on to the
    // next blocked person once the row is gone, and to the nearest control of the page once
    // the list is empty; never to the "esc" chip, so the next Space does not close the page.
    void unblockKeepsTheFocusInThePage()
    {
        Account a;
        const auto noName = a.backend.createUser(QStringLiteral("nn@example.com"), QStringLiteral("nameless"), QStringLiteral("pw pw pw pw"));
        a.social().addBlock(a.account.id, noName.id);
        a.signInAndLoad();
        auto* shell = new SettingsShell(a.c, &a.window);
        shell->setGeometry(0, 0, 900, 700);
        int closes = 0;
        shell->setOnClose([&closes] { ++closes; });
        shell->show();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // checks below need this window to be active first.
        a.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&a.window));
        shell->selectSection(SettingsSection::privacy);
        auto unblock = [shell](const QString& id) { return shell->findChild<detail::KitButton*>(QStringLiteral("unblock:") + id); };
        QTRY_VERIFY(unblock(a.eve.id) && unblock(noName.id) && unblock(noName.id)->isVisible());

        QTest::mouseClick(unblock(a.eve.id), Qt::LeftButton);
        QTRY_VERIFY(!unblock(a.eve.id));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(unblock(noName.id)));
        // The focus came here after a mouse click, so it moves without drawing the keyboard ring.
        QVERIFY(!test::showsFocusRing(unblock(noName.id)));

        // The key names no target and goes to whatever has the focus. That it unblocks the second
        // person proves the focus really was on that button.
        test::press(Qt::Key_Space);
        QTRY_VERIFY(shell->findChild<QWidget*>(QStringLiteral("panelMessage")));
        QWidget* content = shell->findChild<QWidget*>(QStringLiteral("settingsContentArea"));
        QTRY_VERIFY(QApplication::focusWidget() && content->isAncestorOf(QApplication::focusWidget()));
        // The decisive press: had the focus landed on the "esc" chip, this Space would close the
        // page and raise the count.
        test::press(Qt::Key_Space);
        QCOMPARE(closes, 0);
    }

    // Every section and dialog builds and draws in both themes; with OSTRIM_SCREENSHOT_DIR
    // set, each is also saved there to be looked at.
    // "Log out" in a call: the call is left, and the backend hears of it, before the
    // sign-out itself.
    void logOutLeavesTheCallFirst()
    {
        // This test needs a running call and so uses the voice fixture instead of Account; the
        // preference file and the window with its dialog host are set up by hand.
        ostrim::testing::TempPrefs prefsFile;
        ostrim::testing::VoiceCallFixture f;
        f.joined();
        QWidget window;
        window.resize(1100, 760);
        auto* shell = new SettingsShell(f.c, &window);
        shell->setGeometry(0, 0, 1100, 760);
        DialogHost::install(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Forgets the requests made while joining, so that the list compared below holds only what
        // logging out causes.
        f.backend.clearRequests();
        QAbstractButton* logOut = nullptr;
        for (auto* b : shell->findChildren<QAbstractButton*>(QStringLiteral("logOut"))) {
            // The page may hold more than one button of this name, so the one on screen is taken;
            // a hidden one could not be clicked.
            logOut = b->isVisible() ? b : logOut;
        }
        QVERIFY(logOut);
        QTest::mouseClick(logOut, Qt::LeftButton);
        AppDialogAction* confirm = nullptr;
        // Polls until the confirmation is up and keeps the button found. Label and visibility are
        // both checked, so a hidden action is passed over.
        QTRY_VERIFY((confirm = [&]() -> AppDialogAction* {
            for (auto* a : window.findChildren<AppDialogAction*>()) {
                if (a->label() == QStringLiteral("Log out") && a->isVisible()) {
                    return a;
                }
            }
            return nullptr;
        }()));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(f.posts("/auth/logout"), 1);
        QStringList posted;
        for (const dev::RecordedRequest& r : f.backend.requests()) {
            if (r.method == u"POST") {
                posted << r.path;
            }
        }
        // The list keeps the order of the requests and the comparison is exact: leaving comes
        // first, signing out second, and no other POST is allowed.
        QCOMPARE(posted, (QStringList{QStringLiteral("/voice/leave"), QStringLiteral("/auth/logout")}));
        QCOMPARE(f.state(), VoiceSession{});
        QTRY_VERIFY(!f.auth().valueOrNull()->isLoggedIn);
    }

    void everyScreenDrawsInBothThemes()
    {
        Account a;
        const QString hq = a.servers().addServer(a.account.id, QStringLiteral("Ostrim HQ"));
        a.servers().addServer(a.account.id, QStringLiteral("Pixel Lab"));
        // Mutes one of the two servers and turns the 24-hour clock off, so the pictures also cover
        // settings away from their usual state.
        a.c.read(prefsProvider.ref()).set(Prefs::mutedServers, QStringList{hq});
        a.c.read(prefsProvider.ref()).set(Prefs::clock24h, false);
        a.signInAndLoad();
        QTRY_VERIFY(a.serverList().state().isData());
        // A banner of the account's own, uploaded as the editor would.
        QTemporaryFile bannerFile(QDir::tempPath() + QStringLiteral("/bannerXXXXXX.png"));
        QVERIFY(bannerFile.open());
        QImage banner(600, 120, QImage::Format_RGB32);
        banner.fill(QColor(0x06, 0xb6, 0xd4));
        QVERIFY(banner.save(&bannerFile, "PNG"));
        bannerFile.close();
        const UploadResult uploaded = syncWait(
            a.c.read(uploadServiceProvider.ref()).value()->uploadFile(QStringLiteral("image/png"), bannerFile.fileName(), QStringLiteral("b.png")));
        a.backend.store().users[a.account.id].insert("banner_url", uploaded.publicUrl);
        a.backend.store().users[a.account.id].insert("bio", "Builds the desktop client.");
        const QString dir = qEnvironmentVariable("OSTRIM_SCREENSHOT_DIR");
        for (bool light : {false, true}) {
            const HalvoColors& colors = light ? HalvoColors::light() : HalvoColors::dark();
            const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
            AppTheme::applyToApplication(colors);
            AppTheme::attach(&a.window, colors);
            // Checks and pictures the current state. A QVERIFY that fails in here returns from the
            // lambda alone, but Qt Test still marks the test as failed. For "search" in the dark
            // theme the file is named settings-search-dark.png.
            auto save = [&](const QString& name) {
                QTest::qWait(60); // the section paints before the picture
                OSTRIM_VERIFY_NAMED(&a.window);
                const QImage shot = a.window.grab().toImage();
                QVERIFY(!shot.isNull());
                if (!dir.isEmpty()) {
                    shot.save(dir + QStringLiteral("/settings-") + name + QLatin1Char('-') + theme + QStringLiteral(".png"));
                }
            };
            // Built anew for each theme, after the theme is applied, and deleted at the end of the
            // round so that the next one starts with an empty window.
            auto* shell = new SettingsShell(a.c, &a.window);
            shell->setGeometry(0, 0, a.window.width(), a.window.height());
            shell->show();
            for (const SectionBuilder& b : kSectionBuilders()) {
                shell->selectSection(b.section);
                // The section's number goes in front and only the first word of its title follows,
                // in lower case, which keeps blanks out of the file name.
                save(QString::number(int(b.section)) + QLatin1Char('-') + metaFor(b.section).title.split(QLatin1Char(' ')).first().toLower());
            }
            shell->setQuery(QStringLiteral("mute"));
            save(QStringLiteral("search"));
            // Each dialog with what it loads (the profile its extras) in, then gone again.
            for (auto [name, make] : std::initializer_list<std::pair<const char*, std::function<AppDialog*()>>>{
                     {"profile", [&] { return makeEditProfileDialog(a.c, {}); }},
                     {"password", [&] { return makeChangePasswordDialog(a.c); }},
                     {"email", [&] { return makeChangeEmailDialog(a.c); }}}) {
                const int asked = a.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me"));
                DialogRoute* route = openDialog(&a.window, make());
                QVERIFY(route);
                // Only the profile dialog asks for the user. Requiring a new GET of the other two
                // would make the wait time out.
                const bool loads = QLatin1String(name) == QLatin1String("profile");
                QTRY_VERIFY((!loads || a.backend.count(QStringLiteral("GET"), QStringLiteral("/users/me")) > asked)
                            && a.allAnswered() && a.answersTakenIn());
                save(QString::fromLatin1(name));
                QPointer<QWidget> content = route->content();
                route->close();
                // The content has to be destroyed before the next dialog opens, or two of them
                // would end up in one picture.
                QTRY_VERIFY(!content);
            }
            // No layout ties the page to the window, so both are resized by hand. The query is
            // cleared too, to show the narrow page and not the search results.
            a.window.resize(700, 700);
            shell->setGeometry(0, 0, 700, 700);
            shell->setQuery(QString());
            save(QStringLiteral("collapsed"));
            // Back to the first width, since the next theme's page takes its size from the window.
            a.window.resize(900, 700);
            delete shell;
        }
    }
};

// Supplies a main that creates the QApplication the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsAccountTest)
#include "tst_settings_account.moc"
