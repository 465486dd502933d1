#pragma once

#include <memory>

#include <QString>

namespace ostrim {
class Router;
namespace state {
class Container;
}
namespace dev {
class DevBackend;
}
} // namespace ostrim

namespace ostrim::gallery {

// One signed-in session against an in-process local backend with its demo data, shared by
// the gallery's servers and channels sections of both panels: the demo user in a voice
// channel with someone speaking, and a router at a channel so a tile shows selected.
struct ServersDemo {
    std::unique_ptr<dev::DevBackend> backend;
    std::unique_ptr<state::Container> container;
    std::unique_ptr<Router> router;

    static ServersDemo& instance();
    // True once the servers and the pane's channels have arrived.
    bool ready() const;
    QString serverId(const char* key) const;
    QString channelId(const char* key) const;
};

} // namespace ostrim::gallery
