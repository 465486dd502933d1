/*
 * Drives the user search dialog against the fixture's backend: typing, searching, adding a friend
 * and opening a conversation. SearchFixture signs in and shows the dialog with a 30 ms typing
 * pause. Tests act through the text field and the tile buttons, then wait with the QTRY macros,
 * which keep the event loop running while answers arrive. Delays and failures are injected before
 * the action that should meet them. The last test opens the dialog through showUserSearchDialog
 * instead, since it needs the dialog host and the route change.
 */
#include <QLineEdit>
#include <QTest>

#include "features/direct_messages/dms_notifier.h"
#include "features/friends/friends_fixture.h"
#include "features/friends/presentation/search_field.h"
#include "features/friends/presentation/user_search_dialog.h"

using namespace ostrim;
using namespace std::chrono_literals;
using ostrim::testing::FriendsViewFixture;
using ostrim::testing::toastMessages;

namespace {

const QString kSearch = QStringLiteral("/users/search");

struct SearchFixture : FriendsViewFixture {
    UserSearchDialog* dialog = nullptr;

    SearchFixture()
    {
        signIn();
        dialog = show(new UserSearchDialog(c, 30ms), QSize(480, 520));
        // Comes after sign-in and show, whose own requests would otherwise stay in the record that
        // the tests count.
        backend.clearRequests();
    }

    QLineEdit* field() const { return dialog->searchField()->field(); }
    int searches() const { return loads(kSearch); }

    QStringList hits() const
    {
        QStringList names;
        for (const SearchResult& r : dialog->results()) {
            names << r.username;
        }
        return names;
    }
    // Types the text and waits for its answer.
    void searchFor(const QString& text)
    {
        // The count is taken before the text is set, so the wait sees exactly one more search. The
        // text must differ from what the field holds and contain more than spaces, otherwise no
        // search is sent and the wait times out. A failed search ends the wait too, because
        // isLoading goes back to false.
        const int before = searches();
        field()->setText(text);
        QTRY_VERIFY(searches() == before + 1 && !dialog->isLoading());
    }
    // Looks the tile up at each call, so tests need not hold a pointer while a new answer changes
    // the tiles. Null means that no built tile has this username.
    detail::SearchResultTile* tile(const QString& username) const
    {
        for (auto* t : dialog->builtTiles()) {
            if (t->result().username == username) {
                return t;
            }
        }
        return nullptr;
    }
    void click(const QString& username, const QString& action)
    {
        QWidget* button = tile(username)->actionButton(action);
        // Ends this helper before a null button is clicked, but only the helper: the calling test
        // carries on after the failed check.
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

} // namespace

class UserSearchDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typingQuicklySendsOneTrimmedSearch()
    {
        SearchFixture f;
        QCOMPARE(f.dialog->placeholderText(), QStringLiteral("Type a username to search"));
        QTest::keyClicks(f.field(), QStringLiteral("  fay "));
        // Right after the last key the typing pause is still running, so no search may have left.
        QCOMPARE(f.searches(), 0);
        QTRY_COMPARE(f.hits(), QStringList{"fay"});
        // Gives a surplus search time to show up; counting as soon as the hits appear could miss
        // it.
        SearchFixture::settle();
        const QList<dev::RecordedRequest> all = f.backend.requests();
        QCOMPARE(f.searches(), 1);
        const auto search = std::find_if(all.cbegin(), all.cend(), [](const auto& r) { return r.path == kSearch; });
        QCOMPARE(search->query.queryItemValue(QStringLiteral("q")), QStringLiteral("fay"));
    }

    void clearingEmptiesTheHitsAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << "" << "Type a username to search";
        // Spaces trim to nothing, so no search is sent, yet the field is not empty and the line
        // differs from the one for an empty field.
        QTest::newRow("spaces") << "   " << "No users found";
    }
    void clearingEmptiesTheHitsAtOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        SearchFixture f;
        f.searchFor(QStringLiteral("y"));
        QCOMPARE(f.hits(), (QStringList{"cy", "fay"}));
        f.field()->setText(text);
        QVERIFY(f.hits().isEmpty());
        QCOMPARE(f.dialog->placeholderText(), line);
        QTest::qWait(80); // past the typing pause: no search for the emptied field
        QCOMPARE(f.searches(), 1);
    }

    // The older answer arrives last, after a newer search or after the field was cleared.
    void anOlderAnswerNeverReplacesTheCurrentOne_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("newer search") << "dee" << QStringList{"dee"};
        QTest::newRow("cleared field") << "" << QStringList{};
    }
    void anOlderAnswerNeverReplacesTheCurrentOne()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, shown);
        SearchFixture f;
        f.injectDelay(QStringLiteral("GET"), kSearch, 400);
        f.field()->setText(QStringLiteral("y"));
        // The first search must be under way before the text changes; within the typing pause the
        // new text would simply take its place and there would be no older answer.
        QTRY_VERIFY(f.dialog->isLoading());
        f.field()->setText(then);
        QTRY_VERIFY(f.allAnswered() && f.searches() == (then.isEmpty() ? 1 : 2));
        SearchFixture::settle();
        QCOMPARE(f.hits(), shown);
        QVERIFY(!f.dialog->isLoading());
    }

    void aFailedSearchKeepsTheHitsUntilTheNextOne()
    {
        SearchFixture f;
        f.searchFor(QStringLiteral("y"));
        f.injectFailure(QStringLiteral("GET"), kSearch);
        f.searchFor(QStringLiteral("fa"));
        QCOMPARE(f.dialog->errorText(), QStringLiteral("Search failed"));
        QCOMPARE(f.hits(), (QStringList{"cy", "fay"}));
        f.searchFor(QStringLiteral("dee"));
        QVERIFY(f.dialog->errorText().isEmpty());
        QCOMPARE(f.hits(), QStringList{"dee"});
    }

    void addingShowsASpinnerOnThatHitThenItsNewRelation()
    {
        SearchFixture f;
        f.searchFor(QStringLiteral("y"));
        QCOMPARE(f.tile(QStringLiteral("cy"))->relationText(), QStringLiteral("Accept?"));
        // Holds the answer back for 300 ms, so the checks right after the click run with the
        // request still open and can see the busy state.
        f.injectDelay(QStringLiteral("POST"), QStringLiteral("/friends/request"), 300);
        f.click(QStringLiteral("fay"), QStringLiteral("Add Friend"));
        QVERIFY(f.tile(QStringLiteral("fay"))->isBusy());
        QVERIFY(!f.tile(QStringLiteral("fay"))->actionButton(QStringLiteral("Send Message")));
        QVERIFY(f.tile(QStringLiteral("cy"))->actionButton(QStringLiteral("Send Message")));
        // The second search comes from the dialog itself, which asks again after the add so that
        // the hit can show its new relation.
        QTRY_VERIFY(f.searches() == 2 && !f.dialog->isLoading() && !f.dialog->isBusy(f.fay.id));
        QCOMPARE(f.lastBody(QStringLiteral("POST"), QStringLiteral("/friends/request")).value("username").toString(),
                 f.fay.username);
        QTRY_COMPARE(f.tile(QStringLiteral("fay"))->relationText(), QStringLiteral("Pending"));
        QVERIFY(f.tile(QStringLiteral("fay"))->actionButton(QStringLiteral("Send Message")));
    }

    void anEmptiedFieldIsNotSearchedAfterAnAdd()
    {
        SearchFixture f;
        f.searchFor(QStringLiteral("fay"));
        f.injectDelay(QStringLiteral("POST"), QStringLiteral("/friends/request"), 200);
        f.click(QStringLiteral("fay"), QStringLiteral("Add Friend"));
        // Cleared while the add still waits for its answer. The follow-up search must go by the
        // text the field holds by then, so the count stays at 1.
        f.field()->clear();
        QTRY_VERIFY(!f.dialog->isBusy(f.fay.id));
        SearchFixture::settle();
        QCOMPARE(f.searches(), 1);
        QVERIFY(f.hits().isEmpty());
    }

    void failedActionsToastTheirOwnText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("busyKey");
        QTest::newRow("add") << "Add Friend" << "POST" << "/friends/request" << "Failed: Already asked" << "";
        // The two actions have separate busy keys for the same user: the bare user id for adding,
        // "dm_" plus the id for messaging. The toast is the action's own prefix followed by the
        // error text from the answer.
        QTest::newRow("message") << "Send Message" << "POST" << "/dms" << "Failed to open DM: Already asked" << "dm_";
    }
    void failedActionsToastTheirOwnText()
    {
        QFETCH(QString, action);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        QFETCH(QString, busyKey);
        SearchFixture f;
        f.searchFor(QStringLiteral("fay"));
        f.injectFailure(method, path, R"({"error":"Already asked"})");
        f.click(QStringLiteral("fay"), action);
        QTRY_VERIFY(toastMessages(f.dialog).contains(toast));
        QTRY_VERIFY(!f.dialog->isBusy(busyKey + f.fay.id));
        QVERIFY(f.tile(QStringLiteral("fay"))->actionButton(action));
        QCOMPARE(f.searches(), 1);
    }

    void sendMessageClosesTheDialogAndOpensTheConversation()
    {
        FriendsViewFixture f;
        f.signIn();
        auto* anchor = f.show(new QWidget, QSize(100, 100));
        showUserSearchDialog(anchor, f.c);
        DialogHost* host = DialogHost::forContext(anchor);
        QTRY_VERIFY(host->topRoute());
        // A QPointer turns null once the closed dialog is destroyed, where a raw pointer would
        // dangle.
        QPointer<UserSearchDialog> dialog = qobject_cast<UserSearchDialog*>(host->topRoute()->content());
        QVERIFY(dialog && dialog->searchField()->field()->hasFocus());
        dialog->searchField()->field()->setText(QStringLiteral("fay"));
        QTRY_COMPARE(dialog->builtTiles().size(), 1);
        QTest::mouseClick(dialog->builtTiles().first()->actionButton(QStringLiteral("Send Message")), Qt::LeftButton);
        QTRY_VERIFY(f.location().startsWith(QStringLiteral("/dm/")));
        QTRY_VERIFY(!host->topRoute());
        // Drops the four characters of "/dm/", so "/dm/abc" gives "abc".
        const QString dmId = f.location().mid(4);
        QCOMPARE(f.c.read(dmsProvider.ref()).state().value().first().id, dmId);
        QCOMPARE(f.lastBody(QStringLiteral("POST"), QStringLiteral("/dms")).value("user_id").toString(), f.fay.id);
    }
};

QTEST_MAIN(UserSearchDialogTest)
#include "tst_user_search_dialog.moc"
