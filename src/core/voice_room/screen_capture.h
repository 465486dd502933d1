#pragma once

// The screens a share can show, and the grabber that turns one into frames.

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include "core/voice_room/voice_api.h"

class QScreen;

namespace ostrim::voice {

struct CaptureSource {
    enum class Type { screen, window };
    QString id;
    QString name;
    Type type = Type::screen;
    QByteArray thumbnail; // PNG, empty when none
};

// Every screen, in the system's order, with a small picture of each. Qt cannot list
// windows; where the platform can, the caller adds them as windowSourceId(handle).
OSTRIM_VOICE_API QList<CaptureSource> listCaptureSources();

// The screen of a source id; none (or an unknown id) gives the primary screen.
OSTRIM_VOICE_API QScreen* screenForSource(const std::optional<QString>& sourceId);

// A window's source id, and the window a source id names (none for a screen).
OSTRIM_VOICE_API QString windowSourceId(quintptr window);
OSTRIM_VOICE_API std::optional<quintptr> windowForSource(const std::optional<QString>& sourceId);

class CaptureWorker;

// Grabs a screen every 1/fps seconds, scaled down to fit inside `maxSize` (never up), as
// 32-bit RGB (QImage::Format_RGB32). Reading and converting run on a thread of the grabber's own, so a share costs the
// window nothing: the platform's screen reader there where it has one (screen_reader.h),
// else Qt's grab on this thread and only the conversion there.
class OSTRIM_VOICE_API ScreenGrabber : public QObject {
    Q_OBJECT
public:
    // Every frame, on the capture thread, as soon as it is made.
    using FrameSink = std::function<void(const QImage& frame)>;

    // `window` not 0: only that window is grabbed (through the screen it is shown on).
    ScreenGrabber(QScreen* screen, QSize maxSize, double fps, quintptr window = 0, QObject* parent = nullptr);
    ~ScreenGrabber() override;
    // Set before start().
    void setFrameSink(FrameSink sink);
    void start();
    // No frame reaches the sink once this has returned.
    void stop();
    // The size the frames of `screenSize` come out at: even sides, inside `maxSize`.
    static QSize frameSize(QSize screenSize, QSize maxSize);
    // Whether frames are read off this thread by the platform's reader (known once the first
    // frame has come).
    bool readsOffThread() const;

Q_SIGNALS:
    // The newest frame, on this object's thread; frames made faster than it is read are skipped.
    void frameGrabbed(const QImage& frame);

private:
    friend class CaptureWorker;
    void grabHere();
    void showNewest();

    QPointer<QScreen> _screen;
    QSize _maxSize;
    double _fps = 30;
    quintptr _window = 0;
    QTimer _fallbackTimer;
    std::shared_ptr<CaptureWorker> _worker;
};

} // namespace ostrim::voice
