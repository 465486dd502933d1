#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QVBoxLayout;

namespace ostrim {

class AuthField;
class AuthPage;
namespace detail {
class KitButton;
class TextLabel;
}

// "/auth/forgot-password": asks the backend to mail a reset link, then shows a
// confirmation in place of the form. Every failure reads "Something went wrong".
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(state::Container& container, QWidget* parent = nullptr);

    AuthField* emailField() const { return _email; }
    detail::KitButton* submitButton() const { return _submit; }
    bool isLoading() const { return _loading; }
    bool isSent() const { return _sent; }
    std::optional<QString> error() const { return _error; }
    // The button: the check, then the request; a press while one runs does nothing.
    QCoro::Task<> submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _redraw();
    QWidget* _buildForm();
    QWidget* _buildConfirmation();

    state::Container& _container;
    AuthPage* _page;
    QVBoxLayout* _column;
    QWidget* _form;
    AuthField* _email;
    detail::TextLabel* _errorLabel;
    detail::KitButton* _submit;
    detail::TextLabel* _sentTo = nullptr;
    QWidget* _confirmation = nullptr;
    bool _loading = false;
    bool _sent = false;
    bool _focused = false;
    std::optional<QString> _error;
};

} // namespace ostrim
