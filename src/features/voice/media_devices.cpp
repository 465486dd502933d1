/*
 * Gives out the media stack's devices or, where there is no stack, an object whose calls fail with
 * the reason mediaStack() gave. A missing library thus shows as a failed device call.
 */
#include "features/voice/media_devices.h"

#include "core/voice_room/media_stack.h"

namespace ostrim {

namespace {

// Where the media library cannot be opened: every call says why.
class UnavailableDevices : public MediaDevices {
public:
    explicit UnavailableDevices(QString why) : _why(std::move(why)) {}
    // The unreachable co_return makes this a coroutine, so the exception is kept in the task and
    // comes out when that is awaited, not at the call.
    QCoro::Task<> requestAccess() override { throw MediaDeviceError(QStringLiteral("NotReadableError: ") + _why); co_return; }
    QCoro::Task<QList<MediaDevice>> enumerateDevices() override
    {
        throw MediaDeviceError(QStringLiteral("NotReadableError: ") + _why);
        co_return QList<MediaDevice>{};
    }
    QCoro::Task<std::shared_ptr<CaptureStream>> getUserMedia(AudioConstraints) override
    {
        throw MediaDeviceError(QStringLiteral("NotReadableError: ") + _why);
        co_return std::shared_ptr<CaptureStream>{};
    }

private:
    QString _why;
};

} // namespace

std::shared_ptr<MediaDevices> systemMediaDevices()
{
    QString why;
    if (voice::MediaStack* stack = voice::mediaStack(&why)) {
        return stack->mediaDevices();
    }
    return std::make_shared<UnavailableDevices>(why);
}

} // namespace ostrim
