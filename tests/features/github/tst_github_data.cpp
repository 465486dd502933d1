/*
 * Checks the parts of the GitHub feature that need no window: reading pull requests, changed files
 * and repository bindings from JSON, splitting a patch into lines, and turning event metadata into
 * the texts, icon and colour of a card. Apart from the key test, each check is a table: a `_data`
 * slot fills the rows, then Qt Test runs the slot of the same name once per row and QFETCH takes
 * the columns by name. The JSON readers' results are flattened into one text joined with '|', so
 * that a single column states the whole expected object, and a DecodeError becomes the word
 * "error".
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "features/github/github_event.h"
#include "features/github/pull_request_data.h"
#include "shared/utils/decode_error.h"

using namespace ostrim;

namespace {

// Text that is not valid JSON, or has no object at its top, gives an empty object and no failure,
// so a typing slip in a row shows up as a row of defaults. Slots with a column called `json` have
// to write `::json`, because the variable QFETCH declares hides this function.
QJsonObject json(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

QString kinds(const QList<DiffLine>& lines)
{
    // Indexed by the numeric value of the kind, so the names must stand in the order of the enum,
    // and a new kind needs its name here too.
    static const char* names[] = {"add", "del", "ctx", "hunk", "meta"};
    QStringList out;
    for (const DiffLine& l : lines) {
        out << QLatin1String(names[int(l.kind)]);
    }
    return out.join(u' ');
}

} // namespace

class GithubDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pullRequestReader_data()
    {
        // An absent body is written "-", while an absent head or base is an empty text. That is
        // why the default rows end in "|||-": nothing for head, nothing for base, then the missing
        // body.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("read"); // number|title|draft|login|head|base|body, or "error"
        QTest::newRow("full") << QByteArray(R"({"number":7,"title":"T","draft":true,"user":{"login":"ann","avatar_url":"x"},"head":{"ref":"h"},"base":{"ref":"main"},"body":"B","state":"open"})")
                              << "7|T|true|ann|h|main|B";
        QTest::newRow("defaults") << QByteArray("{}") << "0|(untitled)|false|unknown|||-";
        // An explicit null counts as a missing key. A value of the wrong type does not: the rows
        // further down expect an error for it.
        QTest::newRow("nulls take defaults") << QByteArray(R"({"number":null,"title":null,"draft":null,"user":null,"body":null})")
                                             << "0|(untitled)|false|unknown|||-";
        QTest::newRow("number 7.0") << QByteArray(R"({"number":7.0})") << "7|(untitled)|false|unknown|||-";
        QTest::newRow("number with a fraction is cut") << QByteArray(R"({"number":7.9})") << "7|(untitled)|false|unknown|||-";
        QTest::newRow("number as text") << QByteArray(R"({"number":"7"})") << "error";
        QTest::newRow("title as number") << QByteArray(R"({"title":5})") << "error";
        QTest::newRow("user not an object") << QByteArray(R"({"user":"ann"})") << "error";
        QTest::newRow("login not a text") << QByteArray(R"({"user":{"login":1}})") << "error";
        QTest::newRow("draft not a bool") << QByteArray(R"({"draft":"yes"})") << "error";
        // The value is far beyond any integer type, and C++ leaves the conversion of such a double
        // undefined, so the reader has to refuse it before converting.
        QTest::newRow("number out of range") << QByteArray(R"({"number":1e300})") << "error";
    }
    void pullRequestReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, read);
        QString got;
        try {
            // The number goes in by its own call and the six texts by one call together, so that a
            // title holding something like "%3" would not be taken for a place marker by a later
            // call.
            const PullRequest pr = PullRequest::fromJson(::json(json));
            got = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                      .arg(pr.number)
                      .arg(pr.title, pr.draft ? QStringLiteral("true") : QStringLiteral("false"), pr.login, pr.headRef,
                           pr.baseRef, pr.body.value_or(QStringLiteral("-")));
        } catch (const DecodeError&) {
            got = QStringLiteral("error");
        }
        QCOMPARE(got, read);
    }

    void fileReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("read");
        // A file without a patch is a normal case, not an error: it reads as "-", beside the
        // default status and two zero counts.
        QTest::newRow("no patch, default status") << QByteArray(R"({"filename":"a.png"})") << "a.png|modified|0|0|-";
        QTest::newRow("counts cut to integers") << QByteArray(R"({"filename":"a","status":"added","additions":3.7,"deletions":1,"patch":"+x"})")
                                                << "a|added|3|1|+x";
        QTest::newRow("counts as text") << QByteArray(R"({"additions":"3"})") << "error";
        QTest::newRow("patch not a text") << QByteArray(R"({"patch":[1]})") << "error";
    }
    void fileReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, read);
        QString got;
        try {
            const PullRequestFile f = PullRequestFile::fromJson(::json(json));
            // Each call fills the lowest markers still left: name and status take %1 and %2, then
            // additions %3, deletions %4 and the patch %5. The order of the calls therefore has to
            // follow the order of the columns.
            got = QStringLiteral("%1|%2|%3|%4|%5").arg(f.filename, f.status).arg(f.additions).arg(f.deletions).arg(f.patch.value_or("-"));
        } catch (const DecodeError&) {
            got = QStringLiteral("error");
        }
        QCOMPARE(got, read);
    }

    void repoBinding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("bound"); // owner|repo|channel, "-" for none, "error"
        // A binding needs exactly two non-empty parts around one slash. Text of another shape
        // gives no binding ("-"), whereas a value that is not text at all is an error. A missing
        // channel does not prevent the binding; it leaves the third part empty.
        QTest::newRow("owner and repo") << QByteArray(R"({"repo":"acme/tools","channel_id":"c1"})") << "acme|tools|c1";
        QTest::newRow("no channel") << QByteArray(R"({"repo":"acme/tools"})") << "acme|tools|";
        QTest::newRow("one part") << QByteArray(R"({"repo":"acme"})") << "-";
        QTest::newRow("empty repo part") << QByteArray(R"({"repo":"acme/"})") << "-";
        QTest::newRow("empty owner part") << QByteArray(R"({"repo":"/tools"})") << "-";
        QTest::newRow("three parts") << QByteArray(R"({"repo":"a/b/c"})") << "-";
        QTest::newRow("absent") << QByteArray(R"({"id":"w1"})") << "-";
        QTest::newRow("repo not a text") << QByteArray(R"({"repo":["a","b"]})") << "error";
        QTest::newRow("channel not a text") << QByteArray(R"({"repo":"a/b","channel_id":3})") << "error";
    }
    void repoBinding()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, bound);
        QString got;
        try {
            const auto b = RepoBinding::tryParse(::json(json));
            got = b ? b->owner + u'|' + b->repo + u'|' + b->channelId : QStringLiteral("-");
        } catch (const DecodeError&) {
            got = QStringLiteral("error");
        }
        QCOMPARE(got, bound);
    }

    // The request types serve as keys, so equality, hash and the text key must all depend on the
    // contents alone. With a plain slash as separator, "o/r" with "x" and "o" with "r/x" would
    // both become "o/r/x" and share one key.
    void keysByValue()
    {
        const PullsRequest a{QStringLiteral("o"), QStringLiteral("r")};
        QCOMPARE(a, (PullsRequest{QStringLiteral("o"), QStringLiteral("r")}));
        QCOMPARE(qHash(a), qHash(PullsRequest{QStringLiteral("o"), QStringLiteral("r")}));
        // Texts that would run together in a naive key stay apart.
        QVERIFY(PullsRequest({QStringLiteral("o/r"), QStringLiteral("x")}).key() != PullsRequest({QStringLiteral("o"), QStringLiteral("r/x")}).key());
        // The key must also be reversible, with the number of a files request surviving the way
        // through text and back.
        QCOMPARE(PullsRequest::fromKey(a.key()), a);
        const PullFilesRequest f{QStringLiteral("o"), QStringLiteral("r"), 12};
        QCOMPARE(PullFilesRequest::fromKey(f.key()), f);
    }

    void parsePatch_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QStringList>("texts");
        // No text means no lines at all, although splitting an empty text would give one empty
        // part.
        QTest::newRow("empty") << QString() << "" << QStringList();
        // The final line break leaves an empty part behind it, which is kept as a context line:
        // three visible lines give four entries.
        QTest::newRow("hunk, deletion, addition, final break")
            << QStringLiteral("@@ -1 +1 @@\n-a\n+b\n") << "hunk del add ctx" << QStringList{"@@ -1 +1 @@", "-a", "+b", ""};
        // File headers get no kind of their own. They are classed by their leading sign like any
        // changed line, so "---" counts as a deletion and "+++" as an addition.
        QTest::newRow("file headers") << QStringLiteral("--- a/x\n+++ b/x") << "del add" << QStringList{"--- a/x", "+++ b/x"};
        QTest::newRow("no newline note") << QStringLiteral(" a\n\\ No newline at end of file") << "ctx meta"
                                         << QStringList{" a", "\\ No newline at end of file"};
        // Only '\n' ends a line. A '\r' before it stays at the end of the text, and one in the
        // middle, as in the next row, does not split.
        QTest::newRow("carriage returns stay") << QStringLiteral("+a\r\n-b\r") << "add del" << QStringList{"+a\r", "-b\r"};
        QTest::newRow("a lone carriage return splits nothing") << QStringLiteral("+a\r-b") << "add" << QStringList{"+a\r-b"};
        QTest::newRow("blank line is context") << QStringLiteral("+a\n\n+b") << "add ctx add" << QStringList{"+a", "", "+b"};
    }
    void parsePatch()
    {
        QFETCH(QString, patch);
        QFETCH(QString, kinds);
        QFETCH(QStringList, texts);
        // Qualified because this slot has the same name as the function under test; `::kinds`
        // below is needed for the same reason, as a column hides it.
        const QList<DiffLine> lines = ostrim::parsePatch(patch);
        QCOMPARE(::kinds(lines), kinds);
        QStringList got;
        for (const DiffLine& l : lines) {
            got << l.text;
        }
        QCOMPARE(got, texts);
    }

    void eventCanRender_data()
    {
        QTest::addColumn<QByteArray>("json"); // empty: no metadata
        QTest::addColumn<bool>("renders");
        // Two conditions have to hold together: the kind is "event" and the event is one of those
        // with a card. A wrong type gives false here, not an error.
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("push") << QByteArray(R"({"kind":"event","event":"push"})") << true;
        QTest::newRow("pull request") << QByteArray(R"({"kind":"event","event":"pull_request"})") << true;
        QTest::newRow("check run") << QByteArray(R"({"kind":"event","event":"check_run"})") << true;
        QTest::newRow("issues") << QByteArray(R"({"kind":"event","event":"issues"})") << false;
        QTest::newRow("no event") << QByteArray(R"({"kind":"event"})") << false;
        QTest::newRow("other kind") << QByteArray(R"({"kind":"agent_pr","event":"push"})") << false;
        QTest::newRow("kind not a text") << QByteArray(R"({"kind":["event"],"event":"push"})") << false;
    }
    void eventCanRender()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, renders);
        QCOMPARE(isGithubEvent(json.isEmpty() ? std::nullopt : std::optional(::json(json))), renders);
    }

    void eventCard_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        // An empty conclusion means the check is still running, and a check without a name is
        // called "CI".
        QTest::newRow("check running, empty conclusion") << QByteArray(R"({"event":"check_run","conclusion":""})") << "CI running" << ""
                                                         << "timelapse" << "info";
        // 125000 ms are 125 seconds, which is 2 minutes and 5 seconds.
        QTest::newRow("check passed") << QByteArray(R"({"event":"check_run","name":"tests","conclusion":"success","duration_ms":125000})")
                                      << "tests passed" << "2m 5s" << "check_circle" << "success";
        QTest::newRow("check cancelled") << QByteArray(R"({"event":"check_run","name":"build","conclusion":"cancelled","repo":"o/r","branch":"main"})")
                                         << "build cancelled" << "o/r · main" << "cancel" << "danger";
        QTest::newRow("push of one") << QByteArray(R"({"event":"push","actor":"ann","count":1})") << "ann pushed 1 commit" << ""
                                     << "commit" << "accent";
        // Unlike the readers above, the card forgives wrong types: a count given as text becomes
        // 0. A missing actor becomes "Someone".
        QTest::newRow("push count as text") << QByteArray(R"({"event":"push","count":"3"})") << "Someone pushed 0 commits" << ""
                                            << "commit" << "accent";
        // The actor already stands in the title of a push, so the detail leaves out the "by ann"
        // that a pull request has.
        QTest::newRow("push shows no by") << QByteArray(R"({"event":"push","actor":"ann","count":2,"repo":"o/r"})")
                                          << "ann pushed 2 commits" << "o/r" << "commit" << "accent";
        QTest::newRow("pull request, fraction number") << QByteArray(R"({"event":"pull_request","number":12.7,"title":"Fix","action":"opened","actor":"ann"})")
                                                       << "#12 Fix" << "opened by ann" << "merge" << "accent";
        QTest::newRow("pull request without number") << QByteArray(R"({"event":"pull_request","actor":"ann"})") << "Pull request"
                                                     << "by ann" << "merge" << "accent";
        // A duration of 0 adds nothing to the detail, and without an actor the action stands
        // alone.
        QTest::newRow("pull request action only") << QByteArray(R"({"event":"pull_request","number":3,"action":"closed","duration_ms":0})")
                                                  << "#3 Pull request" << "closed" << "merge" << "accent";
        QTest::newRow("empty texts are absent") << QByteArray(R"({"event":"pull_request","title":"","actor":"","repo":""})")
                                                << "Pull request" << "" << "merge" << "accent";
    }
    void eventCard()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        QJsonObject m = ::json(json);
        // Added here so that the rows can leave it out.
        m.insert(QStringLiteral("kind"), QStringLiteral("event"));
        const GithubEventSummary s = summarizeGithubEvent(m);
        // Colours are pointers to members of the palette, so they can be compared without choosing
        // a theme. A name missing from this map would give a null pointer to member and match none
        // of the four.
        const QMap<QString, QColor HalvoColors::*> named{{"info", &HalvoColors::info}, {"success", &HalvoColors::success},
                                                         {"danger", &HalvoColors::danger}, {"accent", &HalvoColors::accent}};
        QCOMPARE(s.title, title);
        QCOMPARE(s.detail, detail);
        QCOMPARE(s.icon, icon);
        QVERIFY(s.color == named.value(color));
    }

    void eventDuration_data()
    {
        // Since -1 is the mark for an absent duration, the negative case has to use another value,
        // -5.
        QTest::addColumn<qint64>("ms"); // -1: absent
        QTest::addColumn<QString>("label");
        QTest::newRow("absent") << qint64(-1) << "";
        QTest::newRow("zero") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-5) << "";
        QTest::newRow("45s") << qint64(45000) << "45s";
        // Started seconds are cut, not rounded up: 59999 ms is still 59 seconds.
        QTest::newRow("59 999 ms") << qint64(59999) << "59s";
        QTest::newRow("a minute") << qint64(60000) << "1m";
        QTest::newRow("125 000 ms") << qint64(125000) << "2m 5s";
        // From an hour on, the label holds hours and minutes, the minutes even when 0, and drops
        // the seconds: 3725 s is 1 h 2 min 5 s and reads "1h 2m". Below that, a whole minute drops
        // its zero seconds.
        QTest::newRow("an hour") << qint64(3600000) << "1h 0m";
        QTest::newRow("past an hour") << qint64(3725000) << "1h 2m";
    }
    void eventDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, label);
        // A missing label is compared as an empty text, so "" in a row stands for no label.
        QCOMPARE(eventDurationLabel(ms == -1 ? std::nullopt : std::optional(ms)).value_or(QString()), label);
    }
};

// Creates no application object, so nothing tested here may depend on an event loop or on widgets.
QTEST_APPLESS_MAIN(GithubDataTest)
#include "tst_github_data.moc"
