#pragma once

#include <memory>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "shared/models/channel.h"

class QVBoxLayout;

namespace ostrim {

struct WebhookInfo;

// The server's text channels, category by category, each in its order: the channels a
// webhook can post into.
QList<Channel> webhookChannels(const QList<ChannelCategory>& categories);
// "#name" of the webhook's channel, or "Unknown channel".
QString webhookChannelText(const QList<ChannelCategory>* categories, const QString& channelId);

// Opens "Bots & webhooks" for the server; completes when it closes.
QCoro::Task<> showWebhooksDialog(QWidget* context, state::Container& container, QString serverId);

// The dialog that shows a new webhook's address, the only time the client holds it.
QCoro::Task<> showWebhookAddressDialog(QWidget* context, QString url);

namespace detail {

class FocusParking;

// The list area of the dialog: spinner, error view, "No webhooks yet." or the rows.
class WebhookList : public QWidget {
    Q_OBJECT
public:
    WebhookList(state::Container& container, QString serverId, QWidget* parent = nullptr);
    ~WebhookList() override;
    QString shown() const { return _kind; }
    // The channel texts of the rows shown, in order.
    QStringList rowTexts() const;

    QCoro::Task<> _create();

private:
    void refresh();
    QWidget* row(const WebhookInfo& webhook);

    state::Container& _container;
    QString _serverId;
    state::Watch _watch;
    state::Watch _channelsWatch;
    QVBoxLayout* _layout;
    std::unique_ptr<FocusParking> _parking;
    QPointer<QWidget> _shown;
    QString _kind;
    QStringList _rowTexts;
};

} // namespace detail

} // namespace ostrim
