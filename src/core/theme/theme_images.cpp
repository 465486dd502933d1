#include "core/theme/theme_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QStandardPaths>
#include <QtGlobal>

#include <png.h>

#include "core/startup/first_frame.h"
#include "core/theme/halvo_style.h"

namespace ostrim::detail {

namespace {

constexpr int kSize = 12;

bool writeChevron(const QString& path, Qt::ArrowType direction, const QColor& color, int scale)
{
    QImage image(kSize * scale, kSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        HalvoStyle::paintChevron(p, QRectF(0, 0, image.width(), image.height()), direction, color);
    }
    // Encoded by libpng itself: QImage::save loads every image-format plugin (and their
    // libraries) to ask whether one would rather write PNG, a cost paid before the first frame.
    // 0xAARRGGBB words, i.e. B, G, R, A bytes on little-endian machines.
    image.convertTo(QImage::Format_ARGB32);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width());
    png.height = png_uint_32(image.height());
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    const QByteArray file = QFile::encodeName(path);
    const bool written = png_image_write_to_file(&png, file.constData(), 0, image.constBits(),
                                                 png_int_32(image.bytesPerLine()), nullptr) != 0;
    png_image_free(&png);
    return written;
}

} // namespace

QString chevronImageUrl(Qt::ArrowType direction, const QColor& color)
{
    static const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/theme");
    static const bool dirReady = QDir().mkpath(dir);
    if (!dirReady) {
        return QStringLiteral("none");
    }
    const char* name = direction == Qt::UpArrow ? "up" : direction == Qt::DownArrow ? "down"
                     : direction == Qt::LeftArrow ? "left" : "right";
    const QString base = QStringLiteral("%1/chevron_%2_%3").arg(dir, QLatin1String(name)).arg(color.rgba(), 8, 16, QLatin1Char('0'));
    const QString file = base + QStringLiteral(".png");
    const QString file2x = base + QStringLiteral("@2x.png");
    const auto write = [=] {
        return (QFileInfo::exists(file) || writeChevron(file, direction, color, 1)) &&
               (QFileInfo::exists(file2x) || writeChevron(file2x, direction, color, 2));
    };
    if (!FirstFrameGate::instance().isOpen()) {
        // The arrows are drawn by combo and spin boxes, which the first screen has none of:
        // painting and writing them waits for its frame, before anything made after it can
        // draw them. A file that cannot be written then leaves the arrow undrawn, as "none"
        // would.
        static QSet<QString> pending;
        if (!pending.contains(file) && !(QFileInfo::exists(file) && QFileInfo::exists(file2x))) {
            pending.insert(file);
            afterFirstFrame(qApp, [write, file] {
                pending.remove(file);
                write();
            });
        }
    } else if (!write()) {
        return QStringLiteral("none");
    }
    return QStringLiteral("url(\"%1\")").arg(file);
}

} // namespace ostrim::detail
