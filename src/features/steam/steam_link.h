#pragma once

#include <chrono>
#include <optional>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "core/state/fetch_sequence.h"

class QTimer;

namespace ostrim {

// Linking the signed-in user's Steam account: the link status, a browser sign-in whose
// end is noticed by polling the status, pasting a profile link or SteamID64, and
// unlinking. It holds what the Steam dialog shows and tells it of every change; results
// that arrive after close() (or after it is gone) change nothing.
//
// Status checks may overlap (the poll does not wait for the previous one): each is
// numbered, and a result older than the last one applied is dropped, so a slow "not
// linked" cannot undo a newer "linked".
class SteamLinkFlow : public QObject {
    Q_OBJECT
public:
    // Addresses open through the application's one launcher (http and https only).
    struct Options {
        std::chrono::milliseconds pollInterval{3000};
        int maxChecks = 60;
    };

    SteamLinkFlow(state::Container& container, Options options, QObject* parent = nullptr);
    explicit SteamLinkFlow(state::Container& container, QObject* parent = nullptr);
    ~SteamLinkFlow() override;

    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    bool connected() const { return _connected; }
    bool waitingForBrowser() const { return _waitingForBrowser; }
    bool browserFailed() const { return _browserFailed; }
    bool timedOut() const { return _timedOut; }
    bool polling() const;
    const std::optional<QString>& pollError() const { return _pollError; }
    const std::optional<QString>& signInUrl() const { return _signInUrl; }
    const std::optional<QString>& personaName() const { return _personaName; }
    const std::optional<QString>& steamId64() const { return _steamId64; }
    const std::optional<QString>& avatarUrl() const { return _avatarUrl; }
    const std::optional<QString>& profileUrl() const { return _profileUrl; }
    const std::optional<QString>& error() const { return _error; }

    // GET "/steam/status". A background check reports failures in pollError (the first
    // one stays until a check succeeds); a foreground one shows the spinner meanwhile and
    // reports failures in error.
    QCoro::Task<> loadStatus(bool background = false);
    // Asks for the sign-in address, opens it and polls the status until it is linked or
    // the checks run out.
    QCoro::Task<> startSteamSignIn();
    // After a time-out: checks again and, when still not linked, starts a new sign-in.
    QCoro::Task<> retrySignIn();
    // Sends the trimmed text; nothing for an empty one. profileAccepted() on success.
    QCoro::Task<> linkProfile(QString text);
    QCoro::Task<> disconnect();
    void stopPolling();
    // The dialog closed: the poll stops and nothing arriving later changes anything.
    void close();
    bool isClosed() const { return _closed; }

Q_SIGNALS:
    void changed();
    void profileAccepted();

private:
    void startPolling();
    void onTick();
    bool open(const QString& address);

    state::Container& _container;
    Options _options;
    QTimer* _pollTimer = nullptr;
    int _ticks = 0;
    state::FetchSequence _checks;
    bool _closed = false;

    bool _loading = true;
    bool _busy = false;
    bool _connected = false;
    bool _waitingForBrowser = false;
    bool _browserFailed = false;
    bool _timedOut = false;
    std::optional<QString> _pollError;
    std::optional<QString> _signInUrl;
    std::optional<QString> _personaName;
    std::optional<QString> _steamId64;
    std::optional<QString> _avatarUrl;
    std::optional<QString> _profileUrl;
    std::optional<QString> _error;
};

} // namespace ostrim
