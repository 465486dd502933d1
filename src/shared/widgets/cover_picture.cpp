/*
 * Fetches a picture through the shared loader and paints it centred over an area.
 */
#include "shared/widgets/cover_picture.h"

#include <QPainter>
#include <QRectF>
#include <QUrl>
#include <QWidget>

#include "core/platform/image_loader.h"

namespace ostrim::detail {

void CoverPicture::fetch(const std::optional<QString>& url, QWidget* owner)
{
    // An earlier picture stays in place when the new address is missing or cannot be fetched.
    if (!url || !ImageLoader::shared().isFetchable(QUrl(*url))) {
        return;
    }
    // The callback writes into this object, so it must live as long as `owner`, for instance as
    // its member.
    ImageLoader::shared().fetch(QUrl(*url), owner, [this, owner](const QImage& image) {
        _image = image;
        owner->update();
    });
}

void paintCovering(QPainter& p, const QImage& image, const QRectF& area)
{
    if (image.isNull()) {
        return;
    }
    // A 200x100 image over a 50x50 area becomes 100x50 and starts 25 left of it.
    const QSize scaled = image.size().scaled(area.size().toSize(), Qt::KeepAspectRatioByExpanding);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(area.x() + (area.width() - scaled.width()) / 2, area.y() + (area.height() - scaled.height()) / 2,
                       scaled.width(), scaled.height()),
                image);
    p.restore();
}

void CoverPicture::paint(QPainter& p, const QRectF& area) const { paintCovering(p, _image, area); }

} // namespace ostrim::detail
