#pragma once

#include <QTemporaryDir>
#include <QTest>

#include "core/router/app_router.h"
#include "core/router/dialog_host.h"
#include "core/router/router.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs_controller.h"
#include "features/servers/servers_fixture.h"
#include "shared/widgets/widget_test_support.h"

namespace ostrim::testing {

// A signed-in session with a shown window to put views in, preferences in a file of its
// own, and a router behind the root navigator key that the views navigate with.
struct ViewFixture : ServersFixture {
    QTemporaryDir dir;
    PreferenceStore prefsStore{dir.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<Router> router;
    test::ThemedWindow window{HalvoColors::dark(), QSize(900, 700)};

    ViewFixture()
    {
        PreferenceStore* store = &prefsStore;
        c.overrideProvider(prefsProvider.ref(), [store] { return std::make_unique<PrefsController>(store); });
        RouterConfig config;
        for (const char* pattern : {"/home", "/channel/:channelId", "/dm/:dmChannelId", "/friends", "/settings"}) {
            Route route;
            route.pattern = QLatin1String(pattern);
            route.builder = [](const RouteMatch&) { return new QWidget; };
            config.routes.push_back(route);
        }
        config.initialLocation = QStringLiteral("/home");
        config.navigatorKey = &rootNavigatorKey;
        router = std::make_unique<Router>(std::move(config));
        // The dialogs open over the window.
        DialogHost::install(window.window.get());
    }

    template <class W>
    W* show(W* view, QSize size)
    {
        view->setFixedSize(size);
        window.add(view);
        if (!window.window->isVisible() && !window.show()) {
            qFatal("the window did not show");
        }
        return view;
    }

    QString location() const { return router->location().toString(); }
};

} // namespace ostrim::testing
