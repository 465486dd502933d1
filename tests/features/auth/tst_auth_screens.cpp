/*
 * Drives the sign-in, registration and password-reset forms with key presses and clicks against a
 * local backend, then checks what follows: field errors, toasts, the current route and the
 * requests that arrived. A case builds Forms, waits until the router shows the wanted screen,
 * fills its fields and waits again for the answer, since replies come through the event loop.
 * Signing in rebuilds the router, and leaving a route destroys its screen, so a screen pointer is
 * good only while its route stands. The field-check and failure-text cases call their functions
 * directly and need no window.
 */
#include <QSignalSpy>
#include <QTest>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/network/api_failure.h"
#include "core/router/app_router.h"
#include "core/storage/secure_store.h"
#include "features/auth/presentation/auth_field_checks.h"
#include "features/auth/presentation/auth_form.h"
#include "features/auth/presentation/auth_screen.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/register_screen.h"
#include "features/auth/session_fixture.h"
#include "features/auth/session_router.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/widget_test_support.h"
#include "shared/widgets/overlay_test_support.h"
#include "core/a11y_check.h"
#include "core/grab_check.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;

namespace {

// Picks the function that a row of fieldChecks() calls. Sign-in and new passwords are separate
// because one has to be present and the other long enough; the two email checks differ in their
// message for an empty text.
enum class Check { email, signInPassword, username, newPassword, confirmation, resetEmail };

// The three forms behind the real router, in a themed window that follows router changes
// the way the root application does.
struct Forms : SessionFixture {
    // Declared before routerWatch and so destroyed after it: the watch, whose callback places
    // widgets in this window, goes first.
    test::ThemedWindow w;
    state::Watch routerWatch;

    explicit Forms(const HalvoColors& colors = HalvoColors::dark()) : w(colors, QSize(900, 760))
    {
        // Installed before anything here reads the router, so the first navigator already has
        // these routes. The table is run again whenever the signed-in flag changes.
        testing::installSessionRouter(c, [](state::Container& c) {
            std::vector<RouteEntry> t;
            t.emplace_back(Route{QStringLiteral("/auth/login"), [&c](const RouteMatch&) { return new LoginScreen(c); }, {}});
            t.emplace_back(Route{QStringLiteral("/auth/register"), [&c](const RouteMatch&) { return new RegisterScreen(c); }, {}});
            t.emplace_back(Route{QStringLiteral("/auth/forgot-password"),
                                 [&c](const RouteMatch&) { return new ForgotPasswordScreen(c); }, {}});
            // A bare widget is enough: the tests look at the path after signing in, not at the
            // home screen.
            t.emplace_back(Route{QStringLiteral("/home"), [](const RouteMatch&) {
                                     auto* home = new QWidget;
                                     home->setObjectName(QStringLiteral("home"));
                                     return home;
                                 },
                                 {}});
            return t;
        });
        w.layout->setContentsMargins(0, 0, 0, 0);
        // The watch brings in later navigators, the direct call places the present one. A further
        // call for a navigator already in the window does nothing.
        routerWatch = c.watch(routerProvider.ref(), [this] { place(); });
        place();
        w.window->show();
        // The focus checks need an active window. The result of the wait is ignored, so cases that
        // don't depend on focus can go on without one.
        w.window->activateWindow();
        (void)QTest::qWaitForWindowActive(w.window.get());
    }
    // A rebuilt router comes with a navigator of its own that isn't in the window yet; its parent
    // tells whether it was placed before. show() makes it visible at once, as the window may
    // already be on screen.
    void place()
    {
        Navigator* nav = appRouter(c).navigator();
        if (nav->parentWidget() != w.window.get()) {
            w.layout->addWidget(nav);
            nav->show();
        }
    }
    QString path() { return appRouter(c).location().path; }
    template <class S>
    S* screen()
    {
        // Looked up anew at each call, since the navigator can change. The result is null while a
        // screen of another type is on top, which lets QTRY_VERIFY wait for the right one.
        return qobject_cast<S*>(appRouter(c).navigator()->top());
    }
    QStringList toasts() const { return test::toastTexts(w.window.get()); }
    void type(AuthField* field, const QString& text)
    {
        // Cleared first, so the new text replaces what an earlier step typed. The text then goes
        // in as key events, the way a user's would.
        field->edit()->clear();
        QTest::keyClicks(field->edit(), text);
    }
    // Counts requests that reached the backend, refused ones included; a form stopped by its own
    // checks adds nothing.
    int posts(const QString& path) const { return backend.count(QStringLiteral("POST"), path); }
};

// The file beside the test binary that a grab of the screen goes to.
QString shot(const QString& name, bool light) { return QStringLiteral("%1_%2.png").arg(name, light ? "light" : "dark"); }

} // namespace

// Test columns and QFETCH carry their values in QVariant, which needs the enum as a metatype. The
// macro specialises a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Check)

class AuthScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The setting is shared by the whole process. Qt Test runs init() and cleanup() around each
    // row, even a failing one, so no case inherits it from another; without animations, positions
    // and grabs don't depend on the moment.
    void init() { Motion::setReducedMotion(true); }
    void cleanup() { Motion::setReducedMotion(false); }

    void fieldChecks_data()
    {
        QTest::addColumn<Check>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("other"); // the password, for the confirmation
        QTest::addColumn<QString>("error"); // empty: passes
        QTest::newRow("email empty") << Check::email << "" << "" << "Email is required";
        // Three spaces count as something typed, so they get past the "required" rule and fail as
        // an address. Emptiness is thus judged on the raw text, while the form of the address is
        // judged without outer spaces, as the row with spaces around shows.
        QTest::newRow("email of spaces") << Check::email << "   " << "" << "Enter a valid email";
        QTest::newRow("email without @") << Check::email << "ada.example.com" << "" << "Enter a valid email";
        QTest::newRow("email with spaces around") << Check::email << "  ada@example.com " << "" << "";
        QTest::newRow("sign-in password empty") << Check::signInPassword << "" << "" << "Password is required";
        // Signing in sets no minimum length; the backend decides whether the password is right.
        QTest::newRow("sign-in password of one") << Check::signInPassword << "x" << "" << "";
        QTest::newRow("username empty") << Check::username << "" << "" << "Username is required";
        QTest::newRow("username of two") << Check::username << "ab" << "" << "At least 3 characters";
        QTest::newRow("username with a space") << Check::username << "ada l" << "" << "Letters, numbers, and underscores only";
        QTest::newRow("username with a hyphen") << Check::username << "ada-l" << "" << "Letters, numbers, and underscores only";
        // A pattern that merely ends in $ can match before a final newline; this row demands that
        // the whole text fits.
        QTest::newRow("username with a newline") << Check::username << "ada\n" << "" << "Letters, numbers, and underscores only";
        QTest::newRow("username with a letter beyond ASCII") << Check::username << "adé" << "" << "Letters, numbers, and underscores only";
        // The letter is one UTF-16 unit and the emoji two, three together. Length is counted in
        // units, so the name passes the minimum of 3 and fails on its characters; counted in code
        // points it would be 2 and give the length message.
        QTest::newRow("username of two code points, three units") << Check::username << "a\U0001F600" << ""
                                                                << "Letters, numbers, and underscores only";
        QTest::newRow("username fine") << Check::username << "Ada_99" << "" << "";
        QTest::newRow("new password of 7") << Check::newPassword << "1234567" << "" << "At least 8 characters";
        QTest::newRow("new password of 8") << Check::newPassword << "12345678" << "" << "";
        // Four emoji at two UTF-16 units each make 8, just the minimum.
        QTest::newRow("new password of 4 emoji (8 units)") << Check::newPassword << "\U0001F600\U0001F600\U0001F600\U0001F600"
                                                       << "" << "";
        // An empty new password gets the length message; it has no "required" text of its own.
        QTest::newRow("new password empty") << Check::newPassword << "" << "" << "At least 8 characters";
        QTest::newRow("confirmation differs in case") << Check::confirmation << "Secret12" << "secret12" << "Passwords do not match";
        QTest::newRow("confirmation differs by a space") << Check::confirmation << "secret12 " << "secret12" << "Passwords do not match";
        QTest::newRow("confirmation same") << Check::confirmation << "secret12" << "secret12" << "";
        QTest::newRow("reset email empty") << Check::resetEmail << "" << "" << "Enter a valid email";
        QTest::newRow("reset email of spaces") << Check::resetEmail << "  " << "" << "Enter a valid email";
        // Outer spaces are ignored and the domain needs no dot.
        QTest::newRow("reset email fine") << Check::resetEmail << " a@b " << "" << "";
    }
    void fieldChecks()
    {
        QFETCH(Check, check);
        QFETCH(QString, text);
        QFETCH(QString, other);
        QFETCH(QString, error);
        std::optional<QString> got;
        // No default branch, so a compiler that warns about unhandled enumerators points here when
        // a check is added.
        switch (check) {
        case Check::email: got = AuthChecks::email(text); break;
        case Check::signInPassword: got = AuthChecks::signInPassword(text); break;
        case Check::username: got = AuthChecks::username(text); break;
        case Check::newPassword: got = AuthChecks::newPassword(text); break;
        case Check::confirmation: got = AuthChecks::confirmation(text, other); break;
        case Check::resetEmail: got = AuthChecks::resetEmail(text); break;
        }
        // No value means the check passed. It becomes a null QString, which Qt compares as equal
        // to the empty text in the row.
        QCOMPARE(got.value_or(QString()), error);
    }

    void failureTexts_data()
    {
        // A number in the row selects the exception that the test builds in its switch.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("text");
        QTest::newRow("backend's message") << 0 << "Invalid email or password.";
        QTest::newRow("refused without a message") << 1 << "Could not sign in — please try again.";
        QTest::newRow("no connection") << 2 << "Could not reach the server — check your connection.";
        QTest::newRow("credential store") << 3 << "Could not save your sign-in to the system keyring.";
        QTest::newRow("anything else") << 4 << "Could not sign in — please try again.";
    }
    void failureTexts()
    {
        QFETCH(int, which);
        QFETCH(QString, text);
        // The request holds a password, and the last two errors carry internal details in their
        // messages. Comparing the whole sentence shows that none of this reaches the user.
        ApiRequest login{"POST", QStringLiteral("/auth/login"), {}, {}, QJsonObject{{"password", "hunter22"}}};
        std::exception_ptr e;
        switch (which) {
        case 0:
            e = std::make_exception_ptr(ApiFailure(ApiFailureKind::httpStatus, login,
                                                   ApiFailureResponse{401, QJsonObject{{"error", "Invalid email or password."}}}, {}));
            break;
        // The same status with an empty body leaves nothing to quote, so the general sentence is
        // used.
        case 1: e = std::make_exception_ptr(ApiFailure(ApiFailureKind::httpStatus, login, ApiFailureResponse{401, {}}, {})); break;
        case 2: e = std::make_exception_ptr(ApiFailure(ApiFailureKind::connectionFailed, login, std::nullopt, {})); break;
        case 3: e = std::make_exception_ptr(SecureStoreError("org.freedesktop.secrets: no such service; token abc")); break;
        default: e = std::make_exception_ptr(std::runtime_error("POST /auth/login hunter22")); break;
        }
        QCOMPARE(signInFailureText(e), text);
    }

    // A wrong password is the backend's answer: its message in a toast, nothing else. Its
    // 401 is no expired token: even with an old pair still stored (a refresh is possible),
    // nothing is refreshed and the session is never declared expired.
    void wrongPasswordShowsTheBackendsMessage()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        auto* login = f.screen<LoginScreen>();
        // Saved once the sign-in screen is up, so the test still begins on the form, now with a
        // refresh token at hand.
        testing::syncWait(f.storage->saveTokens(QStringLiteral("old-access"), QStringLiteral("old-refresh")));
        // The router resets the flag as soon as it is raised: any change at all is a raise.
        QSignalSpy expiry(&f.c.read(sessionExpiredProvider.ref()), &state::Holder::changed);
        f.type(login->emailField(), f.account.email);
        f.type(login->passwordField(), QStringLiteral("not it at all"));
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(f.toasts(), QStringList{QStringLiteral("Invalid email or password.")});
        // Counted after the toast, when the answer has been handled and a wrongly attempted
        // refresh would have had its cause.
        QCOMPARE(f.posts(QStringLiteral("/auth/login")), 1);
        QCOMPARE(f.posts(QStringLiteral("/auth/refresh")), 0);
        QCOMPARE(expiry.count(), 0);
        QCOMPARE(f.path(), QStringLiteral("/auth/login"));
        // What was typed stays for correction, and the second click below sends it again.
        QCOMPARE(login->passwordField()->text(), QStringLiteral("not it at all"));
        // A button left busy would ignore the second click.
        QVERIFY(!login->submitButton()->isBusy());
        // A second failure tells again.
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        // The first toast is still there, so the same text has to appear a second time and not be
        // merged into it.
        QTRY_COMPARE(f.toasts().size(), 2);
    }

    // The failure comes as a toast the focus never reaches: a reader says it by itself, once,
    // right after the Return that signed in, though the password was typed a moment before.
    void aWrongPasswordIsSpokenOnce()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        auto* login = f.screen<LoginScreen>();
        // Started after the form has opened, so whatever is announced on opening isn't in the log.
        test::AccessibleEventLog log;
        f.type(login->emailField(), f.account.email);
        f.type(login->passwordField(), QStringLiteral("not it at all"));
        QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
        QTRY_COMPARE(f.toasts(), QStringList{QStringLiteral("Invalid email or password.")});
        QTRY_COMPARE(log.spoken(), QStringList{QStringLiteral("Invalid email or password.")});
    }

    // After a burst of wrong passwords the backend holds the account's sign-ins back (429):
    // the screen tells the backend's own words, for the right password too, and the session
    // is not taken for expired.
    void heldBackSignInTellsTheBackendsWords()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        auto* login = f.screen<LoginScreen>();
        f.type(login->emailField(), f.account.email);
        f.type(login->passwordField(), QStringLiteral("not it at all"));
        // Taken from the backend's default options, so the number of attempts follows a change of
        // the limit.
        const int allowed = dev::DevBackendOptions().signInFailuresPerAccount;
        for (int i = 1; i <= allowed; ++i) {
            QTest::mouseClick(login->submitButton(), Qt::LeftButton);
            // A click on a busy button sends nothing. Waiting for the request and then for the
            // idle button makes each pass count as one failure; otherwise the limit might not be
            // reached.
            QTRY_COMPARE(f.posts(QStringLiteral("/auth/login")), i);
            QTRY_VERIFY(!login->submitButton()->isBusy());
        }
        // With the failures used up, even the right password is refused, so the refusal can't be
        // mistaken for another wrong password.
        f.type(login->passwordField(), f.account.password);
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        const QString heldBack = QStringLiteral("Too many failed sign-in attempts. Try again in ");
        // The earlier failures left toasts of their own, hence the look at the last one. The
        // number of seconds depends on timing, so the text is compared at its start and its end.
        QTRY_VERIFY(!f.toasts().isEmpty() && f.toasts().last().startsWith(heldBack));
        QVERIFY2(f.toasts().last().endsWith(QStringLiteral(" seconds.")), qPrintable(f.toasts().last()));
        QCOMPARE(f.path(), QStringLiteral("/auth/login"));
        QCOMPARE(f.posts(QStringLiteral("/auth/refresh")), 0);
        QVERIFY(!login->submitButton()->isBusy());
    }

    void checksRunOnSubmitOnly()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        auto* login = f.screen<LoginScreen>();
        // The form opens with the cursor in the email field. Return there moves on to the
        // password, and Return in the password submits.
        QVERIFY(login->emailField()->edit()->hasFocus());
        QTest::keyClick(login->emailField()->edit(), Qt::Key_Return);
        QVERIFY(login->passwordField()->edit()->hasFocus());
        QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
        // Compared without waiting: the checks run during the key press itself, before any
        // request.
        QCOMPARE(login->emailField()->error(), std::optional<QString>("Email is required"));
        QCOMPARE(login->passwordField()->error(), std::optional<QString>("Password is required"));
        f.type(login->emailField(), QStringLiteral("x"));
        // A lone "x" is no valid email either. Had typing run the check, the text would now be
        // "Enter a valid email"; the old message shows that it did not.
        QCOMPARE(login->emailField()->error(), std::optional<QString>("Email is required")); // until the next submit
        QCOMPARE(f.posts(QStringLiteral("/auth/login")), 0);
    }

    void aFormStaysPutWhenItsErrorsShow_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("sign in") << "/auth/login";
        QTest::newRow("register") << "/auth/register";
        QTest::newRow("forgot password") << "/auth/forgot-password";
    }
    // The errors under the fields appear below them and push only what follows: the form
    // keeps its place, the field being corrected does not move under the pointer.
    void aFormStaysPutWhenItsErrorsShow()
    {
        QFETCH(QString, form);
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        appRouter(f.c).go(form);
        // Sign-in and registration both pass as AuthScreen, so the path has to match as well, or
        // the screen being left could be taken. Null means the wanted form isn't up yet, and
        // QTRY_VERIFY asks again.
        auto firstField = [&]() -> AuthField* {
            if (auto* screen = f.screen<AuthScreen>(); screen && f.path() == form) {
                return screen->emailField();
            }
            if (auto* screen = f.screen<ForgotPasswordScreen>()) {
                return screen->emailField();
            }
            return nullptr;
        };
        AuthField* first = nullptr;
        QTRY_VERIFY((first = firstField()));
        QTRY_VERIFY(first->isVisible());
        QWidget* window = f.w.window.get();
        // Lets pending layout work finish before measuring; otherwise a late first layout would
        // look like a shift caused by the errors.
        QCoreApplication::processEvents();
        // Measured in window coordinates, so a move of any widget around the field counts too.
        const QPoint before = first->edit()->mapTo(window, QPoint(0, 0));
        // The empty form sent: by Return in the last field, or the reset form's button.
        if (auto* screen = f.screen<AuthScreen>()) {
            // Relies on the fields being found in the order they stand in the form: the last one
            // is where Return submits.
            QList<AuthField*> fields = screen->findChildren<AuthField*>();
            QTest::keyClick(fields.last()->edit(), Qt::Key_Return);
        } else {
            // Return doesn't submit the reset form, so its button is pressed.
            auto* send = f.screen<ForgotPasswordScreen>()->findChild<QAbstractButton*>(QStringLiteral("submit"));
            QVERIFY(send);
            QTest::mouseClick(send, Qt::LeftButton);
        }
        QTRY_VERIFY(first->error().has_value());
        QTest::qWait(30); // the layout settles
        QCOMPARE(first->edit()->mapTo(window, QPoint(0, 0)), before);
        // The last part of the path names the picture: "/auth/forgot-password" gives
        // "errors-forgot-password_dark.png".
        OSTRIM_VERIFY_GRAB(test::grabView(window, shot(QStringLiteral("errors-") + form.section(QLatin1Char('/'), -1), false)));
    }

    // Enter in the last field follows the button's busy rule: one POST while one runs.
    void signInIsTrimmedAndSentOnce()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        auto* login = f.screen<LoginScreen>();
        // Slows the answer to the sign-in, so that the second Return and the click arrive while
        // the first request is still running.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/login"), 1, 0, {}, {}, 300});
        f.type(login->emailField(), QStringLiteral("  ") + f.account.email + QStringLiteral(" "));
        f.type(login->passwordField(), f.account.password);
        QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
        // Busy at once, before the event loop runs; this is what stops the two further attempts.
        QVERIFY(login->submitButton()->isBusy());
        QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(f.path(), QStringLiteral("/home"));
        QCOMPARE(f.posts(QStringLiteral("/auth/login")), 1);
        const auto sent = f.backend.requests();
        for (const auto& r : sent) {
            // The log can hold other requests, so the sign-in is picked out by its path.
            if (r.path == QLatin1String("/auth/login")) {
                QCOMPARE(r.body.toObject().value("email").toString(), f.account.email);
                // The backend logs a password in a form of its own, so the expected value goes
                // through the same function. The email is compared plainly and must have lost its
                // outer spaces.
                QCOMPARE(r.body.toObject().value("password").toString(), f.backend.logged(f.account.password));
            }
        }
        QVERIFY(f.toasts().isEmpty());
    }

    // The whole form from the keyboard: Tab visits every control once, in reading order,
    // "Show password" among them; Space flips it, Return on "Sign in" signs in.
    void signInByKeyboardAlone()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        auto* login = f.screen<LoginScreen>();
        QTRY_VERIFY(login->emailField()->edit()->hasFocus());
        QStringList visited;
        // Seven readings for six controls: the first is taken without a Tab, and the seventh has
        // to be "Email" again, which shows that the round closes without a stop left out or
        // visited twice.
        for (int i = 0; i < 7; ++i) {
            if (i > 0) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            // The accessible name is what a screen reader would say, so this checks order and
            // naming together.
            visited << QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
        }
        QCOMPARE(visited, (QStringList{"Email", "Password", "Show password", "Forgot password?", "Sign in", "Sign up", "Email"}));
        f.type(login->emailField(), f.account.email);
        QTest::keyClick(login->emailField()->edit(), Qt::Key_Tab);
        QTest::keyClicks(login->passwordField()->edit(), f.account.password);
        QTest::keyClick(login->passwordField()->edit(), Qt::Key_Tab);
        // Kept as a pointer because its name changes to "Hide password" while the widget stays the
        // same.
        QWidget* reveal = QApplication::focusWidget();
        test::grabInBothThemes(f.w.window.get(), QStringLiteral("focus-signin-show-password"));
        QTest::keyClick(reveal, Qt::Key_Space);
        QCOMPARE(login->passwordField()->edit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(QAccessible::queryAccessibleInterface(reveal)->text(QAccessible::Name), QStringLiteral("Hide password"));
        QTest::keyClick(reveal, Qt::Key_Space);
        QCOMPARE(login->passwordField()->edit()->echoMode(), QLineEdit::Password);
        // Flipping must not move the focus, as the Tabs that follow count from here: the first
        // reaches "Forgot password?", the second "Sign in".
        QVERIFY(reveal->hasFocus());
        QTest::keyClick(reveal, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(login->submitButton()->hasFocus());
        test::grabInBothThemes(f.w.window.get(), QStringLiteral("focus-signin-button"));
        QTest::keyClick(login->submitButton(), Qt::Key_Return);
        QTRY_COMPARE(f.path(), QStringLiteral("/home"));
        QCOMPARE(f.posts(QStringLiteral("/auth/login")), 1);
    }

    void keyringThatCannotSaveIsToldPlainly()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        auto* login = f.screen<LoginScreen>();
        // From here the secret store refuses writes: the backend accepts the sign-in, but its
        // tokens can't be kept.
        f.secure->failWrites = true;
        f.type(login->emailField(), f.account.email);
        f.type(login->passwordField(), f.account.password);
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(f.toasts(), QStringList{QStringLiteral("Could not save your sign-in to the system keyring.")});
        // The failed save leaves the session in an error state and not signed in, so the router
        // stays on the form.
        QVERIFY(f.auth().state().hasError());
        QCOMPARE(f.path(), QStringLiteral("/auth/login"));
    }

    void registrationWelcomesOnce()
    {
        Forms f;
        QTRY_VERIFY(f.screen<LoginScreen>());
        // Reached through the link on the sign-in form, which checks that way in as well.
        QTest::mouseClick(f.w.window->findChild<QWidget*>(QStringLiteral("signUp")), Qt::LeftButton);
        QTRY_VERIFY(f.screen<RegisterScreen>());
        auto* form = f.screen<RegisterScreen>();
        f.type(form->emailField(), QStringLiteral(" grace@example.com "));
        f.type(form->usernameField(), QStringLiteral("grace"));
        f.type(form->passwordField(), QStringLiteral("compilers1"));
        // Differs from the password in the case of its first letter alone. The form stops this by
        // itself, so no request goes out.
        f.type(form->confirmationField(), QStringLiteral("Compilers1"));
        QTest::keyClick(form->confirmationField()->edit(), Qt::Key_Return);
        QCOMPARE(form->confirmationField()->error(), std::optional<QString>("Passwords do not match"));
        QCOMPARE(f.posts(QStringLiteral("/auth/register")), 0);
        // The other fields kept their text through the failed submit; correcting the confirmation
        // is enough.
        f.type(form->confirmationField(), QStringLiteral("compilers1"));
        QTest::keyClick(form->confirmationField()->edit(), Qt::Key_Return);
        QTRY_COMPARE(f.path(), QStringLiteral("/home"));
        // By now the registration form has given way to the home screen. The toast is found in the
        // window, so it outlives the screen that caused it.
        QTRY_COMPARE(f.toasts(), QStringList{QStringLiteral("Check your email to verify your account.")});
        QTest::qWait(50); // a second toast would show by now
        QCOMPARE(f.toasts().size(), 1);
        QCOMPARE(f.posts(QStringLiteral("/auth/register")), 1);
    }

    void resetSendsTrimmedAndConfirmsAsTyped()
    {
        Forms f;
        appRouter(f.c).go(QStringLiteral("/auth/forgot-password"));
        auto* reset = f.screen<ForgotPasswordScreen>();
        QVERIFY(reset);
        // The first request that reaches the backend is answered with 500; the retry further down
        // gets the normal answer.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/forgot-password"), 1, 500});
        f.type(reset->emailField(), QStringLiteral(" ada@example.com "));
        QTest::keyClick(reset->emailField()->edit(), Qt::Key_Return); // Enter does not submit
        QCOMPARE(f.posts(QStringLiteral("/auth/forgot-password")), 0);
        reset->submit();
        // The loading state is set inside submit(), before any reply can arrive, and the second
        // call depends on it.
        QVERIFY(reset->isLoading());
        QVERIFY(reset->submitButton()->isBusy());
        reset->submit(); // a second press while the first runs
        QTRY_COMPARE(reset->error(), std::optional<QString>("Something went wrong"));
        QVERIFY(!reset->isLoading());
        QVERIFY(!reset->submitButton()->isBusy());
        QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
        QCOMPARE(reset->error(), std::nullopt); // cleared at once
        QTRY_VERIFY(reset->isSent());
        // The failed request and the retry. Neither Return nor the second submit() during the
        // first request added one.
        QCOMPARE(f.posts(QStringLiteral("/auth/forgot-password")), 2);
        // One entry for two requests: the one answered with 500 wasn't recorded as a reset. The
        // address arrived without its outer spaces.
        QCOMPARE(f.backend.passwordResetRequests(), QStringList{QStringLiteral("ada@example.com")});
        auto* sentTo = f.w.window->findChild<QLabel*>(QStringLiteral("sentTo"));
        // The confirmation repeats the typed text with its spaces, hence two spaces after "to" and
        // one at the end.
        QCOMPARE(sentTo->text(), QStringLiteral("We sent a password reset link to  ada@example.com "));
        // Searched for inside the confirmation, so a control of the same name elsewhere in the
        // window isn't clicked instead.
        QTest::mouseClick(f.w.window->findChild<QWidget*>(QStringLiteral("resetSent"))->findChild<QWidget*>(QStringLiteral("backToLogin")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.path(), QStringLiteral("/auth/login"));
    }

    void resetLeftWhileSendingDropsTheAnswer()
    {
        Forms f;
        appRouter(f.c).go(QStringLiteral("/auth/forgot-password"));
        // A QPointer turns null when its object is destroyed, so the test can see the screen go
        // without touching freed memory.
        QPointer<ForgotPasswordScreen> reset = f.screen<ForgotPasswordScreen>();
        // The slowed answer leaves time to change the route while the request is under way.
        f.backend.inject({QStringLiteral("POST"), QStringLiteral("/auth/forgot-password"), 1, 0, {}, {}, 200});
        f.type(reset->emailField(), QStringLiteral("ada@example.com"));
        reset->submit();
        appRouter(f.c).go(QStringLiteral("/auth/login"));
        // The screen has to be gone before the answer is looked at, or the case would test an
        // ordinary reply.
        QTRY_VERIFY(!reset);
        // Leaving the screen doesn't take back the request: the backend still receives it, and its
        // answer finds no screen to report to.
        QTRY_COMPARE(f.backend.passwordResetRequests().size(), 1);
        QTest::qWait(20); // a dropped answer would show its toast by now
        QVERIFY(f.toasts().isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void screenshots()
    {
        QFETCH(bool, light);
        // The theme is chosen when the window is built, so each row makes a whole new set of
        // forms.
        Forms f(light ? HalvoColors::light() : HalvoColors::dark());
        QTRY_VERIFY(f.screen<LoginScreen>());
        appRouter(f.c).go(QStringLiteral("/auth/register"));
        auto* form = f.screen<RegisterScreen>();
        // Three characters satisfy the length rule and the space breaks the character rule, so the
        // picture shows that error beside those of the empty fields.
        f.type(form->usernameField(), QStringLiteral("a b"));
        form->submit();
        QTRY_VERIFY(form->usernameField()->error().has_value());
        OSTRIM_VERIFY_NAMED(f.w.window.get());
        OSTRIM_VERIFY_GRAB(test::grabView(f.w.window.get(), shot(QStringLiteral("register"), light)));
        appRouter(f.c).go(QStringLiteral("/auth/forgot-password"));
        auto* reset = f.screen<ForgotPasswordScreen>();
        f.type(reset->emailField(), QStringLiteral("ada@example.com"));
        OSTRIM_VERIFY_GRAB(test::grabView(f.w.window.get(), shot(QStringLiteral("reset"), light)));
        reset->submit();
        // The confirmation replaces the form after the reply; a grab made earlier would show the
        // form still sending.
        QTRY_VERIFY(reset->isSent());
        OSTRIM_VERIFY_GRAB(test::grabView(f.w.window.get(), shot(QStringLiteral("reset_sent"), light)));
    }
};

// Creates the application object that widgets need and runs the test slots in the order they are
// declared.
QTEST_MAIN(AuthScreensTest)
#include "tst_auth_screens.moc"
