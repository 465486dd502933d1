#pragma once

#include <optional>

#include <QImage>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace ostrim::detail {

// Draws `image` to cover `area`: scaled to fill it, centred, the overhang cut off by the
// painter's clip.
void paintCovering(QPainter& p, const QImage& image, const QRectF& area);

// A picture fetched for one widget and drawn to cover an area: scaled to fill it, centred,
// the overhang cut off by the painter's clip. Empty until the picture arrives.
class CoverPicture {
public:
    // Asks for `url` when it can be fetched at all; `owner` repaints when the picture comes,
    // and a picture that comes after the owner has gone is dropped.
    void fetch(const std::optional<QString>& url, QWidget* owner);
    bool isNull() const { return _image.isNull(); }
    void paint(QPainter& p, const QRectF& area) const;

private:
    QImage _image;
};

} // namespace ostrim::detail
