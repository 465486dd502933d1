/*
 * Builds the two credential dialogs and runs their submissions. A make function creates the form
 * first, then the save action that calls it, then the frame around both, and finally hands the
 * action back to the form so that redraw can update it. Pressing the action or submitting the
 * dialog leads to save(), which awaits the account holder and ends in a toast and a closed route,
 * or in an error under the fields. Form state is just _busy and _error, and redraw must follow
 * every change to them.
 */
#include "features/settings/presentation/credential_dialogs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "features/auth/auth_notifier.h"
#include "features/settings/account_notifier.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

QLineEdit* secretField(const QString& objectName)
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    // This call replaces the whole set of hints, including those that setEchoMode gave the field
    // for password entry, so it has to come after it and name them again.
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    return field;
}

QWidget* labelled(const QString& label, QWidget* field, const QString& hint = {})
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new detail::TextLabel(label, TextStyle::labelMedium, &HalvoColors::textSecondary));
    // The visible label is a separate widget that assistive technology would not connect with the
    // field, so the field carries the same text as its accessible name.
    field->setAccessibleName(label);
    column->addWidget(field);
    if (!hint.isEmpty()) {
        column->addWidget(new detail::TextLabel(hint, TextStyle::bodySmall, &HalvoColors::textMuted));
    }
    return box;
}

detail::TextLabel* errorLabel()
{
    auto* label = new detail::TextLabel(TextStyle::bodySmall, &HalvoColors::danger);
    label->setObjectName(QStringLiteral("errorText"));
    label->setWordWrap(true);
    // Hidden until redraw has an error to show; a hidden widget takes no room in the layout.
    label->hide();
    return label;
}

// Picks the most specific text available: the backend's message for this one field, then its
// message for the whole request, then a general text built from the fallback. With an entry for
// "password" in the details, that entry is shown even if the answer also has an overall message.
QString failureText(std::exception_ptr failure, const QString& field, const QString& fallback)
{
    if (auto text = fieldError(failure, field)) {
        return *text;
    }
    if (auto text = apiServerMessage(failure)) {
        return *text;
    }
    return friendlyApiError(failure, fallback);
}

void wipe(QLineEdit* field)
{
    field->clear();
    // Not redundant: clear() is an edit that undo can bring back, while setText() also resets the
    // undo history, and with it the old text.
    field->setText(QString());
}

AppDialog* frame(const QString& title, const QString& icon, QWidget* body, AppDialogAction* save, std::function<void()> submit,
                 const QString& footer = {})
{
    AppDialogOptions options;
    options.icon = icon;
    options.width = 420;
    options.scrollable = true;
    options.footer = footer;
    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelAction"));
    save->setObjectName(QStringLiteral("saveAction"));
    options.actions = {cancel, save};
    options.onSubmit = std::move(submit);
    auto* dialog = new AppDialog(title, body, options);
    // Set only now because the handler needs the dialog, which in turn needed the action in its
    // options. A dialog that is not on a route has nothing to close, so the press does nothing.
    cancel->setOnPressed([dialog] {
        if (DialogRoute* route = dialogRouteOf(dialog)) {
            route->close();
        }
    });
    return dialog;
}

} // namespace

// Expects the details to map a field name to a list of messages and gives the first: for {"email":
// ["is taken", "is too long"]} and "email" that is "is taken". A missing field, an empty list or a
// value that is not a list gives nothing, and the caller goes on to its next source.
std::optional<QString> fieldError(std::exception_ptr failure, const QString& field)
{
    const std::optional<QJsonObject> details = apiErrorDetails(failure);
    if (!details) {
        return std::nullopt;
    }
    const QJsonValue entry = details->value(field);
    if (!entry.isArray() || entry.toArray().isEmpty()) {
        return std::nullopt;
    }
    const QJsonValue first = entry.toArray().first();
    // A first entry that is not a string is converted, so the number 5 becomes "5".
    return first.isString() ? first.toString() : first.toVariant().toString();
}

ChangePasswordDialog::ChangePasswordDialog(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("changePasswordDialog"));
    _current = secretField(QStringLiteral("currentPassword"));
    _new = secretField(QStringLiteral("newPassword"));
    _confirm = secretField(QStringLiteral("confirmPassword"));
    _errorLabel = errorLabel();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(labelled(QStringLiteral("Current password"), _current));
    column->addWidget(labelled(QStringLiteral("New password"), _new, QStringLiteral("At least 8 characters")));
    column->addWidget(labelled(QStringLiteral("Confirm new password"), _confirm));
    column->addWidget(_errorLabel);
}

ChangePasswordDialog::~ChangePasswordDialog()
{
    // Covers the ways out that do not pass through finish, such as Cancel or a closed window.
    for (QLineEdit* f : {_current, _new, _confirm}) {
        wipe(f);
    }
}

// Compares before it measures, so "abc" with "abd" reports the mismatch and "abc" twice reports
// the length. Nothing is trimmed: spaces count as typed. The size is in UTF-16 units, so exactly 8
// passes and a character outside the basic plane counts as two.
std::optional<QString> ChangePasswordDialog::checkNewPassword(const QString& password, const QString& repeated)
{
    if (password != repeated) {
        return QStringLiteral("The two new passwords do not match.");
    }
    if (password.size() < 8) {
        return QStringLiteral("Use at least 8 characters.");
    }
    return std::nullopt;
}

void ChangePasswordDialog::setSaveAction(AppDialogAction* action)
{
    _saveAction = action;
    // Brings a newly attached action in line with the present _busy.
    redraw();
}

void ChangePasswordDialog::redraw()
{
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    // Null until setSaveAction has been called; the error label can be redrawn without it.
    if (_saveAction) {
        _saveAction->setOptions({true, false, _busy});
    }
}

// Ends the dialog once the backend has accepted the change, whether or not the new session was
// stored. The toast is given the window while this form still sits in it, the fields are emptied
// next, and the route closes last. A text that asks the user to sign in again stays for 8 seconds
// instead of 4.
void ChangePasswordDialog::finish(const QString& toast, bool success)
{
    QWidget* context = window();
    showToast(context, toast, {std::chrono::seconds(success ? 4 : 8), success ? ToastKind::success : ToastKind::info});
    for (QLineEdit* f : {_current, _new, _confirm}) {
        wipe(f);
    }
    if (DialogRoute* route = dialogRouteOf(this)) {
        route->close();
    }
}

QCoro::Task<> ChangePasswordDialog::save()
{
    // The dialog's submit handler checks this too, but the button calls save() directly, so the
    // check here is what stops a second request.
    if (_busy) {
        co_return;
    }
    const QString current = _current->text();
    const QString password = _new->text();
    const QString repeated = _confirm->text();
    // Checked before _busy is set, so a local problem leaves the form ready for another try and
    // sends nothing.
    if (auto problem = checkNewPassword(password, repeated)) {
        _error = problem;
        redraw();
        co_return;
    }
    // The dialog can be closed during the await, which destroys this form but not the running
    // coroutine. After the await, members may be touched only once `self` has proved non-null.
    QPointer<ChangePasswordDialog> self(this);
    _busy = true;
    _error.reset();
    redraw();
    AccountNotifier::PasswordChange change;
    try {
        change = co_await _container.read(accountProvider.ref()).changePassword(current, password, repeated);
    } catch (...) {
        if (self) {
            _busy = false;
            // The typed passwords stay in the fields, so the user can correct one and submit
            // again.
            _error = failureText(std::current_exception(), QStringLiteral("password"), QStringLiteral("Could not change your password."));
            redraw();
        }
        co_return;
    }
    // With the form gone the change still stands at the backend; there is just no dialog left to
    // report it. On the path below _busy stays true, so a submit while the dialog closes is
    // ignored.
    if (!self) {
        co_return;
    }
    const bool kept = change == AccountNotifier::PasswordChange::kept;
    if (kept) {
        finish(QStringLiteral("Password changed"), true);
    } else {
        finish(QStringLiteral("Your password was changed. Please sign in again with the new one."), false);
    }
}

ChangeEmailDialog::ChangeEmailDialog(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("changeEmailDialog"));
    _email = new QLineEdit;
    _email->setObjectName(QStringLiteral("emailField"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Prefilled only when the session has loaded, has a user and that user has an address;
    // otherwise the field starts empty.
    if (const AuthState* st = _container.read(authStateProvider.ref()).valueOrNull(); st && st->currentUser && st->currentUser->email) {
        _email->setText(*st->currentUser->email);
    }
    _password = secretField(QStringLiteral("currentPassword"));
    _errorLabel = errorLabel();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(labelled(QStringLiteral("New email address"), _email));
    column->addWidget(labelled(QStringLiteral("Current password"), _password, QStringLiteral("Confirms it is really you")));
    column->addWidget(_errorLabel);
}

ChangeEmailDialog::~ChangeEmailDialog()
{
    wipe(_password);
}

void ChangeEmailDialog::setSaveAction(AppDialogAction* action)
{
    _saveAction = action;
    redraw();
}

void ChangeEmailDialog::redraw()
{
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    if (_saveAction) {
        _saveAction->setOptions({true, false, _busy});
    }
}

QCoro::Task<> ChangeEmailDialog::save()
{
    if (_busy) {
        co_return;
    }
    QPointer<ChangeEmailDialog> self(this);
    _busy = true;
    _error.reset();
    redraw();
    try {
        // The address is trimmed but the password goes as typed, since spaces can belong to it.
        // Both are read before the coroutine first suspends, so the fields need not outlive the
        // request.
        co_await _container.read(accountProvider.ref()).changeEmail(_email->text().trimmed(), _password->text());
    } catch (...) {
        if (self) {
            _busy = false;
            _error = failureText(std::current_exception(), QStringLiteral("email"), QStringLiteral("Could not change your email."));
            redraw();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Done before closing, without waiting for the destructor to do it.
    wipe(_password);
    showToast(window(), QStringLiteral("Email address updated"), {std::chrono::seconds(4), ToastKind::success});
    if (DialogRoute* route = dialogRouteOf(this)) {
        route->close();
    }
}

AppDialog* makeChangePasswordDialog(state::Container& container)
{
    auto* body = new ChangePasswordDialog(container);
    auto* save = new AppDialogAction(QStringLiteral("Change password"), [body] { body->save(); }, {true});
    // The frame keeps the submit handler, so the handler holds a guarded pointer and does nothing
    // once the form is destroyed.
    QPointer<ChangePasswordDialog> guard(body);
    AppDialog* dialog = frame(QStringLiteral("Change password"), QStringLiteral("key_rounded"), body, save, [guard] {
        if (guard && !guard->isBusy()) {
            guard->save();
        }
    });
    body->setSaveAction(save);
    // The dialog is not shown yet; Qt remembers the field and gives it the focus when its window
    // becomes active.
    body->currentField()->setFocus();
    return dialog;
}

AppDialog* makeChangeEmailDialog(state::Container& container)
{
    auto* body = new ChangeEmailDialog(container);
    auto* save = new AppDialogAction(QStringLiteral("Change email"), [body] { body->save(); }, {true});
    QPointer<ChangeEmailDialog> guard(body);
    AppDialog* dialog = frame(QStringLiteral("Change email"), QStringLiteral("alternate_email_rounded"), body, save,
                              [guard] {
                                  if (guard && !guard->isBusy()) {
                                      guard->save();
                                  }
                              },
                              QStringLiteral("The new address starts out unconfirmed until you follow the link we send it."));
    body->setSaveAction(save);
    body->emailField()->setFocus();
    return dialog;
}

QCoro::Task<> showChangePasswordDialog(QWidget* context, state::Container& container)
{
    // Completes when showDialog does and gives no result: whether the password was changed is told
    // by the toast, not to the caller.
    co_await showDialog(context, makeChangePasswordDialog(container));
}

QCoro::Task<> showChangeEmailDialog(QWidget* context, state::Container& container)
{
    co_await showDialog(context, makeChangeEmailDialog(container));
}

} // namespace ostrim
