#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

namespace ostrim::test {

// Why `part` of the picture shows nothing (no pixels, or every pixel the same colour), or an
// empty string when it shows something.
inline QString blankness(const QImage& picture, const QRect& part)
{
    const QRect inside = part.intersected(picture.rect());
    if (inside.isEmpty()) {
        return QStringLiteral("has no pixels");
    }
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(inside.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (line[x] != first) {
                return {};
            }
        }
    }
    return QStringLiteral("is one flat colour (#%1)").arg(first, 8, 16, QLatin1Char('0'));
}

// Grabs a view that a person is to look at to `file` beside the test binary, once it is
// known to have rendered: shown, with a size, and not one flat colour within the picture.
// `from` is the widget grabbed (the view itself when null): all of it when `margin` is
// negative, else the view's place in it grown by `margin`. Returns why the grab is no
// picture of the view, or an empty string.
inline QString grabView(QWidget* view, const QString& file, QWidget* from = nullptr, int margin = -1)
{
    if (!view) {
        return QStringLiteral("%1: no view to grab").arg(file);
    }
    const QString what = QStringLiteral("%1 (%2 %3)").arg(file, QString::fromLatin1(view->metaObject()->className()),
                                                        view->objectName());
    if (!view->isVisible()) {
        return what + QStringLiteral(" is not shown");
    }
    if (view->width() <= 0 || view->height() <= 0) {
        return what + QStringLiteral(" has no size (%1x%2)").arg(view->width()).arg(view->height());
    }
    if (!from) {
        from = view;
    }
    // The view's place in `from`, and the part of `from` the picture takes.
    const QRect place(view->mapTo(from, QPoint(0, 0)), view->size());
    const QRect area = margin < 0 ? from->rect() : place.adjusted(-margin, -margin, margin, margin);
    const QPixmap shot = from->grab(area);
    if (shot.isNull()) {
        return what + QStringLiteral(": the grab is empty");
    }
    const qreal ratio = shot.devicePixelRatio();
    const QRect inPicture = place.translated(-area.topLeft()).intersected(QRect(QPoint(0, 0), area.size()));
    const QRect scaled(QPoint(qRound(inPicture.x() * ratio), qRound(inPicture.y() * ratio)),
                       QSize(qRound(inPicture.width() * ratio), qRound(inPicture.height() * ratio)));
    const QImage picture = shot.toImage();
    if (const QString blank = blankness(picture, scaled); !blank.isEmpty()) {
        return what + QLatin1Char(' ') + blank;
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(file);
    if (!picture.save(path)) {
        return what + QStringLiteral(": could not write ") + path;
    }
    qInfo("%s", qPrintable(path));
    return {};
}

} // namespace ostrim::test

// Fails the test with the failure a grab returns (grabView, or a helper built on it).
#define OSTRIM_VERIFY_GRAB(grab)                                                                   \
    do {                                                                                           \
        const QString ostrimGrabFailure = (grab);                                                  \
        QVERIFY2(ostrimGrabFailure.isEmpty(), qPrintable(ostrimGrabFailure));                      \
    } while (false)
