/*
 * Asks the shared image loader for the rows' pictures and sizes, and gathers the answers that come
 * later into two sets of addresses. The first address to enter a set queues a zero timer, later
 * ones join it, and the timer hands the whole set to the owner's callback.
 */
#include "features/messages/presentation/message_list_pictures.h"

#include <QTimer>

#include <utility>

#include "core/platform/image_loader.h"

namespace ostrim::detail {

MessageListPictures::MessageListPictures(QWidget& view, Arrived arrived, Sized sized)
    : _view(view), _arrived(std::move(arrived)), _sized(std::move(sized))
{ }

QPixmap MessageListPictures::picture(const QString& url, QSize size, bool round, qreal cornerRadius)
{
    PictureSpec spec;
    spec.url = QUrl(url);
    spec.size = size;
    spec.devicePixelRatio = _view.devicePixelRatioF();
    spec.circle = round;
    spec.cornerRadius = cornerRadius;
    // The view owns this: while it is there, so is this.
    QPointer<QWidget> view(&_view);
    return ImageLoader::shared().picture(spec, &_view, [this, view, url] {
        if (view) {
            pictureArrived(url);
        }
    });
}

std::optional<QSize> MessageListPictures::naturalSize(const QString& url)
{
    QPointer<QWidget> view(&_view);
    const QUrl address(url);
    return ImageLoader::shared().naturalSize(address, &_view, [this, view, address] {
        if (view) {
            sizeArrived(address);
        }
    });
}

void MessageListPictures::sizeArrived(const QUrl& url)
{
    _sizedPictures.insert(url);
    if (_sizedPictures.size() > 1) {
        return; // a pass is queued already
    }
    // The set is emptied before the callback runs, so an address that comes in during the callback
    // starts a new set and queues its own pass. The view is the timer's context: if it goes first,
    // nothing is called.
    QTimer::singleShot(0, &_view, [this] { _sized(std::exchange(_sizedPictures, {})); });
}

void MessageListPictures::pictureArrived(const QString& url)
{
    _arrivedPictures.insert(url);
    if (_arrivedPictures.size() > 1) {
        return; // a repaint is queued already
    }
    QTimer::singleShot(0, &_view, [this] { _arrived(std::exchange(_arrivedPictures, {})); });
}

} // namespace ostrim::detail
