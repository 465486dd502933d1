#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QLineEdit;

namespace ostrim {

class AppDialog;

namespace detail {
class KitButton;
class TextLabel;
}

// The body of the "GitHub" dialog: links the signed-in user's GitHub account by the browser
// sign-in the backend offers or by a personal access token, and shows the linked account
// with "Disconnect". The token is typed into a password field, sent once, never logged or
// kept, and cleared after it was accepted.
class GitHubConnectScreen : public QWidget {
    Q_OBJECT
public:
    explicit GitHubConnectScreen(state::Container& container, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    bool isConnected() const { return _connected; }
    const std::optional<QString>& error() const { return _error; }
    QLineEdit* tokenField() const { return _tokenField; }

    // The failure text of a token that was not accepted, by the failure's status code.
    static QString messageFor(std::exception_ptr failure);

private:
    QCoro::Task<> _loadStatus();
    QCoro::Task<> _startOAuth();
    QCoro::Task<> _connectWithToken();
    QCoro::Task<> _disconnect();
    void redraw();

    state::Container& _container;
    bool _loading = true;
    bool _busy = false;
    bool _connected = false;
    bool _oauthAvailable = false;
    std::optional<QString> _githubUsername;
    std::optional<QString> _error;
    bool _tokenFocused = false;

    QWidget* _spinner;
    QWidget* _connectView;
    QWidget* _linkedView;
    QWidget* _oauthBlock;
    QLineEdit* _tokenField;
    detail::TextLabel* _connectError;
    detail::TextLabel* _linkedError;
    detail::KitButton* _oauthButton;
    detail::KitButton* _connectButton;
    detail::KitButton* _disconnectButton;
    detail::TextLabel* _connectedAs;
};

// Opens the "GitHub" dialog over the window of `context`; completes when it closes. The
// settings page's GitHub row calls it.
QCoro::Task<> showGitHubConnectDialog(QWidget* context, state::Container& container);
// The dialog frame around a fresh GitHubConnectScreen (tests and the gallery open it themselves).
AppDialog* makeGitHubConnectDialog(state::Container& container);

} // namespace ostrim
