#pragma once

// Where a room's sound comes from and goes to: 48 kHz mono 16-bit, in and out. The
// system backend opens Qt Multimedia devices; tests put a tone and a recorder here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

class QIODevice;

namespace ostrim::voice {

constexpr int kVoiceSampleRate = 48000;

// An open device; closing it is destroying it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
};

// Captured samples, on the microphone's own thread (one thread at a time, not the Qt
// thread's but for a device that runs there): what they are given to must not wait for it.
using SampleSink = std::function<void(const std::int16_t* samples, int count)>;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // None or "default": the system's default device. A device that cannot be opened
    // raises VoiceRoomError.
    virtual std::unique_ptr<AudioDevice> openInput(const std::optional<QString>& deviceId, SampleSink sink) = 0;
    // Plays what `source` gives when read, pulled as the device needs it: for the system's
    // speaker on its own thread (so `source` must allow reads from another thread), one
    // device's read at a time.
    virtual std::unique_ptr<AudioDevice> openOutput(const std::optional<QString>& deviceId, QIODevice* source) = 0;
};

std::shared_ptr<AudioBackend> systemAudioBackend();

// Closes a Qt Multimedia audio device (QAudioSource, QAudioSink): stopped now, destroyed from
// the event loop. The sound server's backend runs the event loop inside the destructor, so a
// device destroyed where we stand would let any queued event (a call ending, a list closing)
// run in the middle of our own work and delete what it still uses.
template <class Device>
void closeAudioDevice(Device* device);

} // namespace ostrim::voice
