#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QPlainTextEdit;

namespace ostrim {

class AppDialog;

namespace detail {
class KitButton;
class TextLabel;
}

// The body of the "Live match tracking" dialog of a game channel: asks the backend for
// the game's state-integration config of the signed-in user and this channel, shows it
// with where to save it, and copies it. The config carries the address with which the
// game posts as the user: it is shown and copied on request, never logged or kept.
// Without a linked Steam account it offers the Steam dialog instead.
class GsiSetupDialog : public QWidget {
    Q_OBJECT
public:
    // `opener` is where the Steam dialog opens from when this one hands over to it.
    GsiSetupDialog(state::Container& container, QString channelId, QWidget* opener = nullptr, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    bool needsSteamLink() const { return _needsSteamLink; }
    bool isCopied() const { return _copied; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<QString>& filename() const { return _filename; }

    QCoro::Task<> _setup();
    void _copy();

private:
    void redraw();
    void openSteamLink();

    state::Container& _container;
    QString _channelId;
    QPointer<QWidget> _opener;
    bool _loading = true;
    bool _needsSteamLink = false;
    bool _copied = false;
    std::optional<QString> _error;
    std::optional<QString> _filename;
    std::optional<QString> _config;
    // Results of an older request are dropped once "Try again" started a newer one.
    quint64 _requests = 0;

    QWidget* _spinner;
    QWidget* _linkFirstView;
    QWidget* _configView;
    QWidget* _errorView;
    detail::TextLabel* _saveStep;
    QPlainTextEdit* _configText;
    detail::KitButton* _copyButton;
    detail::TextLabel* _errorText;
};

AppDialog* makeGsiSetupDialog(state::Container& container, const QString& channelId, QWidget* opener = nullptr);
// Opens the dialog over the window of `context`; completes when it closes.
QCoro::Task<> showGsiSetupDialog(QWidget* context, state::Container& container, QString channelId);

} // namespace ostrim
