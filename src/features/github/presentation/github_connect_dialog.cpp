/*
 * Lets a user link or unlink a GitHub account in a dialog that shows one of three views: a
 * spinner, a connect view or a linked view. The slots are coroutines that change a small shared
 * state (loading, connected, busy, error), and redraw() turns that state into visibility, enabled
 * buttons and texts. Connecting with a token and disconnecting both end by loading the status
 * again, so the view follows the server's answer instead of assuming the result. The widget may be
 * destroyed while a request is pending, so its members are touched after an await only once a
 * QPointer has shown it still exists.
 */
#include "features/github/presentation/github_connect_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/network/api_failure.h"
#include "core/platform/url_launcher.h"
#include "core/router/dialog_host.h"
#include "features/github/github_link_notifier.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/kit_button.h"

namespace ostrim {

namespace {

// The label has no parent yet; it gets one when the box it is put in becomes part of the screen's
// layout.
detail::TextLabel* paragraph(const QString& text, TextStyle style, detail::ColorSlot color = nullptr)
{
    auto* label = new detail::TextLabel(text, style, color);
    label->setWordWrap(true);
    return label;
}

detail::KitButton* wideButton(const QString& label, detail::ButtonKind kind, const QString& glyph = {})
{
    auto* b = new detail::KitButton(label, kind);
    b->setGlyph(glyph);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// "or" between two lines.
QWidget* orDivider()
{
    auto* left = new detail::Divider;
    auto* right = new detail::Divider;
    auto* text = new detail::TextLabel(QStringLiteral("or"), TextStyle::bodySmall, &HalvoColors::textMuted);
    QWidget* row = hbox({left, text, right}, 10, false);
    // Only items 0 and 2, the lines, stretch, so they share the spare width equally and the word
    // keeps its own size in the middle. The cast relies on hbox() giving its row a QHBoxLayout.
    static_cast<QHBoxLayout*>(row->layout())->setStretch(0, 1);
    static_cast<QHBoxLayout*>(row->layout())->setStretch(2, 1);
    return row;
}

// Pasted or typed blanks and line breaks never reach the field's text.
void dropWhiteSpace(QLineEdit* field)
{
    // The setText() below emits textChanged again, and that nested call finds no blanks and
    // returns at the check, which ends the recursion. The field is also the context object, so the
    // connection goes when the field does.
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        if (std::none_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isSpace(); })) {
            return;
        }
        // Each blank removed before the cursor moves it back by one. With "ab cd" and the cursor
        // at 3, the blank at index 2 counts, so the text becomes "abcd" with the cursor at 2,
        // still between b and c.
        int cursor = field->cursorPosition();
        QString kept;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i].isSpace()) {
                if (i < field->cursorPosition()) {
                    --cursor;
                }
            } else {
                kept += text[i];
            }
        }
        field->setText(kept);
        // setText() leaves the cursor at the end, so without this an edit in the middle of the
        // token would make the cursor jump.
        field->setCursorPosition(std::max(0, cursor));
    });
}

} // namespace

// Only a refused token and an account linked elsewhere get their own text; any other status falls
// through to the general one.
QString GitHubConnectScreen::messageFor(std::exception_ptr failure)
{
    switch (failedStatus(failure)) {
    case 401: return QStringLiteral("GitHub rejected that token. Check it has the \"repo\" scope and has not expired.");
    case 422: return QStringLiteral("That GitHub account is already linked to another user.");
    default: return QStringLiteral("Could not connect. Please try again.");
    }
}

GitHubConnectScreen::GitHubConnectScreen(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    setObjectName(QStringLiteral("gitHubConnectScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // All three views sit in the same layout, and redraw() shows just one of them, so the layout
    // gives the space to that one.
    _spinner = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(_spinner);
    spinnerLayout->setContentsMargins(32, 32, 32, 32);
    spinnerLayout->addWidget(new ProgressSpinner(24, 2.5, &HalvoColors::accent), 0, Qt::AlignCenter);
    layout->addWidget(_spinner);

    // The connect view.
    _oauthButton = wideButton(QStringLiteral("Continue with GitHub"), detail::ButtonKind::filled, QStringLiteral("open_in_new"));
    _oauthButton->setObjectName(QStringLiteral("oauthButton"));
    _oauthBlock = vbox({_oauthButton, orDivider()}, 12);
    auto* tokenPage = new detail::KitButton(QStringLiteral("Create a token on GitHub"), detail::ButtonKind::text);
    tokenPage->setGlyph(QStringLiteral("open_in_new"));
    tokenPage->setObjectName(QStringLiteral("tokenPageButton"));
    _tokenField = new QLineEdit;
    _tokenField->setObjectName(QStringLiteral("tokenField"));
    _tokenField->setEchoMode(QLineEdit::Password);
    _tokenField->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    _tokenField->setPlaceholderText(QStringLiteral("ghp_..."));
    _tokenField->setAccessibleName(QStringLiteral("Use a personal access token"));
    // Asks input methods not to predict words or capitalise, since a changed letter would make a
    // different token.
    _tokenField->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhHiddenText | Qt::ImhNoPredictiveText
                                     | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    _tokenField->setContextMenuPolicy(Qt::NoContextMenu);
    dropWhiteSpace(_tokenField);
    _connectError = paragraph({}, TextStyle::bodySmall, &HalvoColors::danger);
    _connectError->setObjectName(QStringLiteral("connectError"));
    _connectButton = wideButton(QStringLiteral("Connect"), detail::ButtonKind::filled);
    _connectButton->setObjectName(QStringLiteral("connectButton"));
    _connectView = vbox({paragraph(QStringLiteral("Connect your GitHub account"), TextStyle::titleLarge),
                         paragraph(QStringLiteral("Lets Ostrim show your repositories, create development servers, and post "
                                                  "commits and pull requests into channels."),
                                   TextStyle::bodyMedium, &HalvoColors::textSecondary),
                         _oauthBlock, paragraph(QStringLiteral("Use a personal access token"), TextStyle::titleSmall),
                         paragraph(QStringLiteral("Create a token on GitHub with the \"repo\" scope, then paste it here. It "
                                                  "is stored encrypted and only used for your own repositories."),
                                   TextStyle::bodySmall, &HalvoColors::textSecondary),
                         hbox({tokenPage}, 0), _tokenField, _connectError, _connectButton},
                        12);
    layout->addWidget(_connectView);

    // The linked view.
    _connectedAs = paragraph({}, TextStyle::titleMedium);
    _connectedAs->setObjectName(QStringLiteral("connectedAs"));
    auto* account = vbox({_connectedAs, paragraph(QStringLiteral("Ostrim can list your repositories and set up development servers."),
                                                  TextStyle::bodySmall, &HalvoColors::textSecondary)},
                         2);
    // Each view has its own error label, because a label inside a hidden view could not be seen.
    // redraw() gives both the same text.
    _linkedError = paragraph({}, TextStyle::bodySmall, &HalvoColors::danger);
    _linkedError->setObjectName(QStringLiteral("linkedError"));
    _disconnectButton = new detail::KitButton(QStringLiteral("Disconnect"), detail::ButtonKind::outlined);
    _disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    QWidget* accountRow =
        hbox({new detail::GlyphView(QStringLiteral("check_circle"), 28, &HalvoColors::statusOnline, QSize(32, 32)), account}, 12, false);
    // The text column takes the spare width, which its wrapped paragraphs need, while the check
    // mark stays at its fixed size.
    static_cast<QHBoxLayout*>(accountRow->layout())->setStretch(1, 1);
    _linkedView = vbox({accountRow, _linkedError, hbox({_disconnectButton}, 0)}, 12);
    layout->addWidget(_linkedView);

    // The tasks these slots start are dropped and nobody awaits them, so each coroutine catches
    // the failures of its own request and turns them into an error text.
    connect(_oauthButton, &QAbstractButton::clicked, this, [this] { _startOAuth(); });
    connect(tokenPage, &QAbstractButton::clicked, this, [this] { openWebLink(_container, githubTokenPageUrl()); });
    connect(_tokenField, &QLineEdit::returnPressed, this, [this] { _connectWithToken(); });
    connect(_connectButton, &QAbstractButton::clicked, this, [this] { _connectWithToken(); });
    connect(_disconnectButton, &QAbstractButton::clicked, this, [this] { _disconnect(); });
    // Sets a consistent first state, and must come after the views are in the layout: showing a
    // widget that has no parent would open it as a window of its own.
    redraw();
    _loadStatus();
}

// Applies the whole state to the widgets and changes none of it, so it can be called after any
// change and as often as needed. Loading wins over connected: while it is set, both other views
// are hidden.
void GitHubConnectScreen::redraw()
{
    _spinner->setVisible(_loading);
    _connectView->setVisible(!_loading && !_connected);
    _linkedView->setVisible(!_loading && _connected);
    _oauthBlock->setVisible(_oauthAvailable);
    _oauthButton->setEnabled(!_busy);
    _connectButton->setBusy(_busy);
    _connectButton->setEnabled(!_busy);
    _disconnectButton->setEnabled(!_busy);
    for (detail::TextLabel* label : {_connectError, _linkedError}) {
        label->setText(_error.value_or(QString()));
        label->setVisible(_error.has_value());
    }
    _connectedAs->setText(QStringLiteral("Connected as ") + _githubUsername.value_or(QStringLiteral("your account")));
}

// Reads the link status and picks the view from it. On failure only the error changes: the
// connected flag, the name and the sign-in option keep their last values, so the view shown before
// the load comes back with the message in it.
QCoro::Task<> GitHubConnectScreen::_loadStatus()
{
    QPointer<GitHubConnectScreen> self(this);
    _loading = true;
    redraw();
    try {
        const GitHubLinkStatus status = co_await _container.read(gitHubLinkProvider.ref()).status();
        if (!self) {
            co_return;
        }
        _connected = status.connected;
        _oauthAvailable = status.oauthAvailable;
        _githubUsername = status.username;
        // A status that loads tells the truth now: an older failure no longer stands.
        _error.reset();
    } catch (...) {
        if (!self) {
            co_return;
        }
        _error = QStringLiteral("Could not reach the server.");
    }
    _loading = false;
    redraw();
    // The field was hidden behind the spinner when the dialog opened.
    if (!_connected && !_tokenFocused) {
        _tokenFocused = true;
        _tokenField->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<> GitHubConnectScreen::_startOAuth()
{
    QPointer<GitHubConnectScreen> self(this);
    _error.reset();
    redraw();
    bool failed = false;
    try {
        const std::optional<QString> url = co_await _container.read(gitHubLinkProvider.ref()).signInAddress();
        // Without an address the attempt ends quietly, with no error shown.
        if (!self || !url) {
            co_return;
        }
        // Only a web address is handed over; the address itself is never written anywhere.
        failed = !openWebLink(_container, *url);
    } catch (...) {
        // Only a local is set here, because the screen may already be gone; the check below
        // decides whether the error can be shown.
        failed = true;
    }
    if (self && failed) {
        _error = QStringLiteral("Could not start GitHub sign-in.");
        redraw();
    }
}

// Sends the token and then loads the status. A refused token stays in the field, so the user can
// correct it and try again.
QCoro::Task<> GitHubConnectScreen::_connectWithToken()
{
    const QString token = _tokenField->text().trimmed();
    // Return held in the field while the request runs must not send it again.
    if (token.isEmpty() || _busy) {
        co_return;
    }
    QPointer<GitHubConnectScreen> self(this);
    _busy = true;
    _error.reset();
    redraw();
    try {
        co_await _container.read(gitHubLinkProvider.ref()).connectToken(token);
    } catch (...) {
        if (self) {
            _error = messageFor(std::current_exception());
            _busy = false;
            redraw();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Cleared as soon as the server has accepted it, so the token does not linger in a field that
    // the linked view hides.
    _tokenField->clear();
    // Busy stays set during this load, so a second request cannot start in between. The load may
    // also outlive the screen, hence the new check after it.
    co_await _loadStatus();
    if (self) {
        _busy = false;
        redraw();
    }
}

// Unlinks the account. If that fails, the status is not loaded again and the linked view stays,
// with the error in it.
QCoro::Task<> GitHubConnectScreen::_disconnect()
{
    if (_busy) {
        co_return;
    }
    QPointer<GitHubConnectScreen> self(this);
    _busy = true;
    _error.reset();
    redraw();
    bool failed = false;
    try {
        co_await _container.read(gitHubLinkProvider.ref()).disconnect();
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        _error = QStringLiteral("Could not disconnect.");
    } else {
        co_await _loadStatus();
        if (!self) {
            co_return;
        }
    }
    _busy = false;
    redraw();
}

AppDialog* makeGitHubConnectDialog(state::Container& container)
{
    AppDialogOptions options;
    options.icon = QStringLiteral("code");
    options.width = 560;
    options.scrollable = true;
    // The constructor already starts the status request, so the answer may be on its way before
    // the dialog is shown.
    auto* screen = new GitHubConnectScreen(container);
    auto* dialog = new AppDialog(QStringLiteral("GitHub"), screen, options);
    // Once inside the frame: the frame remembers which field to focus when it opens.
    screen->tokenField()->setFocus();
    return dialog;
}

QCoro::Task<> showGitHubConnectDialog(QWidget* context, state::Container& container)
{
    co_await showDialog(context, makeGitHubConnectDialog(container));
}

} // namespace ostrim
