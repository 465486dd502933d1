#include "core/voice_room/screen_capture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ostrim::voice {

namespace {

QString sourceIdOf(int index)
{
    return QStringLiteral("screen:%1").arg(index);
}

} // namespace

QList<CaptureSource> listCaptureSources()
{
    QList<CaptureSource> sources;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        CaptureSource source;
        source.id = sourceIdOf(i);
        source.name = screens[i]->name();
        source.type = CaptureSource::Type::screen;
        const QPixmap picture = screens[i]->grabWindow(0);
        if (!picture.isNull()) {
            QBuffer buffer(&source.thumbnail);
            buffer.open(QIODevice::WriteOnly);
            picture.scaled(320, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
        }
        sources.append(source);
    }
    return sources;
}

QScreen* screenForSource(const std::optional<QString>& sourceId)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (sourceId) {
        for (int i = 0; i < screens.size(); ++i) {
            if (*sourceId == sourceIdOf(i)) {
                return screens[i];
            }
        }
    }
    return QGuiApplication::primaryScreen();
}

QString windowSourceId(quintptr window)
{
    return QStringLiteral("window:%1").arg(window);
}

std::optional<quintptr> windowForSource(const std::optional<QString>& sourceId)
{
    static const QString prefix = QStringLiteral("window:");
    if (!sourceId || !sourceId->startsWith(prefix)) {
        return std::nullopt;
    }
    bool ok = false;
    const quintptr window = sourceId->mid(prefix.size()).toULongLong(&ok);
    return ok && window ? std::optional<quintptr>(window) : std::nullopt;
}

ScreenGrabber::ScreenGrabber(QScreen* screen, QSize maxSize, double fps, quintptr window, QObject* parent)
    : QObject(parent), _screen(screen), _maxSize(maxSize), _window(window)
{
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(int(std::lround(1000.0 / std::max(1.0, fps))));
    connect(&_timer, &QTimer::timeout, this, &ScreenGrabber::grab);
}

void ScreenGrabber::start()
{
    grab();
    _timer.start();
}

void ScreenGrabber::stop()
{
    _timer.stop();
}

QSize ScreenGrabber::frameSize(QSize screenSize, QSize maxSize)
{
    QSize size = screenSize;
    if (maxSize.isValid() && (size.width() > maxSize.width() || size.height() > maxSize.height())) {
        size = size.scaled(maxSize, Qt::KeepAspectRatio);
    }
    return QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
}

void ScreenGrabber::grab()
{
    if (!_screen) {
        return;
    }
    const QPixmap picture = _screen->grabWindow(WId(_window));
    if (picture.isNull()) {
        return;
    }
    const QSize size = frameSize(picture.size(), _maxSize);
    QImage frame = picture.toImage();
    if (frame.size() != size) {
        frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    Q_EMIT frameGrabbed(frame.convertToFormat(QImage::Format_RGBA8888));
}

} // namespace ostrim::voice
