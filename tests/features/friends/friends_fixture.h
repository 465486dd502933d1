#pragma once

#include <QTest>

#include "features/friends/friends_notifier.h"
#include "features/servers/servers_fixture.h"
#include "tools/devbackend/dev_friends.h"

namespace ostrim::testing {

// Ada (the account) on the local backend with a friend (Bo), a request from Cy, one to Dee
// and Eve blocked; Fay is a stranger to her.
struct FriendsFixture : ServersFixture {
    dev::DevBackend::Account cy = backend.createUser(QStringLiteral("cy@example.com"), QStringLiteral("cy"),
                                                     QStringLiteral("correct horse"), QStringLiteral("Cy"));
    dev::DevBackend::Account dee = backend.createUser(QStringLiteral("dee@example.com"), QStringLiteral("dee"),
                                                      QStringLiteral("correct horse"), QStringLiteral("Dee"));
    dev::DevBackend::Account eve = backend.createUser(QStringLiteral("eve@example.com"), QStringLiteral("eve"),
                                                      QStringLiteral("correct horse"), QStringLiteral("Eve"));
    dev::DevBackend::Account fay = backend.createUser(QStringLiteral("fay@example.com"), QStringLiteral("fay"),
                                                      QStringLiteral("correct horse"), QStringLiteral("Fay"));
    QString withBo = social().befriend(account.id, other.id);
    QString fromCy = social().addRequest(cy.id, account.id);
    QString toDee = social().addRequest(account.id, dee.id);

    FriendsFixture() { social().addBlock(account.id, eve.id); }

    dev::FriendsModule& social() { return backend.module<dev::FriendsModule>(); }
    FriendsNotifier& friends() { return c.read(friendsProvider.ref()); }
    PendingRequestsNotifier& requests() { return c.read(pendingRequestsProvider.ref()); }
    BlockedUsersNotifier& blocked() { return c.read(blockedUsersProvider.ref()); }

    // Signs in and waits for all three lists.
    void signInAndLoad()
    {
        signIn();
        QTRY_VERIFY(friends().state().isData() && requests().state().isData() && blocked().state().isData());
    }

    // How many GETs of exactly this path the backend answered since the last clearRequests().
    int loads(const QString& path) const
    {
        const QList<dev::RecordedRequest> all = backend.requests();
        return int(std::count_if(all.cbegin(), all.cend(), [&](const dev::RecordedRequest& r) {
            return r.method == QLatin1String("GET") && r.path == path;
        }));
    }

    template <class T>
    static QStringList userIdsOf(const QList<T>& list)
    {
        QStringList ids;
        for (const T& entry : list) {
            ids << entry.userId;
        }
        return ids;
    }
};

} // namespace ostrim::testing
