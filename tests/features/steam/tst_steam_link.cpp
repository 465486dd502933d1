/*
 * Runs SteamLinkFlow, and at the end the dialog built on it, against a local backend whose replies
 * can be replaced for a single request. Tests get a flow from loaded() that has already finished
 * one status check, then await direct calls with syncWait and wait for the poll's work with QTRY_
 * macros. What happened is read from the flow's getters, the backend's request log and the
 * addresses the launcher recorded. An injected reply must be queued before the call that should
 * receive it, and counts are compared with a baseline because loaded() has already sent a request.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "features/github/github_test_support.h"
#include "features/steam/presentation/steam_connect_screen.h"
#include "features/steam/steam_link.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_steam.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using namespace ostrim::testing;
using namespace std::chrono_literals;

namespace {

// The linked reply in statusBody() repeats this id as text, so the two must change together. It
// has 17 digits, the length that the error text in linksAPastedProfile asks for.
const QString kSteamId = QStringLiteral("76561198000000042");

// A signed-in session whose browser, when asked, opens the sign-in page for real (the local
// backend's stand-in for Steam), or does not open at all.
struct SteamFixture : ViewFixture {
    // Changes the link on the server directly. A flow learns of such a change only through its
    // next status check.
    dev::SteamModule& steam = backend.module<dev::SteamModule>();
    QNetworkAccessManager browser;
    // What the launcher reports to the flow. It is independent of browserSignsIn, so a test can
    // have the sign-in page requested while the flow is told that nothing opened.
    bool browserOpens = true;
    bool browserSignsIn = false;

    SteamFixture()
    {
        // Both flags are read when the flow asks for the browser, so a test may set them after the
        // fixture is built.
        launcher->browser = [this](const QUrl& address) {
            if (browserSignsIn) {
                // Requesting the page is what completes the sign-in on the backend. The request is
                // asynchronous, so the flow has its answer from the launcher before the account is
                // linked.
                QNetworkReply* page = browser.get(QNetworkRequest(address));
                QObject::connect(page, &QNetworkReply::finished, page, &QObject::deleteLater);
            }
            return browserOpens;
        };
    }

    // The defaults allow 60 checks 40 ms apart, roughly 2.4 s of polling, which is ample for a
    // link to be noticed. Tests about the timeout pass a small count instead.
    static SteamLinkFlow::Options options(int maxChecks = 60, std::chrono::milliseconds interval = 40ms)
    {
        SteamLinkFlow::Options o;
        o.pollInterval = interval;
        o.maxChecks = maxChecks;
        return o;
    }

    // Waits for the first check, so a test starts from a settled state with one request in the
    // log. A status reply injected before this call is used up by it; one meant for a later check
    // has to be injected afterwards.
    std::unique_ptr<SteamLinkFlow> loaded(SteamLinkFlow::Options o)
    {
        auto flow = std::make_unique<SteamLinkFlow>(c, std::move(o));
        syncWait(flow->loadStatus());
        return flow;
    }

    // A request counts once it has reached the backend, even while its delayed reply is
    // outstanding. The tests on late answers depend on that.
    int statusChecks() const { return int(sent("GET", "/steam/status").size()); }
};

QByteArray statusBody(bool connected)
{
    return connected ? QByteArray(R"({"connected":true,"steam_id64":"76561198000000042","persona_name":"ada"})")
                     : QByteArray(R"({"connected":false})");
}

} // namespace

// Linking Steam: the status checks and their order, the browser sign-in's poll, pasting a
// profile, unlinking, and the dialog over them.
class SteamLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("connected");
        QTest::newRow("empty body") << QByteArray() << false;
        QTest::newRow("linked") << statusBody(true) << true;
        // The value here is the JSON string "true", not the boolean, and must not count as linked.
        QTest::newRow("connected only when exactly true") << QByteArray(R"({"connected":"true"})") << false;
    }
    void readsTheStatus()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, connected);
        SteamFixture f;
        // Queued before loaded(), whose status check is the request this reply is for.
        f.backend.inject({"GET", "/steam/status", 1, 200, body});
        const auto flow = f.loaded(f.options());
        QCOMPARE(flow->connected(), connected);
        QVERIFY(!flow->loading());
        QCOMPARE(flow->error(), std::nullopt);
        if (connected) {
            QCOMPARE(flow->personaName(), QStringLiteral("ada"));
            QCOMPARE(flow->steamId64(), kSteamId);
        }
    }

    // A slow "not linked" that arrives after a newer "linked" is dropped.
    void olderAnswersAreDropped()
    {
        SteamFixture f;
        const auto flow = f.loaded(f.options());
        const int before = f.statusChecks();
        // The last value delays this reply, so the request sent first is answered last.
        f.backend.inject({"GET", "/steam/status", 1, 200, statusBody(false), "application/json", 300});
        // Started but not awaited, so the newer check can overtake it.
        flow->loadStatus(true);
        // The slow one is in before the newer one starts.
        QTRY_COMPARE(f.statusChecks(), before + 1);
        f.backend.inject({"GET", "/steam/status", 1, 200, statusBody(true)});
        syncWait(flow->loadStatus(true));
        QVERIFY(flow->connected());
        // Lets the late "not linked" arrive. Without this wait the second look at connected()
        // would prove nothing about the dropped answer.
        f.waitForAnswers("GET", "/steam/status");
        QVERIFY(flow->connected());
        QCOMPARE(flow->personaName(), QStringLiteral("ada"));
    }

    // The first failure's text stays until a check succeeds.
    void backgroundFailuresKeepTheFirstText()
    {
        SteamFixture f;
        const auto flow = f.loaded(f.options());
        for (const char* text : {"First outage", "Second outage", "Third outage"}) {
            // The argument true marks a background check: its failure goes to pollError() and
            // leaves error() alone. The second and third texts differ from the first so that an
            // overwrite would show.
            f.backend.inject({"GET", "/steam/status", 1, 503, QByteArray(R"({"error":")") + text + "\"}"});
            syncWait(flow->loadStatus(true));
        }
        QCOMPARE(flow->pollError(), QStringLiteral("First outage"));
        QCOMPARE(flow->error(), std::nullopt);
        // No injected reply is left, so the backend answers normally and the success clears
        // pollError(). Only then can "Later outage" be taken as a new first failure.
        syncWait(flow->loadStatus(true));
        QCOMPARE(flow->pollError(), std::nullopt);
        f.backend.inject({"GET", "/steam/status", 1, 503, R"({"error":"Later outage"})"});
        syncWait(flow->loadStatus(true));
        QCOMPARE(flow->pollError(), QStringLiteral("Later outage"));
        // A foreground check tells its failure apart.
        f.backend.inject({"GET", "/steam/status", 1, 500, "{}"});
        // The body carries no error text, so the flow falls back to its own sentence.
        syncWait(flow->loadStatus());
        QCOMPARE(flow->error(), QStringLiteral("Could not reach the server."));
    }

    // The first check waits one interval; after the last allowed check the wait ends.
    void pollingEndsAfterItsChecks()
    {
        SteamFixture f;
        // With three checks 60 ms apart, they fall due at about 60, 120 and 180 ms, and the
        // timeout follows the third.
        const auto flow = f.loaded(f.options(3, 60ms));
        const int before = f.statusChecks();
        syncWait(flow->startSteamSignIn());
        QVERIFY(flow->waitingForBrowser());
        QVERIFY(flow->polling());
        // Still the baseline right after the start, which shows that no check goes out
        // immediately.
        QCOMPARE(f.statusChecks(), before);
        QCOMPARE(f.launcher->opened.size(), 1);
        QVERIFY(f.launcher->opened.first().toString().startsWith(f.backend.baseUrl().toString()));
        QTRY_VERIFY(flow->timedOut());
        QVERIFY(!flow->waitingForBrowser());
        QVERIFY(!flow->polling());
        QCOMPARE(f.statusChecks(), before + 3);
        // Longer than three 60 ms intervals, so a poll that was still running would be seen in the
        // count.
        QTest::qWait(200); // a while in which no further check may go out
        QCOMPARE(f.statusChecks(), before + 3);
    }

    // The local sign-in page links the account; the next check shows it and ends the poll.
    void signInInTheBrowserLinks()
    {
        SteamFixture f;
        f.browserSignsIn = true;
        // The page is requested but reported as not opened. The link must therefore be found by
        // the poll even though browserFailed() is set, and finding it must clear that flag.
        f.browserOpens = false;
        const auto flow = f.loaded(f.options());
        syncWait(flow->startSteamSignIn());
        QVERIFY(flow->browserFailed());
        QTRY_VERIFY(flow->connected());
        QVERIFY(!flow->polling());
        QVERIFY(!flow->waitingForBrowser());
        QVERIFY(!flow->browserFailed());
        QVERIFY(!flow->timedOut());
        QVERIFY(f.steam.isLinked(f.account.id));
        // The finished sign-in has been used up on the backend and is no longer waiting there.
        QCOMPARE(f.steam.pendingSignIns(), 0);
    }

    // Addresses that are not http or https never reach the browser; polling runs regardless.
    void unsafeSignInAddressesCountAsNotOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("file") << "file:///etc/passwd";
        // The scheme is an accepted one but there is no host, so checking the scheme alone would
        // let this through.
        QTest::newRow("no host") << "https:relative";
    }
    void unsafeSignInAddressesCountAsNotOpened()
    {
        QFETCH(QString, url);
        SteamFixture f;
        f.backend.inject({"GET", "/steam/auth-url", 1, 200, QJsonDocument(QJsonObject{{"url", url}}).toJson()});
        const auto flow = f.loaded(f.options());
        syncWait(flow->startSteamSignIn());
        QVERIFY(f.launcher->opened.isEmpty());
        QVERIFY(flow->browserFailed());
        QVERIFY(flow->waitingForBrowser());
        // The address is kept although it was not opened, and it is what the dialog's copy button
        // hands out.
        QCOMPARE(flow->signInUrl(), url);
    }

    // Two failures with different texts: a successful reply that brings no address, and a failed
    // request. With no address there is nothing to wait for, so the poll must not start.
    void signInWithoutAnAddress()
    {
        SteamFixture f;
        const auto flow = f.loaded(f.options());
        f.backend.inject({"GET", "/steam/auth-url", 1, 200, R"({"url":""})"});
        syncWait(flow->startSteamSignIn());
        QCOMPARE(flow->error(), QStringLiteral("The server did not return a sign-in link."));
        QVERIFY(!flow->waitingForBrowser());
        QVERIFY(!flow->polling());
        f.backend.inject({"GET", "/steam/auth-url", 1, 500, "{}"});
        syncWait(flow->startSteamSignIn());
        QCOMPARE(flow->error(), QStringLiteral("Could not start Steam sign-in."));
    }

    // A retry first asks for the status and starts a new sign-in only if the account is still not
    // linked.
    void retryWhenLinkedMeanwhile()
    {
        SteamFixture f;
        // A single check after 20 ms brings the timeout quickly.
        const auto flow = f.loaded(f.options(1, 20ms));
        syncWait(flow->startSteamSignIn());
        QTRY_VERIFY(flow->timedOut());
        // Linked on the backend only, so the flow can find out only through the retry's own check.
        f.steam.link(f.account.id, kSteamId, QStringLiteral("ada"));
        const int signIns = int(f.sent("GET", "/steam/auth-url").size());
        syncWait(flow->retrySignIn());
        QVERIFY(flow->connected());
        QVERIFY(!flow->timedOut());
        QCOMPARE(f.sent("GET", "/steam/auth-url").size(), signIns);
        // Still not linked: a new sign-in starts.
        f.steam.unlink(f.account.id);
        // Unlinking on the backend does not reach the flow by itself; this check brings it back to
        // "not linked" before the second retry.
        syncWait(flow->loadStatus());
        syncWait(flow->retrySignIn());
        QCOMPARE(f.sent("GET", "/steam/auth-url").size(), signIns + 1);
        QVERIFY(flow->waitingForBrowser());
    }

    // Closing stops the poll, and what was in flight changes nothing.
    void closingEndsEverything()
    {
        SteamFixture f;
        const auto polled = f.loaded(f.options(60, 20ms));
        syncWait(polled->startSteamSignIn());
        // loaded() accounts for the first check, so a count of two means the poll has sent at
        // least one.
        QTRY_VERIFY(f.statusChecks() >= 2);
        polled->close();
        QVERIFY(!polled->polling());
        // A check already on its way at close() has to be logged and answered before the count is
        // taken, or it would look like a new one.
        f.waitForAnswers("GET", "/steam/status");
        const int afterClose = f.statusChecks();
        QTest::qWait(150); // a while in which no further check may go out
        QCOMPARE(f.statusChecks(), afterClose);

        const auto flow = f.loaded(f.options(60, 10s));
        const int before = f.statusChecks();
        // For the second flow a delayed "linked" is in flight when it closes, and must not turn
        // connected() true.
        f.backend.inject({"GET", "/steam/status", 1, 200, statusBody(true), "application/json", 200});
        flow->loadStatus(true);
        QTRY_COMPARE(f.statusChecks(), before + 1);
        flow->close();
        f.waitForAnswers("GET", "/steam/status");
        QVERIFY(!flow->connected());
    }

    void linksAPastedProfile()
    {
        SteamFixture f;
        const auto flow = f.loaded(f.options());
        syncWait(flow->linkProfile(QStringLiteral("   ")));
        QVERIFY(f.sent("POST", "/steam/link").isEmpty());
        QSignalSpy accepted(flow.get(), &SteamLinkFlow::profileAccepted);
        syncWait(flow->linkProfile(QStringLiteral("  https://steamcommunity.com/profiles/") + kSteamId + QStringLiteral("/ ")));
        QCOMPARE(f.sent("POST", "/steam/link").last().body.toObject(),
                 (QJsonObject{{"profile", QStringLiteral("https://steamcommunity.com/profiles/") + kSteamId + "/"}}));
        QCOMPARE(accepted.count(), 1);
        QVERIFY(flow->connected());
        QVERIFY(!flow->busy());
        QCOMPARE(flow->steamId64(), kSteamId);

        syncWait(flow->linkProfile(QStringLiteral("not a profile")));
        QCOMPARE(flow->error(), QStringLiteral("That doesn't look like a Steam profile link or a 17-digit SteamID64."));
        // Still one: the signal reports an accepted profile, not every attempt.
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!flow->busy());
    }

    // One unlink at a time; one that goes through clears the earlier failure.
    void unlinks()
    {
        SteamFixture f;
        f.steam.link(f.account.id, kSteamId, QStringLiteral("ada"));
        const auto flow = f.loaded(f.options());
        f.backend.inject({"DELETE", "/steam/disconnect", 1, 500, "{}"});
        syncWait(flow->disconnect());
        QCOMPARE(flow->error(), QStringLiteral("Could not disconnect."));
        QVERIFY(flow->connected());
        QVERIFY(!flow->busy());
        // Not awaited, so the next call meets a busy flow and returns without a request. Three
        // calls in all therefore leave two DELETE requests: the failed one and this one.
        auto first = flow->disconnect();
        QVERIFY(flow->busy());
        syncWait(flow->disconnect());
        syncWait(std::move(first));
        QCOMPARE(f.sent("DELETE", "/steam/disconnect").size(), 2);
        QVERIFY(!flow->connected());
        QCOMPARE(flow->error(), std::nullopt);
        QVERIFY(!f.steam.isLinked(f.account.id));
    }

    // The dialog: its views by state, the copy-link hint, the profile field, and links.
    void dialogFollowsTheFlow()
    {
        SteamFixture f;
        // A browser that does not open is what brings up the copy-link button checked below.
        f.browserOpens = false;
        QVERIFY(f.window.show());
        // The 10 s interval keeps the poll quiet during the test, so the changes seen come from
        // the clicks and key presses.
        openDialog(f.window.window.get(), makeSteamConnectDialog(f.c, f.options(60, 10s)));
        auto* screen = f.topDialog()->content()->findChild<SteamConnectScreen*>();
        // The screen runs its own first status check, and the sign-in button is examined only
        // after that.
        QTRY_VERIFY(!screen->flow().loading());
        auto* signIn = screen->findChild<ostrim::detail::KitButton*>("signInButton");
        QVERIFY(signIn->isVisible());
        signIn->click();
        QTRY_VERIFY(screen->flow().waitingForBrowser());
        QCOMPARE(signIn->label(), QStringLiteral("Waiting for Steam sign-in…"));
        QVERIFY(!signIn->isEnabled());
        auto* copy = screen->findChild<QAbstractButton*>("copySignInLink");
        QVERIFY(copy->isVisible());
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), *screen->flow().signInUrl());
        QCOMPARE(f.toastTexts(), QStringList{"Sign-in link copied"});

        // A failed link keeps the field's text.
        screen->profileField()->setText(QStringLiteral("nonsense"));
        QTest::keyClick(screen->profileField(), Qt::Key_Return);
        QTRY_VERIFY(screen->flow().error().has_value());
        QCOMPARE(screen->profileField()->text(), QStringLiteral("nonsense"));
        screen->profileField()->setText(kSteamId);
        screen->findChild<QAbstractButton*>("linkButton")->click();
        QTRY_VERIFY(screen->flow().connected());
        QCOMPARE(screen->profileField()->text(), QString());
        QCoreApplication::processEvents();
        QVERIFY(screen->findChild<QWidget*>("linkedAs")->isVisible());
        QVERIFY(!screen->flow().polling());

        // Only a web address opens.
        f.steam.link(f.account.id, kSteamId, QStringLiteral("ada"));
        f.launcher->opened.clear(); // the sign-in page the browser failed to open
        screen->findChild<QAbstractButton*>("viewProfile")->click();
        QCOMPARE(f.launcher->opened, (QList<QUrl>{QUrl(QStringLiteral("https://steamcommunity.com/profiles/") + kSteamId)}));
        // Altered in the backend's store, so the status has to be loaded again before the screen
        // can use it. The click must then leave the list at one entry, the web address opened just
        // before.
        f.backend.store().steamLinks[f.account.id].insert("profile_url", "javascript:alert(1)");
        syncWait(screen->flow().loadStatus());
        screen->findChild<QAbstractButton*>("viewProfile")->click();
        QCOMPARE(f.launcher->opened.size(), 1);

        // Closing the dialog stops the flow at once.
        f.topDialog()->close();
        QVERIFY(screen->flow().isClosed());
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file rather
// than in a header.
QTEST_MAIN(SteamLinkTest)
#include "tst_steam_link.moc"
