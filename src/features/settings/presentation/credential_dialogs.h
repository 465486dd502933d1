#pragma once

#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QLineEdit;

namespace ostrim {

class AppDialog;
class AppDialogAction;

namespace detail {
class TextLabel;
}

// The first message the backend gave for one field of a refused form, or none.
std::optional<QString> fieldError(std::exception_ptr failure, const QString& field);

// "Change password": the three fields are sent exactly as typed (never trimmed, never
// logged) and emptied when the dialog goes away. The rotated token pair the backend
// answers with replaces the stored one, but only within the session that asked.
class ChangePasswordDialog : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(state::Container& container, QWidget* parent = nullptr);
    ~ChangePasswordDialog() override;

    // The first check the new password fails (mismatch before length), or none.
    static std::optional<QString> checkNewPassword(const QString& password, const QString& repeated);

    QLineEdit* currentField() const { return _current; }
    QLineEdit* newField() const { return _new; }
    QLineEdit* confirmField() const { return _confirm; }
    const std::optional<QString>& error() const { return _error; }
    bool isBusy() const { return _busy; }
    void setSaveAction(AppDialogAction* action);

    QCoro::Task<> save();

private:
    void redraw();
    void finish(const QString& toast, bool success);

    state::Container& _container;
    QLineEdit* _current;
    QLineEdit* _new;
    QLineEdit* _confirm;
    detail::TextLabel* _errorLabel;
    AppDialogAction* _saveAction = nullptr;
    bool _busy = false;
    std::optional<QString> _error;
};

// "Change email": the trimmed new address with the current password as typed; then the
// signed-in user is read again so the page shows the new address.
class ChangeEmailDialog : public QWidget {
    Q_OBJECT
public:
    explicit ChangeEmailDialog(state::Container& container, QWidget* parent = nullptr);
    ~ChangeEmailDialog() override;

    QLineEdit* emailField() const { return _email; }
    QLineEdit* passwordField() const { return _password; }
    const std::optional<QString>& error() const { return _error; }
    bool isBusy() const { return _busy; }
    void setSaveAction(AppDialogAction* action);

    QCoro::Task<> save();

private:
    void redraw();

    state::Container& _container;
    QLineEdit* _email;
    QLineEdit* _password;
    detail::TextLabel* _errorLabel;
    AppDialogAction* _saveAction = nullptr;
    bool _busy = false;
    std::optional<QString> _error;
};

AppDialog* makeChangePasswordDialog(state::Container& container);
AppDialog* makeChangeEmailDialog(state::Container& container);
QCoro::Task<> showChangePasswordDialog(QWidget* context, state::Container& container);
QCoro::Task<> showChangeEmailDialog(QWidget* context, state::Container& container);

} // namespace ostrim
