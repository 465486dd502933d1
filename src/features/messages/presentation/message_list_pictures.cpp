// The pictures of the rows and what their arrival repaints or measures again.
#include "features/messages/presentation/message_list_pictures.h"

#include <QTimer>
#include <QPointer>
#include <QUrl>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/platform/image_loader.h"

namespace ostrim {

MessageListView::Pictures::Pictures(MessageListView* view) : _view(view) {}

QPixmap MessageListView::Pictures::picture(const QString& url, QSize size, bool round, qreal cornerRadius)
{
    PictureSpec spec;
    spec.url = QUrl(url);
    spec.size = size;
    spec.devicePixelRatio = _view->devicePixelRatioF();
    spec.circle = round;
    spec.cornerRadius = cornerRadius;
    QPointer<MessageListView> view(_view);
    return ImageLoader::shared().picture(spec, _view, [view, url] {
        if (view) {
            view->pictureArrived(url);
        }
    });
}

std::optional<QSize> MessageListView::Pictures::naturalSize(const QString& url)
{
    QPointer<MessageListView> view(_view);
    const QUrl address(url);
    return ImageLoader::shared().naturalSize(address, _view, [view, address] {
        if (view) {
            view->pictureSizeArrived(address);
        }
    });
}

void MessageListView::pictureSizeArrived(const QUrl& url)
{
    // Coalesced: sizes of several pictures often arrive in one go.
    _sizedPictures.insert(url);
    if (_sizedPictures.size() > 1) {
        return; // a pass is queued already
    }
    QTimer::singleShot(0, this, [this] {
        const QSet<QUrl> sized = std::exchange(_sizedPictures, {});
        // Only rows whose height waited for one of these change; the others keep their layouts
        // (laying a row out again costs its whole text layout on this thread). Addresses are
        // compared as the loader keys them: it tells the view once per picture, with the
        // address as the first row that asked wrote it.
        bool dropped = false;
        for (auto it = _layouts.begin(); it != _layouts.end();) {
            const Message& m = it->second->message();
            const bool waits = std::any_of(m.attachments.cbegin(), m.attachments.cend(), [&](const Attachment& a) {
                return detail::needsNaturalSize(a, _settings) && sized.contains(QUrl(a.url));
            });
            dropped |= waits;
            it = waits ? _layouts.erase(it) : std::next(it);
        }
        if (dropped) {
            afterChange();
        }
    });
}

void MessageListView::pictureArrived(const QString& url)
{
    _arrivedPictures.insert(url);
    if (_arrivedPictures.size() > 1) {
        return; // a repaint is queued already
    }
    QTimer::singleShot(0, this, [this] {
        const QSet<QString> arrived = std::exchange(_arrivedPictures, {});
        auto shows = [&arrived](const Message& m) {
            if (m.authorAvatarUrl && arrived.contains(*m.authorAvatarUrl)) {
                return true;
            }
            if (m.replyTo && m.replyTo->authorAvatarUrl && arrived.contains(*m.replyTo->authorAvatarUrl)) {
                return true;
            }
            return std::any_of(m.attachments.cbegin(), m.attachments.cend(),
                               [&arrived](const Attachment& a) { return arrived.contains(a.url); });
        };
        // Only the rows on screen that show one of them; the others draw it when they come.
        for (auto [first, last] = visibleRows(); first <= last && first >= 0; ++first) {
            if (shows(_messages.at(first))) {
                viewport()->update(rowRect(first));
            }
        }
    });
}

} // namespace ostrim
