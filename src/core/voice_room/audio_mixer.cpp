/*
 * Turns the queued samples of several voice tracks into one mono 16-bit stream that an audio
 * output pulls. write() folds a track's channels together and appends them to that track's ring;
 * readData() takes up to the requested length from the front of each ring, scales, sums and clips
 * it, then passes the result to the tap. One mutex guards the rings, the input list and the tap
 * pointer, while gain and the enabled flag are atomics set without it.
 */
#include "core/voice_room/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "core/voice_room/audio_backend.h"

namespace ostrim::voice {

namespace {

// Enough for network jitter; anything older is dropped so playback never lags behind.
constexpr std::size_t kInputCapacity = kVoiceSampleRate / 5;

} // namespace

AudioMixer::AudioMixer(QObject* parent) : QIODevice(parent)
{
    // Unbuffered: a buffered device reads ahead, which would hold back every read by up to
    // its buffer's worth of sound.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

std::shared_ptr<AudioMixer::Input> AudioMixer::addInput()
{
    auto input = std::make_shared<Input>();
    // Sized before the input is shared, because write() and readData() index the ring modulo
    // kInputCapacity and never grow it.
    input->_buffer.resize(kInputCapacity);
    std::lock_guard lock(_mutex);
    _inputs.push_back(input);
    return input;
}

void AudioMixer::removeInput(const std::shared_ptr<Input>& input)
{
    std::lock_guard lock(_mutex);
    _inputs.erase(std::remove(_inputs.begin(), _inputs.end(), input), _inputs.end());
}

void AudioMixer::setRenderTap(RenderTap tap)
{
    std::lock_guard lock(_mutex);
    // Held through a shared_ptr so readData() can take its own reference and call it unlocked; a
    // tap replaced meanwhile may still get the blocks of the read in progress.
    _tap = tap ? std::make_shared<RenderTap>(std::move(tap)) : nullptr;
}

void AudioMixer::write(const std::shared_ptr<Input>& input, const std::int16_t* samples, int samplesPerChannel,
                       int channels)
{
    if (!input || !samples || samplesPerChannel <= 0 || channels <= 0) {
        return;
    }
    std::lock_guard lock(_mutex);
    Input& in = *input;
    for (int i = 0; i < samplesPerChannel; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += samples[i * channels + c];
        }
        // In a full ring this is the oldest sample's slot, so _read moves on by one: with 9600
        // slots, _read 100 and _size 9600, slot 100 is overwritten and _read becomes 101.
        const std::size_t at = (in._read + in._size) % kInputCapacity;
        in._buffer[at] = std::int16_t(sum / channels);
        if (in._size < kInputCapacity) {
            ++in._size;
        } else {
            in._read = (in._read + 1) % kInputCapacity;
        }
    }
}

qint64 AudioMixer::readData(char* data, qint64 maxSize)
{
    const qint64 count = maxSize / 2;
    auto* out = reinterpret_cast<std::int16_t*>(data);
    std::vector<int> mix(std::size_t(count), 0);
    std::shared_ptr<RenderTap> tap;
    {
        std::lock_guard lock(_mutex);
        tap = _tap;
        for (const auto& input : _inputs) {
            Input& in = *input;
            // An input with too little queued leaves the rest of its share silent; the read still
            // returns the full count.
            const std::size_t take = std::min<std::size_t>(in._size, std::size_t(count));
            const float gain = in._gain;
            if (in._enabled && gain > 0) {
                for (std::size_t i = 0; i < take; ++i) {
                    mix[i] += int(std::lround(in._buffer[(in._read + i) % kInputCapacity] * gain));
                }
            }
            // A silenced input is still consumed, so turning it back on plays what is
            // live, not what piled up.
            in._read = (in._read + take) % kInputCapacity;
            in._size -= take;
        }
    }
    for (qint64 i = 0; i < count; ++i) {
        // The sum is kept as int, so 30000 and 10000 make 40000 and are clipped to 32767 instead
        // of wrapping.
        out[i] = std::int16_t(std::clamp(mix[std::size_t(i)], -32768, 32767));
    }
    if (tap) {
        // _played carries a remainder over to the next read: at 48 kHz a block is 480 samples, so
        // 1024 samples give two blocks and leave 64.
        constexpr std::size_t block = kVoiceSampleRate / 100;
        for (qint64 i = 0; i < count; ++i) {
            _played.push_back(out[i]);
            if (_played.size() == block) {
                (*tap)(_played.data(), int(block));
                _played.clear();
            }
        }
    }
    return count * 2;
}

} // namespace ostrim::voice
