/*
 * Ties a room to its change signal: the connection is cut before a held room is disposed of, so
 * onChanged hears nothing of its goodbye.
 */
#include "features/voice/held_call.h"

namespace ostrim {

HeldCall::~HeldCall()
{
    if (_room) {
        QObject::disconnect(_connection);
        _room->dispose();
    }
}

void HeldCall::take(std::unique_ptr<voice::VoiceRoom> room, std::function<void()> onChanged)
{
    _calls.advance();
    _room = std::move(room);
    _connection = QObject::connect(_room.get(), &voice::VoiceRoom::changed, &_owner, std::move(onChanged));
}

bool HeldCall::release()
{
    if (!_room) {
        return false;
    }
    // Stamps go stale first, so work run during dispose() already finds its call over.
    _calls.advance();
    QObject::disconnect(_connection);
    letGo(std::move(_room));
    return true;
}

void HeldCall::letGo(std::unique_ptr<voice::VoiceRoom> room)
{
    // Not waited for: the room says goodbye on its own.
    room->dispose();
    room.release()->deleteLater();
}

} // namespace ostrim
