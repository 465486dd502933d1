/*
 * Checks how the backend's status report is decoded, how it is put into words and how the status
 * dialog fetches and shows it. The first tests are tables that feed JSON straight to the decoders
 * and compare the texts and glyphs made from the result. The later ones open the dialog in a
 * themed window, on a session with a test backend; there the number of GET requests to /status
 * tells whether a result was kept or fetched again.
 */
#include <QSignalSpy>
#include <QTest>

#include <QAbstractButton>
#include <QJsonDocument>

#include "core/router/dialog_host.h"
#include "features/auth/session_fixture.h"
#include "features/status/presentation/server_status_dialog.h"
#include "shared/utils/decode_error.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/widget_test_support.h"
#include "core/a11y_check.h"

using namespace ostrim;
using ostrim::testing::SessionFixture;

namespace {

// QJsonDocument expects an object or a list at the top, so the text is wrapped in a list and the
// first element taken: "[]" becomes "[[]]" and gives the empty list. Empty text gives a null
// value, which stands for an answer without a body. Text that does not parse ends as an undefined
// value.
QJsonValue parse(const QByteArray& text) { return text.isEmpty() ? QJsonValue() : QJsonDocument::fromJson("[" + text + "]").array().at(0); }

QAbstractButton* footerButton(QWidget* dialog, const QString& label)
{
    for (auto* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->text() == label) {
            return b;
        }
    }
    return nullptr;
}

// The shown one: a replaced page lingers hidden until it is deleted.
QWidget* shown(QWidget* window, const QString& name)
{
    for (auto* w : window->findChildren<QWidget*>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

class ServerStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A count of -1 marks an answer that must be refused; its title and facts are not looked at. A
    // missing or null field takes its default and an unfamiliar status text reads as Unknown, but
    // a value of the wrong type throws.
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<int>("components");
        QTest::newRow("no body") << QByteArray() << "Unknown" << "up 0s \u00B7 vunknown" << 0;
        QTest::newRow("empty object") << QByteArray("{}") << "Unknown" << "up 0s \u00B7 vunknown" << 0;
        QTest::newRow("nulls take defaults") << QByteArray(R"({"status":null,"version":null,"uptime_seconds":null,"users":null,"components":null})")
                                         << "Unknown" << "up 0s \u00B7 vunknown" << 0;
        // Fractions are cut off, not rounded: 125.9 s is two minutes and some seconds, hence 2m,
        // and 12.7 online becomes 12.
        QTest::newRow("ok with users") << QByteArray(R"({"status":"ok","version":"2.1","uptime_seconds":125.9,"users":{"online":12.7,"total":40}})")
                                   << "All systems operational" << "up 2m \u00B7 v2.1 \u00B7 12 online" << 0;
        // Without an online count the users part is left out; it does not read as 0 online.
        QTest::newRow("users without online") << QByteArray(R"({"status":"partial","users":{"total":3}})")
                                          << "Running with features switched off" << "up 0s \u00B7 vunknown" << 0;
        QTest::newRow("degraded") << QByteArray(R"({"status":"degraded","components":[{"label":"db"},{}]})") << "Something is down"
                              << "up 0s \u00B7 vunknown" << 2;
        QTest::newRow("other state") << QByteArray(R"({"status":"maintenance"})") << "Unknown" << "up 0s \u00B7 vunknown" << 0;
        QTest::newRow("state in capitals") << QByteArray(R"({"status":"OK"})") << "Unknown" << "up 0s \u00B7 vunknown" << 0;
        QTest::newRow("status is a number") << QByteArray(R"({"status":1})") << "" << "" << -1;
        QTest::newRow("uptime is a text") << QByteArray(R"({"uptime_seconds":"5"})") << "" << "" << -1;
        QTest::newRow("users is a list") << QByteArray(R"({"users":[]})") << "" << "" << -1;
        QTest::newRow("component not an object") << QByteArray(R"({"components":["api"]})") << "" << "" << -1;
        QTest::newRow("answer is a list") << QByteArray("[]") << "" << "" << -1;
    }
    void decodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(QString, facts);
        QFETCH(int, components);
        if (components < 0) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, ServerStatus::fromJson(parse(json)));
            return;
        }
        const ServerStatus s = ServerStatus::fromJson(parse(json));
        QCOMPARE(status_look::overallTitle(s.status), title);
        QCOMPARE(status_look::factsLine(s), facts);
        QCOMPARE(s.components.size(), components);
    }

    void components_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("latency"); // empty: none shown
        QTest::addColumn<bool>("detail");
        // Latency is rounded to one decimal: 12.345 gives 12.3, and 0.05 further down gives 0.1
        // instead of vanishing to 0.0.
        QTest::newRow("ok, latency rounded") << QByteArray(R"({"status":"ok","latency_ms":12.345,"detail":"fine"})")
                                         << "check_circle" << "12.3 ms" << true;
        QTest::newRow("down, empty detail") << QByteArray(R"({"status":"down","detail":""})") << "cancel" << "" << false;
        QTest::newRow("unconfigured, null latency") << QByteArray(R"({"status":"unconfigured","latency_ms":null})")
                                                << "remove_circle_outline" << "" << false;
        QTest::newRow("capitals are another state") << QByteArray(R"({"status":"OK","latency_ms":0.05})") << "help_outline"
                                                << "0.1 ms" << false;
        QTest::newRow("nothing") << QByteArray("{}") << "help_outline" << "" << false;
    }
    void components()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, glyph);
        QFETCH(QString, latency);
        QFETCH(bool, detail);
        const StatusComponent c = StatusComponent::fromJson(parse(json).toObject());
        QCOMPARE(status_look::componentGlyph(c.status), glyph);
        // A missing or null latency leaves the optional empty, and no text is made from it.
        QCOMPARE(c.latencyMs ? status_look::latencyText(*c.latencyMs) : QString(), latency);
        QCOMPARE(c.detail && !c.detail->isEmpty(), detail);
    }

    // The label has at most two units and cuts the rest. 3599 s is 59 minutes and 59 seconds and
    // reads 59m; 3720 s is 3600 + 120 and reads 1h 2m. From a day on the minutes go as well: a
    // day, two hours and three minutes read 1d 2h.
    void uptimeLabel_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0.0 << "0s";
        QTest::newRow("59") << 59.0 << "59s";
        QTest::newRow("60") << 60.0 << "1m";
        QTest::newRow("125") << 125.0 << "2m";
        QTest::newRow("an hour less a second") << 3599.0 << "59m";
        QTest::newRow("an hour") << 3600.0 << "1h 0m";
        QTest::newRow("an hour and two minutes") << 3720.0 << "1h 2m";
        QTest::newRow("a day less a second") << 86399.0 << "23h 59m";
        QTest::newRow("a day") << 86400.0 << "1d 0h";
        QTest::newRow("a day, an hour, a minute and 1.9 s") << 86400.0 + 3600 + 60 + 1.9 << "1d 1h";
        QTest::newRow("a day, two hours, three minutes") << 86400.0 + 7200 + 180 << "1d 2h";
    }
    void uptimeLabel()
    {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        QCOMPARE(ServerStatus::fromJson(QJsonObject{{QStringLiteral("uptime_seconds"), seconds}}).uptimeLabel(), label);
    }

    // The report comes once; closing and reopening shows it again without a request, and
    // only Refresh (or the error view's retry) asks the backend again.
    void dialogFetchesOnceAndRefreshes()
    {
        // Named, so that it lasts to the end of the test; a temporary would end at once.
        test::ReducedMotion still;
        SessionFixture f;
        test::ThemedWindow w(HalvoColors::dark(), QSize(800, 560));
        DialogHost::install(w.window.get());
        QVERIFY(w.show());
        // The answer has status 200 but a number where a text belongs, so the error comes from
        // decoding and not from the request. The first fetch uses it up; the retry gets the
        // backend's ordinary report.
        f.backend.inject({QStringLiteral("GET"), QStringLiteral("/status"), 1, 200, R"({"status":1})"});

        // A closed dialog is deleted a little later, which the QPointer shows by turning null.
        QPointer<DialogRoute> first = openDialog(w.window.get(), makeServerStatusDialog(f.c));
        QTRY_VERIFY(w.window->findChild<ApiErrorView*>());
        QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("/status")), 1);
        first->close();
        QTRY_VERIFY(!first);

        QPointer<DialogRoute> second = openDialog(w.window.get(), makeServerStatusDialog(f.c));
        QTRY_VERIFY(w.window->findChild<ApiErrorView*>());
        // A failure outlives its dialog just as a report does: the new dialog shows the error
        // again, and the count stays at 1.
        QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("/status")), 1);
        auto* retry = qobject_cast<QAbstractButton*>(w.window->findChild<ApiErrorView*>()->retryButton());
        retry->click();
        QTRY_VERIFY(shown(w.window.get(), QStringLiteral("statusOverall")));
        QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("/status")), 2);
        QCOMPARE(shown(w.window.get(), QStringLiteral("statusOverall"))->accessibleName(),
                 QStringLiteral("All systems operational"));
        QCOMPARE(w.window->findChildren<QWidget*>(QStringLiteral("statusComponent")).size(), 4);

        footerButton(second->content(), QStringLiteral("Refresh"))->click();
        // Checked without waiting: the loading page must replace the report within the click,
        // before the answer can arrive through the event loop.
        QVERIFY(shown(w.window.get(), QStringLiteral("statusLoading")));
        QTRY_VERIFY(shown(w.window.get(), QStringLiteral("statusOverall")));
        QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("/status")), 3);
        footerButton(second->content(), QStringLiteral("Close"))->click();
        QTRY_VERIFY(!second);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("light");
        QTest::newRow("dark") << false;
        QTest::newRow("light") << true;
    }
    void screenshots()
    {
        QFETCH(bool, light);
        test::ReducedMotion still;
        SessionFixture f;
        test::ThemedWindow w(light ? HalvoColors::light() : HalvoColors::dark(), QSize(800, 560));
        DialogHost::install(w.window.get());
        QVERIFY(w.show());
        // No answer is injected here, so the pictures show the backend's ordinary report.
        openDialog(w.window.get(), makeServerStatusDialog(f.c));
        QTRY_VERIFY(shown(w.window.get(), QStringLiteral("statusOverall")));
        QTest::qWait(50); // the rows paint before the picture
        OSTRIM_VERIFY_NAMED(w.window.get());
        const QImage shot = w.window->grab().toImage();
        QVERIFY(shot.save(QStringLiteral("%1/status_dialog_%2.png")
                              .arg(QCoreApplication::applicationDirPath(), light ? "light" : "dark")));
        // The body must be 340 high in both themes; contents that stretch or shrink it would show
        // here.
        QCOMPARE(w.window->findChild<QWidget*>(QStringLiteral("statusBody"))->height(), 340);
    }
};

QTEST_MAIN(ServerStatusTest)
#include "tst_server_status.moc"
