/*
 * Carries the building steps and the session handling that the sign-in and registration forms
 * share. A form calls the add functions from top to bottom, since each appends to one column and
 * _last links a field to the one before it. watchSession() comes at the end: from then on a
 * session change runs onSessionChanged(), which updates the submit button and shows a new failure
 * once. Submitting itself is left to the form's own submit().
 */
#include "features/auth/presentation/auth_screen.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/auth_field_checks.h"
#include "features/auth/presentation/auth_form.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/toast.h"

namespace ostrim {

using detail::ButtonKind;
using detail::KitButton;
using detail::TextLabel;

void showSessionBusy(KitButton* button, AuthNotifier& auth) { button->setBusy(auth.state().isLoading()); }

// The container is held by reference and used by later clicks and session changes, so it must
// outlive the screen.
AuthScreen::AuthScreen(state::Container& container, const QString& objectName, QWidget* parent)
    : QWidget(parent), _container(container)
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new AuthPage(24, this);
    outer->addWidget(page);
    _column = page->column();
}

void AuthScreen::addHeading(const QString& title, const QString& subtitle)
{
    _column->addWidget(new HalvoLogo(this));
    _column->addSpacing(40);
    auto* heading = new TextLabel(title, TextStyle::titleLarge, nullptr, this);
    heading->setAlignment(Qt::AlignHCenter);
    _column->addWidget(heading);
    if (!subtitle.isEmpty()) {
        _column->addSpacing(8);
        auto* under = new TextLabel(subtitle, TextStyle::bodyMedium, &HalvoColors::textSecondary, this);
        under->setAlignment(Qt::AlignHCenter);
        _column->addWidget(under);
    }
    _column->addSpacing(32);
}

AuthField* AuthScreen::addField(const QString& label, const QString& glyph, const QString& objectName)
{
    if (_last) {
        _column->addSpacing(16);
    }
    auto* field = new AuthField(label, glyph, this);
    field->setObjectName(objectName);
    _column->addWidget(field);
    // Enter in the earlier field leads here. With e-mail and then password, Enter in the first
    // moves to the second, and addSubmit() makes Enter in the second submit.
    if (AuthField* before = _last) {
        connect(before->edit(), &QLineEdit::returnPressed, this,
                [field] { field->edit()->setFocus(Qt::TabFocusReason); });
    }
    _last = field;
    return field;
}

void AuthScreen::addEmailField()
{
    _email = addField(QStringLiteral("Email"), QStringLiteral("mail_outline"), QStringLiteral("email"));
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
}

void AuthScreen::addPasswordField()
{
    _password = addField(QStringLiteral("Password"), QStringLiteral("lock_outline"), QStringLiteral("password"));
}

// Needs addPasswordField() first, as the eye button goes on _password. That field belongs in
// `fields` too: its icon changes only through setHidden().
void AuthScreen::hidePasswordsTogether(std::initializer_list<AuthField*> fields)
{
    _hiddenTogether.assign(fields);
    _password->addRevealButton([this] { _setPasswordsHidden(!_passwordsHidden); });
    _setPasswordsHidden(true);
}

void AuthScreen::_setPasswordsHidden(bool hidden)
{
    _passwordsHidden = hidden;
    for (AuthField* f : _hiddenTogether) {
        f->setHidden(hidden);
    }
}

void AuthScreen::addSubmit(const QString& label)
{
    _submit = new KitButton(label, ButtonKind::filled, this);
    _submit->setObjectName(QStringLiteral("submit"));
    _submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _submit->setFixedHeight(40);
    _column->addWidget(_submit);
    // submit is virtual, so the connection runs the form's own version.
    connect(_submit, &QAbstractButton::clicked, this, &AuthScreen::submit);
    // Call this after the last field has been added. A field added later would not submit on
    // Enter, and Enter in the one before it would both submit and move the focus.
    if (_last) {
        connect(_last->edit(), &QLineEdit::returnPressed, this, &AuthScreen::submit);
    }
}

void AuthScreen::addSwitchLine(const QString& lead, const QString& label, const QString& objectName,
                               const QString& route)
{
    _column->addSpacing(16);
    auto* link = new KitButton(label, ButtonKind::text, this);
    link->setObjectName(objectName);
    _column->addWidget(authLinkLine(lead, link));
    state::Container* c = &_container;
    connect(link, &QAbstractButton::clicked, this, [c, route] { appRouter(*c).go(route); });
}

// Needs addSubmit() first, because the button's busy state is set here and at each session change.
void AuthScreen::watchSession()
{
    // Goes through the virtual function, so a form that overrides onSessionChanged() gets the
    // change first.
    _authWatch = _container.listen(authStateProvider.ref(), [this](AuthNotifier& auth) { onSessionChanged(auth); });
    AuthNotifier& auth = _container.read(authStateProvider.ref());
    _toasted = auth.state().errorPtr(); // a failure from before this screen is not this screen's to tell
    showSessionBusy(_submit, auth);
}

bool AuthScreen::onSessionChanged(AuthNotifier& auth)
{
    showSessionBusy(_submit, auth);
    const auto error = auth.state().errorPtr();
    // Compares the exception object and not its text: further changes that carry the same failure
    // stay quiet. While the screen is hidden the failure is not marked as told, so a later change
    // that still carries it can show it.
    if (error && error != _toasted && isVisible()) {
        _toasted = error;
        showToast(this, signInFailureText(error), {.kind = ToastKind::error});
        return true;
    }
    return false;
}

void AuthScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show sets the focus; when the screen is hidden and shown again, the user's
    // place is kept. _email must have been added by then.
    if (!_focused) {
        _focused = true;
        _email->edit()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace ostrim
