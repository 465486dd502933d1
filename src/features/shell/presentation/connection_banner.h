#pragma once

#include <optional>

#include <QWidget>

#include "core/network/connection_state.h"
#include "core/state/container.h"

class QAbstractButton;

namespace ostrim {

namespace detail {
class ElidedLabel;
}

// What the banner says for a connection state and the client's count of reconnect
// attempts; nothing while connecting or connected.
std::optional<QString> connectionBannerText(ConnectionState state, int attempts);

// The strip above the panes while the realtime connection is lost, with "Retry now".
// Hidden (no height) otherwise.
class ConnectionBanner : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionBanner(state::Container& container, QWidget* parent = nullptr);

    QString text() const;
    QAbstractButton* retryButton() const { return _retry; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _refresh();

    state::Container& _container;
    state::Watch _watch;
    detail::ElidedLabel* _label;
    QAbstractButton* _retry;
    bool _refreshQueued = false;
};

} // namespace ostrim
