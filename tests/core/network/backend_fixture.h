#pragma once

#include <algorithm>
#include <memory>

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "core/network/http_client.h"
#include "core/storage/memory_secure_store.h"
#include "core/storage/sync_wait.h"
#include "core/storage/token_storage.h"
#include "tools/devbackend/dev_backend.h"

namespace ostrim::testing {

// Whether the backend has answered every request it has seen so far: none is still open.
inline bool allAnswered(const dev::DevBackend& backend)
{
    const QList<dev::RecordedRequest> requests = backend.requests();
    return std::none_of(requests.cbegin(), requests.cend(), [](const dev::RecordedRequest& r) { return r.status == 0; });
}

// The local backend on a free loopback port with one account, and a token store over
// in-memory stores that a test can inspect and make fail.
struct BackendFixture {
    dev::DevBackend backend;
    dev::DevBackend::Account account;
    MemorySecureStore* secure = new MemorySecureStore;
    // Shared with the token store, which a late answer may still reach after the fixture has
    // gone (the store outlives it in the coroutines that hold it).
    std::shared_ptr<MemoryPlainStore> plain = std::make_shared<MemoryPlainStore>();
    std::shared_ptr<TokenStorage> storage = std::make_shared<TokenStorage>(
        std::unique_ptr<SecureStore>(secure), [plain = plain]() -> PlainStore& { return *plain; });

    explicit BackendFixture(dev::DevBackendOptions options = makeOptions()) : backend(options)
    {
        if (!backend.start()) {
            qFatal("the local backend did not start");
        }
        account = backend.createUser(QStringLiteral("ada@example.com"), QStringLiteral("ada"),
                                     QStringLiteral("correct horse"), QStringLiteral("Ada"));
    }

    static dev::DevBackendOptions makeOptions()
    {
        dev::DevBackendOptions o;
        o.demoData = false;
        o.testControls = true;
        return o;
    }

    // Signs the account in over a plain client and stores the pair it gets.
    void signIn()
    {
        HttpClient plainClient({backend.apiBase(), {}, {}, {}});
        ApiRequest login;
        login.method = "POST";
        login.path = QStringLiteral("/auth/login");
        login.body = QJsonObject{{QStringLiteral("email"), account.email}, {QStringLiteral("password"), account.password}};
        const QJsonObject answer = syncWait(plainClient.send(login)).object();
        syncWait(storage->saveTokens(answer.value(QStringLiteral("access_token")).toString(),
                                     answer.value(QStringLiteral("refresh_token")).toString()));
    }

    bool allAnswered() const { return testing::allAnswered(backend); }

    std::optional<QString> accessToken() const { return secure->peek(TokenStorage::accessTokenKey); }
    std::optional<QString> refreshToken() const { return secure->peek(TokenStorage::refreshTokenKey); }
};

} // namespace ostrim::testing
