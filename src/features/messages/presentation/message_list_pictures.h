#pragma once

#include <functional>
#include <optional>

#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "features/messages/presentation/message_row.h"

namespace ostrim::detail {

// The pictures of the rows, through the shared loader: decoded and scaled off the UI thread
// to the boxes they fill. What arrives is told in one go a turn later, as several pictures
// often arrive together: the pictures that came (the rows that show them are painted again)
// and the addresses whose sizes were learnt (the rows that waited for them are laid out again).
class MessageListPictures : public RowPictures {
public:
    using Arrived = std::function<void(const QSet<QString>& urls)>;
    using Sized = std::function<void(const QSet<QUrl>& urls)>;

    MessageListPictures(QWidget& view, Arrived arrived, Sized sized);

    QPixmap picture(const QString& url, QSize size, bool round, qreal cornerRadius) override;
    std::optional<QSize> naturalSize(const QString& url) override;

private:
    void pictureArrived(const QString& url);
    void sizeArrived(const QUrl& url);

    QWidget& _view;
    Arrived _arrived;
    Sized _sized;
    QSet<QString> _arrivedPictures;
    QSet<QUrl> _sizedPictures; // whose sizes came since the last pass
};

} // namespace ostrim::detail
