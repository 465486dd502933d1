/*
 * Plays one sound at a time through a single effect, so a new play() cuts off the last.
 */
#include "core/media/system_media.h"

#include <QSoundEffect>

namespace ostrim::voice {

namespace {

class SystemSoundPlayer : public SoundPlayer {
public:
    void play(const QUrl& source) override
    {
        _effect.stop();
        // Setting a source loads it; an unchanged one replays without that.
        if (_effect.source() != source) {
            _effect.setSource(source);
        }
        _effect.play();
    }
    void stop() override { _effect.stop(); }

private:
    QSoundEffect _effect;
};

} // namespace

std::unique_ptr<SoundPlayer> createSystemSoundPlayer() { return std::make_unique<SystemSoundPlayer>(); }

} // namespace ostrim::voice
