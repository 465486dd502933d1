#pragma once

#include <memory>
#include <optional>

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QVBoxLayout;

namespace ostrim {

namespace detail {
class FocusParking;
class KitButton;
class TextLabel;
} // namespace detail

class BindingTile;

// The repositories bound to a server, each with "Re-sync" (which sets up the branch
// channels when they are missing). Embedded under "LINKED REPOSITORY" (or "REPOSITORIES")
// in the server settings; it loads when built and is as high as its content, so the host
// scrolls. Its parts are built once and changed in place (a binding keeps its card across
// reloads), so the keyboard focus waits on the panel while the list reloads and goes back to
// the button pressed.
class GitHubWebhookSetup : public QWidget {
    Q_OBJECT
public:
    GitHubWebhookSetup(state::Container& container, QString serverId, QWidget* parent = nullptr);
    ~GitHubWebhookSetup() override;

    const QString& serverId() const { return _serverId; }
    bool isLoading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const QJsonArray& webhooks() const { return _webhooks; }
    bool isResyncing(const QString& bindingId) const { return _resyncing.contains(bindingId); }
    // How many bindings the panel lists now (none while it loads or after a failure).
    int shownCount() const;

    // Without both "create" and "delete" among its events a binding has no branch channels.
    static bool lacksBranchChannels(const QJsonObject& binding);
    // The toast after a re-sync: its text and whether it reports a failure.
    struct Outcome {
        QString text;
        bool failed = false;
    };
    static Outcome resyncOutcome(const std::optional<QString>& status);
    static Outcome resyncFailure(std::exception_ptr failure);

Q_SIGNALS:
    void shownCountChanged(int count);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _resync(QJsonObject binding);
    void redraw();
    void syncTiles();

    state::Container& _container;
    QString _serverId;
    bool _loading = true;
    std::optional<QString> _error;
    QJsonArray _webhooks;
    QSet<QString> _resyncing;
    quint64 _loads = 0;
    QPointer<QWidget> _spinner;
    QWidget* _errorBox;
    detail::TextLabel* _errorText;
    QWidget* _emptyBox;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    QList<BindingTile*> _tiles;
    std::unique_ptr<detail::FocusParking> _parking;
};

} // namespace ostrim
