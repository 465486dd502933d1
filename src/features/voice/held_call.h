#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "core/state/container.h"
#include "core/voice_room/voice_room.h"

namespace ostrim {

// The room of the call a session holds. Taking a room or giving it back moves the call's
// count on, so work stamped with stamp() before never acts on another call.
class HeldCall {
public:
    explicit HeldCall(state::Holder& owner) : _owner(owner) { }
    // A room still held is given back without a word to anyone.
    ~HeldCall();
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    voice::VoiceRoom* room() const { return _room.get(); }
    // The own side of the room, or nullptr when no room (or none yet) is there.
    voice::LocalParticipant* local() const { return _room ? _room->localParticipant() : nullptr; }
    // Current while the owner holds the same call as now.
    state::BuildStamp stamp() const { return state::BuildStamp(_owner, _calls); }

    // Holds `room`, whose changes reach `onChanged` until it is given back.
    void take(std::unique_ptr<voice::VoiceRoom> room, std::function<void()> onChanged);
    // Gives the held room back; false when none was held.
    bool release();
    // A room that was never held goes: it says goodbye on its own, and is deleted later, as a
    // call of its own may still be on the stack.
    static void letGo(std::unique_ptr<voice::VoiceRoom> room);

private:
    state::Holder& _owner;
    std::unique_ptr<voice::VoiceRoom> _room;
    QMetaObject::Connection _connection;
    state::Generation _calls;
};

} // namespace ostrim
