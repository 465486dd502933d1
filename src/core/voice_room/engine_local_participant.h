#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/voice_room/voice_room.h"

namespace ostrim::voice::engine {

class EngineRoom;

// The own side of an engine room: the microphone and the screen share it publishes. Its
// state lives in the room, which it belongs to.
class EngineLocal : public LocalParticipant {
public:
    explicit EngineLocal(EngineRoom& room) : _room(room) {}

    QString identity() const override;
    QList<TrackPublication> audioTrackPublications() const override;
    std::optional<TrackPublication> screenSharePublication() const override;
    QCoro::Task<> setMicrophoneEnabled(bool enabled, std::optional<AudioCaptureOptions> options) override;
    QCoro::Task<> disableScreenShare() override;
    QCoro::Task<std::shared_ptr<LocalVideoTrack>> createScreenShareTrack(ScreenShareCaptureOptions options) override;
    QCoro::Task<TrackPublication> publishVideoTrack(std::shared_ptr<LocalVideoTrack> track,
                                                    VideoPublishOptions options) override;

private:
    QCoro::Task<> unpublishWhere(std::function<bool(const TrackPublication&)> which);
    void openMicrophoneInput(const std::optional<QString>& deviceId);

    EngineRoom& _room;
};

} // namespace ostrim::voice::engine
