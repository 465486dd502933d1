#pragma once

// Mixes the remote audio tracks into one 48 kHz mono stream for the output device. Tracks
// write from the engine's threads; the output reads from its own. Deafening and per-user
// muting happen here, because the engine keeps delivering a disabled track's sound.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QIODevice>

namespace ostrim::voice {

class AudioMixer : public QIODevice {
    Q_OBJECT
public:
    class Input {
    public:
        void setEnabled(bool enabled) { _enabled = enabled; }
        bool isEnabled() const { return _enabled; }
        // Scales every sample (0 silent, 1 unchanged).
        void setGain(float gain) { _gain = gain; }
        float gain() const { return _gain; }

    private:
        friend class AudioMixer;
        std::vector<std::int16_t> _buffer; // a ring of the newest samples
        std::size_t _read = 0;
        std::size_t _size = 0;
        std::atomic<bool> _enabled{true};
        std::atomic<float> _gain{1.0f};
    };

    explicit AudioMixer(QObject* parent = nullptr);

    std::shared_ptr<Input> addInput();
    void removeInput(const std::shared_ptr<Input>& input);
    // Adds samples to an input (any thread). Interleaved channels are mixed down; the
    // engine already resamples to 48 kHz.
    void write(const std::shared_ptr<Input>& input, const std::int16_t* samples, int samplesPerChannel,
               int channels);

    // Sees what is played, in 10 ms blocks, on the output's thread (the echo canceller's
    // reference). Empty: none.
    using RenderTap = std::function<void(const std::int16_t* samples, int count)>;
    void setRenderTap(RenderTap tap);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Input>> _inputs;
    std::shared_ptr<RenderTap> _tap;
    std::vector<std::int16_t> _played; // the output thread's part of a 10 ms block
};

} // namespace ostrim::voice
