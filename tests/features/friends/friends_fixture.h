#pragma once

#include <QTest>

#include "core/router/dialog_host.h"
#include "features/friends/friends_notifier.h"
#include "features/servers/servers_fixture.h"
#include "features/servers/view_fixture.h"
#include "shared/widgets/toast_host.h"
#include "tools/devbackend/dev_friends.h"

namespace ostrim::testing {

// Ada (the account) on the local backend with a friend (Bo), a request from Cy, one to Dee
// and Eve blocked; Fay is a stranger to her. Over a plain session or one with a window.
template <class Base>
struct SocialFixture : Base {
    using Account = dev::DevBackend::Account;
    Account cy = make("cy", "Cy");
    Account dee = make("dee", "Dee");
    Account eve = make("eve", "Eve");
    Account fay = make("fay", "Fay");
    QString withBo = social().befriend(this->account.id, this->other.id);
    QString fromCy = social().addRequest(cy.id, this->account.id);
    QString toDee = social().addRequest(this->account.id, dee.id);

    SocialFixture() { social().addBlock(this->account.id, eve.id); }

    Account make(const char* name, const char* displayName)
    {
        return this->backend.createUser(QLatin1String(name) + QStringLiteral("@example.com"), QLatin1String(name),
                                        QStringLiteral("correct horse"), QLatin1String(displayName));
    }

    dev::FriendsModule& social() { return this->backend.template module<dev::FriendsModule>(); }
    FriendsNotifier& friends() { return this->c.read(friendsProvider.ref()); }
    PendingRequestsNotifier& requests() { return this->c.read(pendingRequestsProvider.ref()); }
    BlockedUsersNotifier& blocked() { return this->c.read(blockedUsersProvider.ref()); }

    // Signs in and waits for all three lists.
    void signInAndLoad()
    {
        this->signIn();
        QTRY_VERIFY(friends().state().isData() && requests().state().isData() && blocked().state().isData());
    }

    // How many requests of this method to exactly this path the backend answered since the
    // last clearRequests().
    int answered(const QString& method, const QString& path) const
    {
        const QList<dev::RecordedRequest> all = this->backend.requests();
        return int(std::count_if(all.cbegin(), all.cend(),
                                 [&](const dev::RecordedRequest& r) { return r.method == method && r.path == path; }));
    }
    int loads(const QString& path) const { return answered(QStringLiteral("GET"), path); }

    // One injected answer for the next matching request: delayed (passed through) or failed.
    void injectDelay(const QString& method, const QString& pathContains, int delayMs)
    {
        dev::Injection slow;
        slow.method = method;
        slow.pathContains = pathContains;
        slow.status = 0;
        slow.delayMs = delayMs;
        this->backend.inject(slow);
    }
    void injectFailure(const QString& method, const QString& pathContains, QByteArray body = R"({"error":"Injected failure"})")
    {
        dev::Injection failure;
        failure.method = method;
        failure.pathContains = pathContains;
        failure.body = std::move(body);
        this->backend.inject(failure);
    }
};

using FriendsFixture = SocialFixture<ServersFixture>;
using FriendsViewFixture = SocialFixture<ViewFixture>;

// The messages of the toasts on show in the window of `view`.
inline QStringList toastMessages(QWidget* view)
{
    QStringList messages;
    if (QWidget* overlay = rootOverlay(view)) {
        for (auto* toast : overlay->findChildren<ostrim::detail::ToastHost*>(Qt::FindDirectChildrenOnly)) {
            if (!toast->isLeaving()) {
                messages << toast->message();
            }
        }
    }
    return messages;
}

} // namespace ostrim::testing
