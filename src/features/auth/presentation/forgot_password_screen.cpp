/*
 * Shows the reset form and, once the request has gone through, a confirmation in its place on the
 * same page. submit() changes _loading, _error and _sent, and _redraw() brings the widgets in line
 * with them, so a change to these fields needs a _redraw() after it. The move to the confirmation
 * goes one way: _sent is never set back, and submit() then returns at once.
 */
#include "features/auth/presentation/forgot_password_screen.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/auth_field_checks.h"
#include "features/auth/presentation/auth_form.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

using detail::ButtonKind;
using detail::GlyphView;
using detail::KitButton;
using detail::TextLabel;

namespace {

// Both panels use this, so their titles look alike.
TextLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new TextLabel(text, TextStyle::headlineSmall, nullptr, parent);
    label->setWeight(700);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

KitButton* backToLogin(state::Container& container, QWidget* parent)
{
    auto* back = new KitButton(QStringLiteral("Back to Login"), ButtonKind::text, parent);
    back->setObjectName(QStringLiteral("backToLogin"));
    state::Container* c = &container;
    // The parent is also the connection's context, so the link's handler goes away with the panel
    // it stands in. The container is captured by address and has to outlive that panel.
    QObject::connect(back, &QAbstractButton::clicked, parent, [c] { appRouter(*c).go(QStringLiteral("/auth/login")); });
    return back;
}
} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _page = new AuthPage(32, this);
    outer->addWidget(_page);
    _column = _page->column();
    // The form comes before _redraw(), which writes to _submit and _errorLabel, both created in
    // _buildForm().
    _form = _buildForm();
    _column->addWidget(_form);
    _redraw();
}

QWidget* ForgotPasswordScreen::_buildForm()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HalvoLogo(form));
    column->addSpacing(24);
    column->addWidget(heading(QStringLiteral("Reset Password"), form));
    column->addSpacing(8);
    auto* hint = new TextLabel(QStringLiteral("Enter your email and we'll send you a reset link."), TextStyle::bodyMedium,
                               &HalvoColors::textSecondary, form);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addSpacing(24);
    _email = new AuthField(QStringLiteral("Email"), QStringLiteral("mail_outline"), form);
    _email->setObjectName(QStringLiteral("email"));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(_email);
    // For a failed request only; a malformed address is shown by the e-mail field itself. The
    // first _redraw() hides this label, as _error is still empty.
    _errorLabel = new TextLabel(TextStyle::bodyMedium, &HalvoColors::danger, form);
    _errorLabel->setObjectName(QStringLiteral("resetError"));
    _errorLabel->setContentsMargins(0, 8, 0, 0);
    column->addWidget(_errorLabel);
    column->addSpacing(24);
    _submit = new KitButton(QStringLiteral("Send Reset Link"), ButtonKind::filled, form);
    _submit->setObjectName(QStringLiteral("submit"));
    _submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _submit->setFixedHeight(40);
    column->addWidget(_submit);
    column->addSpacing(16);
    column->addWidget(backToLogin(_container, form), 0, Qt::AlignHCenter);
    // The lambda drops the Task that submit() returns. The coroutine runs on without it, and
    // submit() catches a failed request itself, so nobody has to wait for the result.
    connect(_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    return form;
}

QWidget* ForgotPasswordScreen::_buildConfirmation()
{
    auto* done = new QWidget;
    done->setObjectName(QStringLiteral("resetSent"));
    auto* column = new QVBoxLayout(done);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new GlyphView(QStringLiteral("mark_email_read"), 64, &HalvoColors::statusOnline, QSize(64, 64), done),
                      0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(heading(QStringLiteral("Check your email"), done));
    column->addSpacing(12);
    // The address is copied from the field when the panel is built; later changes to the field do
    // not reach this text.
    _sentTo = new TextLabel(QStringLiteral("We sent a password reset link to ") + _email->text(), TextStyle::bodyMedium,
                            &HalvoColors::textSecondary, done);
    _sentTo->setObjectName(QStringLiteral("sentTo"));
    _sentTo->setAlignment(Qt::AlignHCenter);
    _sentTo->setWordWrap(true);
    column->addWidget(_sentTo);
    column->addSpacing(32);
    column->addWidget(backToLogin(_container, done), 0, Qt::AlignHCenter);
    return done;
}

void ForgotPasswordScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the focus, so coming back to the screen does not pull it to the
    // field again.
    if (!_focused) {
        _focused = true;
        _email->edit()->setFocus(Qt::OtherFocusReason);
    }
}

void ForgotPasswordScreen::_redraw()
{
    _submit->setBusy(_loading);
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    // _confirmation doubles as the mark that the switch has been made, so a further redraw does
    // not build a second panel.
    if (_sent && !_confirmation) {
        // The form goes, so the column is as tall as the confirmation alone.
        _confirmation = _buildConfirmation();
        _form->hide();
        _column->addWidget(_confirmation);
        // Shown now, not when the layout gets to it, so that its height counts in the centring.
        _confirmation->show();
        // The page centres itself only on a resize, and swapping the panels is none; without this
        // call the confirmation would keep the gap worked out for the taller form.
        _page->centre();
    }
}

QCoro::Task<> ForgotPasswordScreen::submit()
{
    // A second click while the request runs, or a call after it succeeded, sends nothing.
    if (_loading || _sent) {
        co_return;
    }
    const auto check = AuthChecks::resetEmail(_email->text());
    // Set before the test so that a good address also clears the fault left by an earlier try.
    _email->setError(check);
    if (check) {
        co_return;
    }
    // Set and drawn before the wait below: at co_await control goes back to the event loop, and by
    // then the button must be busy and the old error gone.
    _loading = true;
    _error.reset();
    _redraw();
    // The screen can be destroyed while the coroutine is suspended. This pointer lives in the
    // coroutine's frame and turns null in that case, so it has to be tested before any member is
    // touched.
    QPointer<ForgotPasswordScreen> self(this);
    // A local and not a member, so the outcome can be noted before it is known whether the screen
    // still exists.
    bool sent = false;
    try {
        // The check ran on the text as typed, and the spaces around it are dropped only here: "
        // a@b " passes and is sent as "a@b".
        co_await _container.read(authStateProvider.ref()).requestPasswordReset(_email->text().trimmed());
        sent = true;
    } catch (...) {
    }
    if (!self) {
        co_return; // the screen was left while the request ran
    }
    _loading = false;
    if (sent) {
        _sent = true;
    } else {
        // Every failure gets this one sentence. The form stays with its text, and since _loading
        // is false again the user can retry.
        _error = QStringLiteral("Something went wrong");
    }
    _redraw();
}

} // namespace ostrim
