#pragma once

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "features/channels/channel_cache.h"
#include "features/channels/channels_notifier.h"
#include "features/servers/servers_fixture.h"
#include "shared/widgets/widget_test_support.h"

namespace ostrim::testing {

// A signed-in session whose app router (plain pages for every location, no redirect)
// shows in a window, with preferences in a file of its own. The views above the routed
// screens reach that router through routerProvider and its navigator through the root key.
struct WindowFixture : ServersFixture {
    QTemporaryDir dir;
    PreferenceStore prefsStore{dir.filePath(QStringLiteral("prefs.json"))};
    std::shared_ptr<Router> router;
    test::ThemedWindow window;

    explicit WindowFixture(const HalvoColors& colors = HalvoColors::dark(), QSize size = QSize(1000, 640))
        : window(colors, size)
    {
        PreferenceStore* store = &prefsStore;
        PreferenceStore::setInstance(store);
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        RouterConfig config;
        for (const char* pattern : {"/auth/login", "/home", "/channel/:channelId", "/dm/:dmChannelId", "/friends",
                                    "/settings", "/server/:serverId/pulls"}) {
            Route route;
            route.pattern = QLatin1String(pattern);
            route.builder = [](const RouteMatch&) { return new QWidget; };
            route.transition = PageTransition::none;
            config.routes.push_back(route);
        }
        config.initialLocation = QStringLiteral("/home");
        config.navigatorKey = &rootNavigatorKey;
        router = std::make_shared<Router>(std::move(config));
        auto shared = router;
        c.overrideProvider(routerProvider.ref(), [shared] {
            return std::make_unique<state::StateHolder<std::shared_ptr<Router>>>([shared](auto&) { return shared; });
        });
    }
    ~WindowFixture() { PreferenceStore::setInstance(nullptr); }

    // Puts `view` in the window (above the router's navigator unless it holds it) and shows it.
    template <class W>
    W* show(W* view)
    {
        window.layout->setContentsMargins(0, 0, 0, 0);
        window.layout->addWidget(view, 1);
        if (!window.window->isVisible()) {
            window.window->show();
            window.window->activateWindow();
            if (!QTest::qWaitForWindowActive(window.window.get())) {
                qFatal("the window did not show");
            }
        }
        return view;
    }
    void showNavigator() { show(router->navigator()); }

    QString location() const { return router->location().toString(); }

    // A server of the signed-in user with categories of channels, loaded by the client.
    struct Made {
        QString serverId;
        QStringList channelIds;
    };
    Made makeServer(const QString& name, const QList<QStringList>& categories)
    {
        Made m;
        m.serverId = servers().addServer(account.id, name);
        int n = 0;
        for (const QStringList& channels : categories) {
            const QString category = servers().addCategory(m.serverId, QStringLiteral("Category %1").arg(++n));
            for (const QString& channel : channels) {
                m.channelIds << servers().addChannel(m.serverId, category, channel);
            }
        }
        return m;
    }
    void reloadServers()
    {
        c.invalidate(serversProvider.ref());
        loadedServers();
    }
    QList<ChannelCategory> loadedChannels(const QString& serverId)
    {
        ChannelsNotifier& channels = c.read(channelsProvider(serverId));
        if (!QTest::qWaitFor([&channels] { return channels.state().isData(); }, 10000)) {
            qFatal("the channels did not load");
        }
        return channels.state().value();
    }
    // What the channel pane would have drawn.
    void cacheChannels(const QList<ChannelCategory>& categories)
    {
        QList<Channel> all;
        for (const ChannelCategory& category : categories) {
            all += category.channels;
        }
        auto& cache = c.read(channelCacheProvider.ref());
        cache.set(cache.value().merged(all));
    }
};

} // namespace ostrim::testing
