#pragma once

#include <exception>
#include <initializer_list>
#include <vector>

#include <QWidget>

#include "core/state/container.h"

class QVBoxLayout;

namespace ostrim {

class AuthField;
class AuthNotifier;
namespace detail {
class KitButton;
}

// What the sign-in and registration forms share: the page with the product mark and a
// heading, the fields, the filled submit button, the line that switches to the other form,
// the first focus in the e-mail field, the busy button and the error toast of a failed
// request. Each form adds its fields in order and says what a submit does.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    AuthField* emailField() const { return _email; }
    AuthField* passwordField() const { return _password; }
    detail::KitButton* submitButton() const { return _submit; }
    // The button and Enter in the last field: checks, then sends unless a session change is
    // already under way.
    virtual void submit() = 0;

protected:
    AuthScreen(state::Container& container, const QString& objectName, QWidget* parent);

    // The mark, the title and, when given, the line under it.
    void addHeading(const QString& title, const QString& subtitle = {});
    // A field under the last one; Enter in the field before moves the focus into it.
    AuthField* addField(const QString& label, const QString& glyph, const QString& objectName);
    // The e-mail and password fields every form has, kept for the accessors above.
    void addEmailField();
    void addPasswordField();
    // The password field's eye button shows or hides all of `fields` at once.
    void hidePasswordsTogether(std::initializer_list<AuthField*> fields);
    // The filled button; Enter in the last field added submits too.
    void addSubmit(const QString& label);
    // "lead" + a text button that goes to `route`.
    void addSwitchLine(const QString& lead, const QString& label, const QString& objectName, const QString& route);
    QVBoxLayout* column() const { return _column; }

    // Follows the session from here on; call once the form is built.
    void watchSession();
    // The busy button and the toast of a failure this screen has not told yet; true when it
    // told one.
    virtual bool onSessionChanged(AuthNotifier& auth);

    void showEvent(QShowEvent* event) override;

    state::Container& _container;

private:
    void _setPasswordsHidden(bool hidden);

    state::Watch _authWatch;
    QVBoxLayout* _column;
    AuthField* _email = nullptr;
    AuthField* _password = nullptr;
    AuthField* _last = nullptr;
    detail::KitButton* _submit = nullptr;
    std::vector<AuthField*> _hiddenTogether;
    bool _passwordsHidden = true;
    bool _focused = false;
    std::exception_ptr _toasted;
};

// Busy rule of the signed-out forms: while the session is loading the button is disabled
// and shows a spinner in place of its label.
void showSessionBusy(detail::KitButton* button, AuthNotifier& auth);

} // namespace ostrim
