/*
 * Lists the screens and turns one into frames at a set rate. ScreenGrabber owns a CaptureWorker,
 * whose thread reads a picture, scales and converts it, calls the sink and then leaves the frame
 * in _newest for showNewest() to emit. Where no reader can be opened, grabHere() takes the
 * pictures on a timer and passes them over through hand(). The worker's three mutexes guard
 * separate exchanges: the sink, the wake-up and the newest frame.
 */
#include "core/voice_room/screen_capture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/voice_room/screen_reader.h"
#if defined(Q_OS_WIN)
#include "core/voice_room/desktop_duplication_win.h"
#endif

namespace ostrim::voice {

namespace {

// The id is a position in the current screen list, so it may name another screen once one is added
// or removed.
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
            // Fits the picture inside 320x180 with its shape kept: 1920x1200 becomes 288x180.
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
    // Zero is refused along with text that is not a number, because a window of 0 means the whole
    // screen to ScreenGrabber.
    return ok && window ? std::optional<quintptr>(window) : std::nullopt;
}

// The capture thread's side: reads (or takes what the UI thread grabbed), scales, converts,
// hands the frame to the sink and keeps the newest for the UI thread.
class CaptureWorker {
public:
    CaptureWorker(QRect area, quintptr window, QSize maxSize, double fps)
        : _area(area), _window(window), _maxSize(maxSize), _fps(std::max(1.0, fps))
    {
    }

    void setSink(ScreenGrabber::FrameSink sink)
    {
        // Waits for a sink call in progress, as deliver() holds this lock while it calls. A sink
        // must therefore not set the sink or stop the grabber itself.
        std::lock_guard lock(_sinkMutex);
        _sink = std::move(sink);
    }

    void run(QPointer<ScreenGrabber> owner, std::function<void()> needGrabs)
    {
        _owner = owner;
        _thread.reset(QThread::create([this, needGrabs = std::move(needGrabs)] { loop(needGrabs); }));
        _thread->setObjectName(QStringLiteral("screen capture"));
        _thread->start();
    }

    // The sink goes first, so a frame still being converted is dropped by deliver(). The wait then
    // keeps this object alive for as long as its thread uses it. _stopping is not set back, so a
    // stopped worker does not run again.
    void stop()
    {
        {
            std::lock_guard lock(_sinkMutex);
            _sink = nullptr;
        }
        {
            std::lock_guard lock(_wakeMutex);
            _stopping = true;
        }
        _wake.notify_all();
        if (_thread) {
            _thread->wait();
            _thread.reset();
        }
    }

    // A picture grabbed on the UI thread, for the fallback.
    void hand(QImage picture)
    {
        {
            std::lock_guard lock(_wakeMutex);
            // Replaces a picture the thread has not taken yet, so slow conversion skips pictures
            // instead of queuing them.
            _handed = std::move(picture);
        }
        _wake.notify_all();
    }

    QImage takeNewest()
    {
        std::lock_guard lock(_newestMutex);
        // Cleared under the same lock that takes the frame, so the next deliver() posts again and
        // no frame is left waiting without a call.
        _posted = false;
        return std::exchange(_newest, QImage());
    }

    std::atomic<int> readsOffThread{-1}; // unknown, no, yes

private:
    void loop(const std::function<void()>& needGrabs)
    {
        // Opened here so that the reader is made, used and destroyed on the capture thread.
        std::unique_ptr<ScreenReader> reader = openScreenReader(_area, _window);
        readsOffThread = reader ? 1 : 0;
        if (!reader) {
            needGrabs();
        }
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / _fps));
        auto due = Clock::now();
        for (;;) {
            QImage raw;
            {
                std::unique_lock lock(_wakeMutex);
                if (reader) {
                    // The predicate ignores the time, so this sleeps until the frame is due unless
                    // stop() wakes it.
                    _wake.wait_until(lock, due, [this] { return _stopping; });
                } else {
                    // No pacing here: the fallback timer on the UI thread sets the rate.
                    _wake.wait(lock, [this] { return _stopping || !_handed.isNull(); });
                    raw = std::exchange(_handed, QImage());
                }
                if (_stopping) {
                    return;
                }
            }
            if (reader) {
                // The next frame is due a period after this one was, not after it was done:
                // the rate holds whatever a frame costs, as long as it costs less than that.
                due += period;
                // A late loop starts counting again from now. With a period of 100 ms and a frame
                // due at 0 that took 250 ms, the next due time would be 200 and becomes 250, so
                // lost periods do not build up.
                if (due < Clock::now()) {
                    due = Clock::now();
                }
                raw = reader->read();
            }
            // A null picture means the read gave nothing; this turn sends no frame.
            if (!raw.isNull()) {
                deliver(convert(raw));
            }
        }
    }

    // Frames are 32-bit RGB, blue first in memory: what the readers give, what the engine takes
    // as it is and what the window draws without converting it first (a picture of another
    // layout is converted once for every paint of it). A frame of the screen's own size is a
    // copy of the reader's memory, which its next read writes over.
    QImage convert(const QImage& raw) const
    {
        const QSize size = ScreenGrabber::frameSize(raw.size(), _maxSize);
        if (raw.size() != size) {
            return raw.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        }
        // The copy is explicit because convertToFormat() returns an image sharing the same pixels
        // when the format already matches.
        return raw.format() == QImage::Format_RGB32 ? raw.copy() : raw.convertToFormat(QImage::Format_RGB32);
    }

    void deliver(QImage frame)
    {
        {
            // Held through the sink call, which is what lets stop() promise that no frame follows.
            // Without a sink the frame also never reaches _newest.
            std::lock_guard lock(_sinkMutex);
            if (!_sink) {
                return;
            }
            _sink(frame);
        }
        std::lock_guard lock(_newestMutex);
        _newest = std::move(frame);
        // At most one showNewest() is queued at a time. While the UI thread is busy, newer frames
        // overwrite _newest and the call already queued picks up the last one.
        if (_posted || !_owner) {
            return;
        }
        _posted = true;
        QMetaObject::invokeMethod(
            _owner.data(),
            [owner = _owner] {
                if (owner) {
                    owner->showNewest();
                }
            },
            Qt::QueuedConnection);
    }

    const QRect _area;
    const quintptr _window;
    const QSize _maxSize;
    const double _fps;
    QPointer<ScreenGrabber> _owner;
    std::unique_ptr<QThread> _thread;
    std::mutex _sinkMutex;
    ScreenGrabber::FrameSink _sink;
    std::mutex _wakeMutex;
    std::condition_variable _wake;
    bool _stopping = false;
    QImage _handed;
    std::mutex _newestMutex;
    QImage _newest;
    bool _posted = false;
};

#if defined(Q_OS_WIN)
namespace {

class DuplicationReader : public ScreenReader {
public:
    explicit DuplicationReader(std::unique_ptr<win::DesktopDuplication> duplication)
        : _duplication(std::move(duplication))
    {
    }
    QImage read() override
    {
        win::DesktopPicture picture;
        if (!_duplication->read(picture)) {
            return {};
        }
        // The image borrows the pixels without copying them, so it holds only until the next read;
        // convert() makes the lasting copy.
        return QImage(picture.pixels, picture.width, picture.height, picture.stride, QImage::Format_RGB32);
    }

private:
    std::unique_ptr<win::DesktopDuplication> _duplication;
};

} // namespace

std::unique_ptr<ScreenReader> openScreenReader(QRect area, quintptr window)
{
    auto duplication = win::openDesktopDuplication(area.x(), area.y(), area.width(), area.height(), window);
    if (!duplication) {
        return nullptr;
    }
    return std::make_unique<DuplicationReader>(std::move(duplication));
}
#endif

ScreenGrabber::ScreenGrabber(QScreen* screen, QSize maxSize, double fps, quintptr window, QObject* parent)
    : QObject(parent), _screen(screen), _maxSize(maxSize), _fps(std::max(1.0, fps)), _window(window)
{
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // The size is turned into device pixels: 1280x720 at a ratio of 1.5 gives 1920x1080.
    const QRect area = screen ? QRect((QPointF(screen->geometry().topLeft()) * ratio).toPoint(), screen->size() * ratio)
                              : QRect();
    _worker = std::make_shared<CaptureWorker>(area, window, maxSize, _fps);
    _fallbackTimer.setTimerType(Qt::PreciseTimer);
    // Whole milliseconds: 30 fps gives 33. The lower bound of 1 fps keeps the division defined and
    // the interval at 1000 or less.
    _fallbackTimer.setInterval(int(std::lround(1000.0 / _fps)));
    connect(&_fallbackTimer, &QTimer::timeout, this, &ScreenGrabber::grabHere);
}

ScreenGrabber::~ScreenGrabber()
{
    stop();
}

void ScreenGrabber::setFrameSink(FrameSink sink)
{
    _worker->setSink(std::move(sink));
}

void ScreenGrabber::start()
{
    if (!_screen) {
        return;
    }
    // Without a reader of its own the thread asks for pictures from here.
    QPointer<ScreenGrabber> self(this);
    _worker->run(self, [self] {
        // Runs on the capture thread, so it posts to the application object and looks at the
        // grabber only once on the UI thread, where it may have gone meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) {
                    self->grabHere();
                    self->_fallbackTimer.start();
                }
            },
            Qt::QueuedConnection);
    });
}

void ScreenGrabber::stop()
{
    _fallbackTimer.stop();
    _worker->stop();
}

bool ScreenGrabber::readsOffThread() const
{
    // Also false while the value is still -1, before the thread has tried to open a reader.
    return _worker->readsOffThread == 1;
}

void ScreenGrabber::showNewest()
{
    const QImage frame = _worker->takeNewest();
    if (!frame.isNull()) {
        Q_EMIT frameGrabbed(frame);
    }
}

QSize ScreenGrabber::frameSize(QSize screenSize, QSize maxSize)
{
    QSize size = screenSize;
    // An invalid maxSize sets no limit. Otherwise 3440x1440 inside 1280x720 scales to 1280x535,
    // and clearing the lowest bit makes that 1280x534.
    if (maxSize.isValid() && (size.width() > maxSize.width() || size.height() > maxSize.height())) {
        size = size.scaled(maxSize, Qt::KeepAspectRatio);
    }
    return QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
}

void ScreenGrabber::grabHere()
{
    if (!_screen) {
        return;
    }
    // Grabbed on the UI thread, since QPixmap belongs there; the worker gets a QImage, which other
    // threads may use. Window 0 grabs the whole screen.
    const QPixmap picture = _screen->grabWindow(WId(_window));
    if (!picture.isNull()) {
        _worker->hand(picture.toImage());
    }
}

} // namespace ostrim::voice
