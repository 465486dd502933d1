#pragma once

#include <memory>
#include <optional>

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include "core/state/container.h"
#include "shared/models/message.h"

namespace ostrim {

namespace detail {
class FocusParking;
}

// The card of a dev-agent message, drawn instead of the message text: the status, plan,
// change, checks or pull-request card, picked by the metadata's "kind". The message list
// may destroy and rebuild it at any time; what outlives it (the running action, the
// unfolded patch) lives in agentCardProvider keyed by the message id.
class AgentCard : public QWidget {
    Q_OBJECT
public:
    // True for metadata whose "kind" is a text naming one of the five agent kinds.
    static bool canRender(const std::optional<QJsonObject>& metadata);

    AgentCard(state::Container& container, const Message& message, QWidget* parent = nullptr);
    ~AgentCard() override;

    const QString& kind() const { return _kind; }
    // Whether the payload was read; otherwise the card is one muted line.
    bool isSupported() const { return _supported; }

    // As wide as a card may be; narrower only where the message column is.
    QSize sizeHint() const override;

private:
    void rebuild();

    state::Container& _container;
    QString _messageId;
    QJsonObject _metadata;
    QString _kind;
    bool _supported = false;
    state::Watch _watch;
    QPointer<QWidget> _content;
    // The card is built anew on every change: the focus moves on to the new button.
    std::unique_ptr<detail::FocusParking> _parking;
};

} // namespace ostrim
