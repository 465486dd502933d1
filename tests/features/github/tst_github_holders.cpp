/*
 * Exercises the GitHub state holders and pull request actions end to end against a development
 * backend. A case builds its own fixture, which seeds servers, membership, a linked account and a
 * repository, then signs in. Holder cases wait for a watched provider to settle and check its
 * state, while action cases wait for a call and check its answer or the request the backend
 * recorded. Canned answers have to be injected before the load or call that should receive them.
 */
#include <QJsonArray>
#include <QTest>

#include "core/network/api_client_provider.h"
#include "features/github/github_providers.h"
#include "features/github/pull_actions.h"
#include "features/auth/session_fixture.h"
#include "tools/devbackend/dev_github_repos.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;
using ostrim::testing::syncWait;

namespace {

struct Fixture : SessionFixture {
    dev::GitHubReposModule& github = backend.module<dev::GitHubReposModule>();

    explicit Fixture(std::chrono::milliseconds receive = std::chrono::milliseconds(2000))
    {
        NetworkTimings timings;
        timings.receiveTimeout = receive;
        // The factory takes its own copy of the timings because it can run after this constructor
        // has returned and the local is gone. The override comes before signIn(), ahead of the
        // requests the cases make.
        c.overrideProvider(networkTimingsProvider.ref(), [timings] {
            return std::make_unique<state::StateHolder<NetworkTimings>>([timings](auto&) { return timings; });
        });
        auto& store = backend.store();
        for (const QString& id : {QStringLiteral("srv"), QStringLiteral("lab")}) {
            // Membership is a separate record from ownership, so the account is entered in both
            // places for each server.
            store.servers.insert(id, {{"id", id}, {"owner_id", account.id}});
            store.members[id].insert(account.id, {{"user_id", account.id}});
        }
        github.link(account.id, "ada-gh");
        addRepository("o/r");
        signIn();
        // The holders follow the signed-in user: let the session settle first.
        settled();
    }

    // A repository bound to the account's other server: its pull requests are for the members
    // of a server it is bound to, and "srv" keeps no binding of its own.
    void addRepository(const QString& fullName)
    {
        github.addRepository(fullName);
        github.bind("lab", fullName, {}, {"push"});
    }

    // The holder's state once it has settled.
    template <class H>
    const auto& loaded(const state::ProviderRef<H>& ref, state::Watch& keep)
    {
        // The caller owns the watch and has to keep it for as long as it uses the returned
        // reference.
        keep = c.watch(ref);
        // Processes events while polling, for at most five seconds, so asynchronous replies can
        // arrive.
        if (!QTest::qWaitFor([&] { return !c.read(ref).state().isLoading(); }, 5000)) {
            // Aborts the run, because QVERIFY by default expands to a bare return, which a
            // function returning a value cannot contain.
            qFatal("the holder did not settle");
        }
        return c.read(ref).state();
    }

    // Searches from the newest request back, so the latest match wins. The result is an empty
    // object both when no path contains the part and when the matching body is not an object.
    QJsonObject lastBody(const QString& part) const
    {
        for (auto it = backend.requests().crbegin(); it != backend.requests().crend(); ++it) {
            if (it->path.contains(part)) {
                return it->body.toObject();
            }
        }
        return {};
    }
};

} // namespace

class GithubHoldersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Separates unusable text from wrong types. "acme" has no slash and "/x" has no owner, so both
    // are passed over and "o/r" is taken ahead of "p/q". An item of the wrong type fails the whole
    // answer, even when a valid "o/r" stands before it.
    void binding_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the backend's own (no bindings)
        QTest::addColumn<QString>("bound");     // owner/repo, "-" none, "error"
        QTest::newRow("no webhooks") << QByteArray() << "-";
        QTest::newRow("answer without webhooks") << QByteArray("{}") << "-";
        QTest::newRow("later valid item is taken") << QByteArray(R"({"webhooks":[{"repo":"acme"},{"repo":"/x"},{"repo":"o/r"},{"repo":"p/q"}]})")
                                                   << "o/r";
        QTest::newRow("an item that is not an object") << QByteArray(R"({"webhooks":[{"repo":"o/r"},"x"]})") << "error";
        QTest::newRow("a repo that is not a text") << QByteArray(R"({"webhooks":[{"repo":"o/r"},{"repo":4}]})") << "error";
        QTest::newRow("not an object") << QByteArray("[]") << "error";
    }
    void binding()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, bound);
        Fixture f;
        if (!answer.isEmpty()) {
            f.backend.inject({"GET", "/github/webhooks/srv", 1, 200, answer});
        }
        state::Watch keep;
        const auto& st = f.loaded(repoBindingProvider("srv"), keep);
        // Folds three outcomes into one text so a single comparison covers them. The error is
        // tested first, and only then whether the optional value holds a repository.
        const QString got = st.hasError() ? QStringLiteral("error")
                          : st.value()    ? st.value()->fullName()
                                          : QStringLiteral("-");
        QCOMPARE(got, bound);
    }

    // "." and ".." are dot segments that URL resolution removes: "/github/webhooks/.." would lead
    // to "/github/" instead of naming a server. Such ids must end in an error before a request
    // goes out.
    void unnamingServerIdSendsNothing()
    {
        Fixture f;
        // Drops what the fixture's own setup recorded, so the final check concerns these loads
        // alone.
        f.backend.clearRequests();
        for (const char* id : {"", ".", ".."}) {
            state::Watch keep;
            QVERIFY(f.loaded(repoBindingProvider(QString::fromLatin1(id)), keep).hasError());
        }
        QVERIFY(f.backend.requests().isEmpty());
    }

    void pullsAndFiles()
    {
        Fixture f;
        // Number 2 is added before number 1 and expected first, so a list sorted by ascending
        // number would fail here.
        f.github.addPull("o/r", {{"number", 2}, {"title", "Second"}}, QJsonArray{QJsonObject{{"filename", "a.png"}}});
        f.github.addPull("o/r", {{"number", 1}, {"title", "First"}, {"user", QJsonObject{{"login", "ann"}}}}, {});
        state::Watch keepPulls, keepFiles;
        const auto& pulls = f.loaded(pullRequestsProvider({"o", "r"}), keepPulls);
        QCOMPARE(pulls.value().size(), 2);
        QCOMPARE(pulls.value()[0].number, qint64(2));
        QCOMPARE(pulls.value()[1].login, QStringLiteral("ann"));
        const auto& files = f.loaded(pullRequestFilesProvider({"o", "r", 2}), keepFiles);
        // The pull request was given just a filename, so the remaining fields show what an entry
        // without them ends up as: "modified", zero counts and no optional value.
        QCOMPARE(files.value(), (QList<PullRequestFile>{{"a.png", "modified", 0, 0, std::nullopt}}));
        // A malformed item fails the whole answer.
        f.backend.inject({"GET", "/pulls", 1, 200, R"({"pulls":[{"number":1},{"number":"2"}]})"});
        // The pull list is still watched, so invalidating it leads to a reload that meets the
        // injected answer. The state is then read afresh and polled, since the error arrives
        // later.
        f.c.invalidate(pullRequestsProvider({"o", "r"}));
        QTRY_VERIFY(f.c.read(pullRequestsProvider({"o", "r"})).state().hasError());
    }

    // Owner and repository names stand as one segment each.
    void repositoryPartsAreSegments()
    {
        Fixture f;
        // The space and the question mark need percent-encoding. Left raw, the "?" would begin the
        // query and cut the repository name down to "c".
        f.addRepository("a b/c?d");
        state::Watch keep;
        QVERIFY(f.loaded(pullRequestsProvider({"a b", "c?d"}), keep).isData());
        QVERIFY(f.loaded(pullRequestsProvider({"..", "r"}), keep).hasError());
        // The single request belongs to the first load, which shows that the ".." owner was
        // refused without asking the backend.
        QCOMPARE(f.backend.count("GET", "/pulls"), 1);
    }

    // The next account gets its own load: what the first one could see is not shown.
    void nextAccountLoadsAgain()
    {
        Fixture f;
        f.github.bind("srv", "o/r", "c1", {"push"});
        syncWait(f.auth().login(f.account.email, f.account.password));
        state::Watch keep;
        QCOMPARE(f.loaded(repoBindingProvider("srv"), keep).value()->fullName(), QStringLiteral("o/r"));
        syncWait(f.auth().logout());
        const auto other = f.backend.createUser("bea@example.com", "bea", "correct horse", "Bea");
        syncWait(f.auth().login(other.email, other.password));
        // The same watch has been held since the first account, so the holder itself has to react
        // to the change of user. Polling allows for the reload.
        QTRY_VERIFY(f.c.read(repoBindingProvider("srv")).state().hasError()); // not a member: 403
        QVERIFY(!f.c.read(repoBindingProvider("srv")).state().isData());
    }

    // A pull request left for the review screen to show is the account's: the next one
    // does not open it.
    void pullRequestToShowIsTheAccounts()
    {
        Fixture f;
        syncWait(f.auth().login(f.account.email, f.account.password));
        // Held across the change of account, so the later reset cannot be put down to the holder
        // having lost its last watcher.
        state::Watch keep = f.c.watch(pullRequestToShowProvider("srv"), [] {});
        f.c.read(pullRequestToShowProvider("srv")).set(7);
        QCOMPARE(f.c.read(pullRequestToShowProvider("srv")).value(), std::optional<qint64>(7));
        syncWait(f.auth().logout());
        const auto other = f.backend.createUser("bea@example.com", "bea", "correct horse", "Bea");
        syncWait(f.auth().login(other.email, other.password));
        QTRY_COMPARE(f.c.read(pullRequestToShowProvider("srv")).value(), std::optional<qint64>());
    }

    // An invalid QVariant stands for a field that is not set, which a plain string column could
    // not tell from empty text. Unset fields must be missing from the JSON, while an empty body
    // must appear as "body":"".
    void summaryBody_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<QVariant>("channel");
        QTest::addColumn<QJsonObject>("sent");
        const QJsonObject base{{"owner", "o"}, {"repo", "r"}, {"number", 5}, {"title", "T"}};
        QTest::newRow("no body, no channel") << QVariant() << QVariant() << base;
        QJsonObject withBody = base;
        withBody.insert("body", "");
        QTest::newRow("empty body is sent") << QVariant(QString("")) << QVariant() << withBody;
        QJsonObject withChannel = base;
        withChannel.insert("channel_id", "c9");
        QTest::newRow("channel") << QVariant() << QVariant(QString("c9")) << withChannel;
    }
    void summaryBody()
    {
        QFETCH(QVariant, body);
        QFETCH(QVariant, channel);
        QFETCH(QJsonObject, sent);
        Fixture f;
        const auto actions = f.c.read(pullActionsProvider.ref()).value();
        SummaryRequest request{"o", "r", 5, "T", {}, {}};
        // Tests validity, not emptiness: the row with QString("") is valid and therefore sets the
        // optional to an empty text.
        if (body.isValid()) {
            request.body = body.toString();
        }
        if (channel.isValid()) {
            request.channelId = channel.toString();
        }
        QVERIFY(!syncWait(actions->summarize(request)).isEmpty());
        // Compares the whole object, so an unexpected extra key fails as well as a missing one.
        QCOMPARE(f.lastBody("/github/pr-summary"), sent);
    }

    // A missing summary counts as an empty text, whereas a summary of the wrong type is a failure.
    void summaryAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("summary"); // "error" when it fails
        QTest::newRow("text") << QByteArray(R"({"summary":"short"})") << "short";
        QTest::newRow("none") << QByteArray("{}") << "";
        QTest::newRow("not a text") << QByteArray(R"({"summary":3})") << "error";
    }
    void summaryAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, summary);
        Fixture f;
        f.backend.inject({"POST", "/github/pr-summary", 1, 200, answer});
        QString got;
        try {
            got = syncWait(f.c.read(pullActionsProvider.ref()).value()->summarize({"o", "r", 1, "T", {}, {}}));
        } catch (const std::exception&) {
            got = QStringLiteral("error");
        }
        QCOMPARE(got, summary);
    }

    // Summaries and proposals wait on a model: their answer may take longer than the client's
    // usual receive time-out without failing.
    void summaryOutwaitsTheClientTimeOut()
    {
        Fixture f(std::chrono::milliseconds(150));
        f.backend.inject({"GET", "/github/status", 1, 0, {}, {}, 400});
        // The control for the next step: with the same delay of 400 against a 150 ms receive
        // time-out, an ordinary call has to fail. Without it, the summary's success could merely
        // mean that the short time-out was not in force.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, syncWait(f.c.read(apiClientProvider.ref()).value()->get("/github/status")));
        f.backend.inject({"POST", "/github/pr-summary", 1, 0, {}, {}, 400});
        QCOMPARE(syncWait(f.c.read(pullActionsProvider.ref()).value()->summarize({"o", "r", 1, "T", {}, {}})).isEmpty(), false);
    }

    // Empty review text leaves the "body" key out altogether, unlike a summary request, where an
    // empty body is sent.
    void reviewBody_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QJsonObject>("sent");
        QTest::newRow("comment without text") << "COMMENT" << "" << QJsonObject{{"event", "COMMENT"}};
        QTest::newRow("approval with text") << "APPROVE" << "LGTM" << QJsonObject{{"event", "APPROVE"}, {"body", "LGTM"}};
    }
    void reviewBody()
    {
        QFETCH(QString, event);
        QFETCH(QString, body);
        QFETCH(QJsonObject, sent);
        Fixture f;
        try {
            syncWait(f.c.read(pullActionsProvider.ref()).value()->submitReview({"o", "r", 3, event, body}));
        } catch (const ApiFailure&) {
            // No such pull request here; what was sent is what counts.
        }
        // syncWait returns after the call has finished, so the review is expected to be the newest
        // recorded request.
        QCOMPARE(f.backend.requests().last().path, QStringLiteral("/github/repos/o/r/pulls/3/reviews"));
        QCOMPARE(f.backend.requests().last().body.toObject(), sent);
    }
};

// Supplies main() with the application object that the event processing relies on. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(GithubHoldersTest)
#include "tst_github_holders.moc"
