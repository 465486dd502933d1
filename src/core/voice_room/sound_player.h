#pragma once

#include <QUrl>

namespace ostrim::voice {

// Plays one short sound at a time; a new one cuts off the one before.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QUrl& source) = 0;
    virtual void stop() = 0;
};

} // namespace ostrim::voice
