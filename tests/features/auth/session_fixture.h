#pragma once

#include <QNetworkReply>

#include <algorithm>

#include "core/network/api_client_provider.h"
#include "core/network/backend_fixture.h"
#include "core/network/network_config.h"
#include "core/network/realtime_manager.h"
#include "core/network/realtime_providers.h"
#include "core/state/state.h"
#include "core/storage/token_storage_provider.h"
#include "features/auth/auth_notifier.h"

namespace ostrim::testing {

// A container wired to the local backend: its token store, its addresses, and intervals
// short enough for tests.
struct SessionFixture : BackendFixture {
    state::Container c;

    explicit SessionFixture(QUrl apiBase = {}, QUrl websocket = {},
                            dev::DevBackendOptions options = BackendFixture::makeOptions())
        : BackendFixture(options)
    {
        auto tokens = storage;
        c.overrideProvider(tokenStorageProvider.ref(), [tokens] {
            return std::make_unique<state::StateHolder<std::shared_ptr<TokenStorage>>>([tokens](auto&) { return tokens; });
        });
        const Endpoints endpoints{apiBase.isEmpty() ? backend.apiBase() : apiBase,
                                  websocket.isEmpty() ? backend.websocketUrl() : websocket};
        c.overrideProvider(endpointsProvider.ref(), [endpoints] {
            return std::make_unique<state::StateHolder<Endpoints>>([endpoints](auto&) { return endpoints; });
        });
        useTimings(testTimings());
    }

    // The tests' short waits.
    static NetworkTimings testTimings()
    {
        using namespace std::chrono_literals;
        NetworkTimings timings;
        timings.receiveTimeout = 2000ms;
        timings.refreshReceiveTimeout = 2000ms;
        timings.reconnectBase = 10ms;
        timings.reconnectCap = 80ms;
        return timings;
    }
    // Before anything has read them.
    void useTimings(const NetworkTimings& timings)
    {
        c.overrideProvider(networkTimingsProvider.ref(), [timings] {
            return std::make_unique<state::StateHolder<NetworkTimings>>([timings](auto&) { return timings; });
        });
    }

    AuthNotifier& auth() { return c.read(authStateProvider.ref()); }
    RealtimeManager& realtime() { return *c.read(realtimeManagerProvider.ref()).value(); }
    bool sessionExpired() { return c.read(sessionExpiredProvider.ref()).value(); }
    QString userTopic() const { return QStringLiteral("user:") + account.id; }

    // The session's data, once it is neither loading nor failed.
    const AuthState& settled()
    {
        if (!QTest::qWaitFor([this] { return !auth().state().isLoading(); }, 10000)) {
            qFatal("the session did not settle");
        }
        return *auth().valueOrNull();
    }

    // Every request the client started has been answered and taken in: a finished reply
    // resumes, on the spot, the coroutines that waited for it.
    bool answersTakenIn()
    {
        const auto replies = c.read(apiClientProvider.ref()).value()->findChildren<QNetworkReply*>();
        return std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply* r) { return r->isFinished(); });
    }

    void loginAndConnect()
    {
        syncWait(auth().login(account.email, account.password));
        QTRY_VERIFY(backend.joinedTopics().contains(userTopic()));
    }
};

} // namespace ostrim::testing
