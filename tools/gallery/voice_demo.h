#pragma once

#include <memory>

#include <QPointer>
#include <QTemporaryDir>

namespace ostrim {
class PreferenceStore;
namespace state {
class Container;
}
namespace dev {
class DevBackend;
}
namespace testing {
struct RoomScript;
struct ScriptedMediaDevices;
class ScriptedRoom;
class ScriptedVideo;
} // namespace testing
} // namespace ostrim

namespace ostrim::gallery {

// The voice sections' session: the demo user in the lounge with Bob speaking and sharing,
// Carol muted, deafened and muted here too.
struct VoiceDemo {
    std::unique_ptr<dev::DevBackend> backend;
    std::unique_ptr<state::Container> container;
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    std::shared_ptr<testing::RoomScript> script;
    std::shared_ptr<testing::ScriptedMediaDevices> devices;
    std::shared_ptr<testing::ScriptedVideo> share;
    QPointer<testing::ScriptedRoom> dressed;

    static VoiceDemo& instance();
    static QString loungeId();
    bool signedIn() const;
    // Fills the call's room with the demo's people once it is there.
    void dressCall();
};

} // namespace ostrim::gallery
