/*
 * Starts an in-process backend and signs the demo user in to it on the first call of instance();
 * later calls return the same session. Token storage and endpoints are overridden before the
 * container is first read, so the login goes to the local backend and its tokens stay in memory.
 * The login is still under way when instance() returns, which is why ready() looks in the
 * container for the servers and channels. serverId() and channelId() turn short keys into the ids
 * of the seeded data.
 */
#include "servers_demo.h"

#include <QUuid>

#include "core/network/network_config.h"
#include "core/router/app_router.h"
#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/state/state.h"
#include "core/storage/memory_secure_store.h"
#include "core/storage/plain_store.h"
#include "core/storage/token_storage_provider.h"
#include "features/auth/auth_notifier.h"
#include "features/channels/channels_notifier.h"
#include "features/servers/servers_notifier.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_session_notifier.h"
#include "tools/devbackend/demo_seed.h"
#include "tools/devbackend/dev_backend.h"

namespace ostrim::gallery {

namespace {

// Static, so the reference handed to TokenStorage stays valid after instance() has returned.
MemoryPlainStore& plainStore()
{
    static MemoryPlainStore store;
    return store;
}

} // namespace

ServersDemo& ServersDemo::instance()
{
    // The session is never deleted, so widgets can keep references to its container until the
    // process ends.
    static ServersDemo* demo = [] {
        auto* d = new ServersDemo;
        dev::DevBackendOptions options;
        options.demoData = true;
        d->backend = std::make_unique<dev::DevBackend>(options);
        d->backend->start();
        d->container = std::make_unique<state::Container>();
        auto tokens = std::make_shared<TokenStorage>(std::make_unique<MemorySecureStore>(),
                                                     []() -> PlainStore& { return plainStore(); });
        d->container->overrideProvider(tokenStorageProvider.ref(), [tokens] {
            return std::make_unique<state::StateHolder<std::shared_ptr<TokenStorage>>>([tokens](auto&) { return tokens; });
        });
        // Read after start() and captured by value, so the override does not depend on this local.
        const Endpoints endpoints{d->backend->apiBase(), d->backend->websocketUrl()};
        d->container->overrideProvider(endpointsProvider.ref(), [endpoints] {
            return std::make_unique<state::StateHolder<Endpoints>>([endpoints](auto&) { return endpoints; });
        });
        const dev::DevBackend::Account alice = d->backend->demoAccounts().first();
        d->container->read(authStateProvider.ref()).login(alice.email, alice.password);

        // In the lounge with Bob speaking.
        d->container->read(voiceSessionProvider.ref())
            .set({d->channelId("lounge"), QStringLiteral("Lounge"), true, false, false, false});
        d->container->read(voiceAudioLevelProvider.ref()).set(0.4);
        d->container->read(activeSpeakersProvider.ref()).set({dev::demoId(QStringLiteral("user:bob"))});

        // A router of its own, only so that one tile reads the location as its own.
        RouterConfig config;
        Route channel;
        channel.pattern = routes::channel;
        channel.builder = [](const RouteMatch&) { return new QWidget; };
        config.routes.push_back(channel);
        config.initialLocation = channelLocation(d->channelId("general")).value_or(QString());
        config.navigatorKey = &rootNavigatorKey;
        d->router = std::make_unique<Router>(std::move(config));
        return d;
    }();
    return *demo;
}

// The prefix keeps servers and channels apart: "hq" becomes demoId("server:hq"), and a channel key
// gets "channel:" instead.
QString ServersDemo::serverId(const char* key) const { return dev::demoId(QStringLiteral("server:") + QLatin1String(key)); }
QString ServersDemo::channelId(const char* key) const
{
    return dev::demoId(QStringLiteral("channel:") + QLatin1String(key));
}

// Servers alone are not enough, as channels come from a separate provider for each server. Just
// the channels of hq are checked, not those of night.
bool ServersDemo::ready() const
{
    const auto& servers = container->read(serversProvider.ref());
    const auto& hq = container->read(channelsProvider(serverId("hq")));
    return servers.state().isData() && hq.state().isData();
}

} // namespace ostrim::gallery
