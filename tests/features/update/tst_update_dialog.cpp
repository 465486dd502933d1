/*
 * Takes the update dialog from an offer through download, signature check and hand-over, using a
 * local backend and fakes for whatever would touch the real system. The dialog gets its
 * InstallerHandOff from the fixture's container: the file goes into workFolder, its path to
 * verify, the command to startDetached, and quit comes last. Tests set the fixture's flags before
 * clicking the start button, then wait for an error, a quit or the end of showUpdateDialog. The
 * recorded calls show how far a run got, and a run that does not hand over must leave no installer
 * on disk.
 */
#include <QSignalSpy>
#include <QTest>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include "core/grab_check.h"
#include "core/router/dialog_host.h"
#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "core/update/update_checker.h"
#include "core/version/version.h"
#include "features/update/presentation/update_dialog.h"
#include "core/a11y_check.h"
#include "shared/widgets/kit_button.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_updates.h"

using namespace ostrim;
using Download = dev::UpdatesModule::Download;
using detail::UpdateDialog;

namespace {

const QString kDownloadFailed = QStringLiteral("Download failed. Check your connection and try again.");
// Shown both for a rejected signature and for a command that does not start, so the text alone
// does not tell which step failed.
const QString kCouldNotStart = QStringLiteral("Could not start the installer.");
const QString kNoPlace = QStringLiteral("Could not find a place to save the update.");

// Lets a test go on while a task runs and see later whether it completed. Both parameters are
// taken by value so that they live in the coroutine, and the shared flag stays valid even if the
// caller has dropped its copy.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

// Behaves like a caller that checks and then offers: without an offer it ends after the check,
// otherwise when the dialog call completes. The checker and container are held by reference and
// must outlive it, while the result stays in the coroutine for as long as the dialog is open.
QCoro::Task<> checkThenOffer(UpdateChecker& checker, QWidget* context, state::Container& container)
{
    const UpdateCheckResult result = co_await checker.check();
    if (result.offer) {
        co_await showUpdateDialog(context, *result.offer, container);
    }
}

// The local backend offering 1.13.0, a window that hosts dialogs, and a hand-off whose
// folder is a test folder and whose signature check, process starter and quit are fakes.
struct Fixture {
    // The options are filled in by a lambda called on the spot because the backend takes them at
    // construction.
    dev::DevBackend backend{[] {
        dev::DevBackendOptions o;
        o.demoData = false;
        o.testControls = true; // the request log
        return o;
    }()};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    DialogHost* host = nullptr;
    state::Container container;
    QTemporaryDir folder;

    bool hasFolder = true;
    // The system's own work folder (below the temporary folder) instead of the test folder.
    bool systemFolder = false;
    // The hand-off reads these flags when each step runs, so a test can let one attempt fail and
    // the next succeed in the same dialog.
    bool signatureValid = true;
    bool startSucceeds = true;
    // The paths given to the signature check, in order. An empty list means the run ended before
    // that step.
    QStringList verified;
    QStringList started;
    int quits = 0;
    // Runs inside the signature check, when the download is complete but nothing has been started.
    // That is the moment cancelAfterDownloadStartsNothing needs.
    std::function<void()> onVerify;

    explicit Fixture(const HalvoColors& colors = HalvoColors::dark())
    {
        // QVERIFY would only return from this constructor and let the test carry on without a
        // backend, so a failed start ends the whole program.
        if (!backend.start()) {
            qFatal("the local backend did not start");
        }
        updates().setOfferedVersion(QStringLiteral("1.13.0"));
        AppTheme::attach(window.get(), colors);
        window->resize(800, 560);
        host = DialogHost::install(window.get());
        window->show();

        UpdateSettings settings;
        // Only a test that goes through UpdateChecker needs the feed; the others pass an
        // UpdateInfo straight to the dialog.
        settings.feedUrl = backend.baseUrl().resolved(QUrl(QStringLiteral("/downloads/appcast.xml")));
        container.read(updateSettingsProvider.ref()).set(settings);

        InstallerHandOff h;
        h.workFolder = [this]() -> std::optional<QString> {
            if (systemFolder) {
                return InstallerHandOff::system().workFolder();
            }
            // As the system's: made afresh when it was removed.
            return hasFolder && QDir().mkpath(folder.path()) ? std::optional<QString>(folder.path()) : std::nullopt;
        };
        // There is no co_await in here, so the hook and the answer both happen within the call.
        // The path is taken by value because it becomes part of a coroutine.
        h.verify = [this](QString path) -> QCoro::Task<bool> {
            verified << path;
            if (onVerify) {
                onVerify();
            }
            co_return signatureValid;
        };
        h.startDetached = [this](const QString& program, const QStringList& arguments) {
            // Assigned rather than appended, so it holds the last command only: the program first,
            // then its arguments.
            started = QStringList{program} + arguments;
            return startSucceeds;
        };
        // Counted instead of carried out, since really quitting would end the test program.
        h.quit = [this] { ++quits; };
        h.executablePath = QStringLiteral("C:\\Program Files\\Ostrim\\Ostrim.exe");
        // A made-up id that must turn up again in the script's Wait-Process line.
        h.processId = 77;
        container.read(installerHandOffProvider.ref()).set(h);
    }

    dev::UpdatesModule& updates() { return backend.module<dev::UpdatesModule>(); }
    // The name is the last part of the path in offer()'s address, without the query:
    // "Ostrim-Setup-1.13.0.exe?channel=stable&arch=x64" is saved as "Ostrim-Setup-1.13.0.exe".
    // Both must change together.
    QString installerPath() const { return folder.filePath(QStringLiteral("Ostrim-Setup-1.13.0.exe")); }
    // The path stops before the version, so the count does not depend on which version or query
    // was requested.
    int downloads() const { return backend.count(QStringLiteral("GET"), QStringLiteral("/downloads/Ostrim-Setup")); }

    UpdateInfo offer() const
    {
        UpdateInfo info;
        info.version = QStringLiteral("1.13.0");
        info.url = backend.baseUrl()
                       .resolved(QUrl(QStringLiteral("/downloads/Ostrim-Setup-1.13.0.exe?channel=stable&arch=x64")))
                       .toString();
        info.length = 300 * 1024;
        // One string with two arguments; the hand-off has to split it, as runHandsOverAndQuits
        // checks in the script.
        info.installerArguments = QStringLiteral("/SILENT /NORESTART");
        return info;
    }

    // Opens the dialog; `done` turns true when showUpdateDialog completes.
    UpdateDialog* open(std::shared_ptr<bool> done = std::make_shared<bool>(false), UpdateInfo info = {})
    {
        // An info without a version stands for the default offer. The dialog is already up when
        // this call returns to the test, which is why it can be looked up on the next line. If one
        // was open before, the lookup finds that one.
        track(showUpdateDialog(window.get(), info.version.isEmpty() ? offer() : info, container), done);
        return dialog();
    }
    UpdateDialog* dialog() const
    {
        DialogRoute* route = host->topRoute();
        // Null when no dialog is open or when the topmost one is of another type.
        return route ? qobject_cast<UpdateDialog*>(route->content()) : nullptr;
    }
};

// Which of the dialog's parts are on screen.
struct Shown {
    // Tests fill these by position. Idle is {true, false, true, false, false}, downloading is
    // {false, true, false, true, false}, and failed is {true, false, true, false, true}.
    bool later, cancel, start, progress, error;
    bool operator==(const Shown&) const = default;
};

Shown shownOf(UpdateDialog* d)
{
    // isVisibleTo asks whether the widget would show if the dialog did, so the result does not
    // depend on the window itself being on screen.
    auto visible = [d](QWidget* w) { return w->isVisibleTo(d); };
    bool progress = false;
    bool error = false;
    for (QLabel* label : d->findChildren<QLabel*>()) {
        // The progress and error labels are recognised by their text: one ends in a percent sign,
        // the other equals the current error. Hidden labels do not count even when their text
        // matches.
        if (label->text().endsWith(QLatin1Char('%')) && visible(label)) {
            progress = true;
        }
        if (d->state().error && label->text() == *d->state().error && visible(label)) {
            error = true;
        }
    }
    return {visible(d->laterButton()), visible(d->cancelButton()), visible(d->startButton()), progress, error};
}

// The caption is read from KitButton's own label(), so only buttons of that type may be passed.
QString label(QAbstractButton* b) { return static_cast<detail::KitButton*>(b)->label(); }

} // namespace

class UpdateDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subtitle_data();
    void subtitle();
    void idleIgnoresEscapeAndScrimAndLaterCloses();
    void runHandsOverAndQuits();
    void initTestCase();
    void failures_data();
    void failures();
    void failedRunLeavesNoWorkFolder_data();
    void failedRunLeavesNoWorkFolder();
    void tryAgainRunsAfresh();
    void cancelDuringDownloadLeavesNothing();
    void cancelAfterDownloadStartsNothing();
    void dialogGoneMidDownloadStopsIt();
    void oneDialogWhoeverAsks();
    void twoChecksOneRequestOneDialog();
    void grabStates();

private:
    // A member, so the folder outlasts every test that uses the temporary path set in
    // initTestCase.
    QTemporaryDir _temp;
};

void UpdateDialogTest::subtitle_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("50 MB") << qint64(50) * 1048576 << QString::fromUtf8("Ostrim 1.13.0 · 50.0 MB");
    // 1572864 bytes are 1.5 MB, and 52429 more make just over 1.55 MB, so the text must round up
    // to 1.6 rather than cut to 1.5.
    QTest::newRow("rounded to one decimal") << qint64(1572864 + 52429) << QString::fromUtf8("Ostrim 1.13.0 · 1.6 MB");
    // A length of zero means the size is not known, and the size part is left out along with its
    // separator.
    QTest::newRow("no length") << qint64(0) << QStringLiteral("Ostrim 1.13.0");
}

void UpdateDialogTest::subtitle()
{
    QFETCH(qint64, length);
    QFETCH(QString, subtitle);
    // Built directly with an empty hand-off, which is enough because no update is started here.
    UpdateDialog dialog(UpdateInfo{QStringLiteral("1.13.0"), QStringLiteral("https://x/y.exe"), length, {}}, {}, {});
    QCOMPARE(dialog.subtitle(), subtitle);
    bool shown = false;
    for (QLabel* l : dialog.findChildren<QLabel*>()) {
        // The getter alone would not show that the text reaches the screen, so a label must carry
        // it too.
        shown = shown || l->text() == subtitle;
    }
    QVERIFY(shown);
}

void UpdateDialogTest::idleIgnoresEscapeAndScrimAndLaterCloses()
{
    Fixture f;
    // The mouse clicks below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto done = std::make_shared<bool>(false);
    UpdateDialog* d = f.open(done);
    QVERIFY(d);
    QVERIFY(isUpdateDialogOpen());
    QCOMPARE(shownOf(d), (Shown{true, false, true, false, false}));
    QCOMPARE(label(d->startButton()), QStringLiteral("Update now"));
    QCOMPARE(d->bodyText(),
             QStringLiteral("Version %1 is currently installed. Updating takes a few seconds and restarts the app.")
                 .arg(QString::fromLatin1(kAppVersion)));

    QTest::keyClick(d, Qt::Key_Escape);
    // A point near the corner of the 800 by 560 window, away from the dialog. The next check makes
    // sure that the widget found there is not part of the dialog.
    QWidget* scrim = f.window->childAt(QPoint(4, 4));
    QVERIFY(scrim && !d->isAncestorOf(scrim));
    // The click position has to be in the scrim's own coordinates, hence the conversion from the
    // window's.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, scrim->mapFrom(f.window.get(), QPoint(4, 4)));
    QCoreApplication::processEvents();
    QVERIFY(isUpdateDialogOpen());
    QVERIFY(!*done);

    QTest::mouseClick(d->laterButton(), Qt::LeftButton);
    QTRY_VERIFY(*done);
    QVERIFY(!isUpdateDialogOpen());
    QCOMPARE(f.downloads(), 0);
}

void UpdateDialogTest::runHandsOverAndQuits()
{
    Fixture f;
    UpdateDialog* d = f.open();
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    // Checked with no wait after the click, so the change to downloading has to happen within the
    // click itself.
    QVERIFY(d->state().downloading());
    QCOMPARE(shownOf(d), (Shown{false, true, false, true, false}));
    QCOMPARE(d->bodyText(), QStringLiteral("Downloading the update. Ostrim will restart to finish installing."));

    QTRY_COMPARE(f.quits, 1);
    QCOMPARE(f.verified, QStringList{QDir::toNativeSeparators(f.installerPath())});
    QFile installer(f.installerPath());
    QVERIFY(installer.open(QIODevice::ReadOnly));
    QCOMPARE(installer.readAll(), f.updates().installerBytes());
    // The program and its 13 arguments. The last one is the script's path, which is opened below,
    // so the script must still exist after the hand-over.
    QCOMPARE(f.started.size(), 14);
    QCOMPARE(f.started.first(), QStringLiteral("cmd"));
    QFile script(f.started.last());
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    // The script waits up to 30 seconds for process 77, the id set in the fixture, to end.
    QVERIFY(text.contains(QStringLiteral("Wait-Process -Id 77 -Timeout 30")));
    QVERIFY(text.contains(QStringLiteral("-ArgumentList '/SILENT','/NORESTART'")));
    // The hand-off ends the client; the dialog does not close on its own.
    QVERIFY(isUpdateDialogOpen());
    QVERIFY(!d->state().error);
}

void UpdateDialogTest::failures_data()
{
    QTest::addColumn<int>("download");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("error");
    // Whether the run gets as far as the signature check. It separates the two rows about the
    // download and folder, which stop earlier, from the two that share one error text.
    QTest::addColumn<bool>("verifies");
    QTest::newRow("download cut short") << int(Download::broken) << true << true << true << kDownloadFailed << false;
    QTest::newRow("not signed by the publisher") << int(Download::complete) << true << false << true << kCouldNotStart << true;
    QTest::newRow("interpreter does not start") << int(Download::complete) << true << true << false << kCouldNotStart << true;
    QTest::newRow("no place to save") << int(Download::complete) << false << true << true << kNoPlace << false;
}

void UpdateDialogTest::failures()
{
    QFETCH(int, download);
    QFETCH(bool, folder);
    QFETCH(bool, isSigned);
    QFETCH(bool, starts);
    QFETCH(QString, error);
    QFETCH(bool, verifies);
    Fixture f;
    // The enum travels through the data table as an int, which needs no metatype registration, and
    // is turned back here.
    f.updates().setDownload(Download(download));
    f.hasFolder = folder;
    f.signatureValid = isSigned;
    f.startSucceeds = starts;
    UpdateDialog* d = f.open();
    QTest::mouseClick(d->startButton(), Qt::LeftButton);

    QTRY_VERIFY(d->state().error.has_value());
    QCOMPARE(*d->state().error, error);
    QVERIFY(!d->state().busy);
    QCOMPARE(shownOf(d), (Shown{true, false, true, false, true}));
    QCOMPARE(label(d->startButton()), QStringLiteral("Try again"));
    QCOMPARE(f.verified.size(), verifies ? 1 : 0);
    QCOMPARE(f.quits, 0);
    // No installer is left behind to be started later.
    QVERIFY(!QFile::exists(f.installerPath()));
    QVERIFY(isUpdateDialogOpen());
}

// Qt Test calls this before the other tests, wherever it is declared.
void UpdateDialogTest::initTestCase()
{
    // The system's work folder goes below this test's own temporary folder, where what a
    // run leaves behind can be seen.
    QVERIFY(_temp.isValid());
    // On Unix, QDir::tempPath() reads this variable, so the search in failedRunLeavesNoWorkFolder
    // sees only what these tests create.
    qputenv("TMPDIR", QFile::encodeName(_temp.path()));
}

// A run that fails leaves no empty private folder in the temporary folder, one per attempt;
// the next attempt makes a fresh one and hands over from it.
void UpdateDialogTest::failedRunLeavesNoWorkFolder_data()
{
    QTest::addColumn<int>("download");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("starts");
    QTest::newRow("download cut short") << int(Download::broken) << true << true;
    QTest::newRow("not signed by the publisher") << int(Download::complete) << false << true;
    QTest::newRow("interpreter does not start") << int(Download::complete) << true << false;
}

void UpdateDialogTest::failedRunLeavesNoWorkFolder()
{
    QFETCH(int, download);
    QFETCH(bool, isSigned);
    QFETCH(bool, starts);
    Fixture f;
    f.systemFolder = true;
    f.updates().setDownload(Download(download));
    f.signatureValid = isSigned;
    f.startSucceeds = starts;
    const auto workFolders = [] {
        // Hidden entries are included so that a leftover cannot escape the search. The folder is
        // read anew on each call.
        return QDir(QDir::tempPath()).entryList({QStringLiteral("ostrim-update-*")}, QDir::AllEntries | QDir::Hidden);
    };
    UpdateDialog* d = f.open();
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    QTRY_VERIFY(d->state().error.has_value());
    QCOMPARE(workFolders(), QStringList());

    f.updates().setDownload(Download::complete);
    f.signatureValid = true;
    f.startSucceeds = true;
    // The same dialog is used again, now with every step set to succeed.
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    QTRY_COMPARE(f.quits, 1);
    // Exactly one: the failed attempt's folder is gone, and the one from this attempt stays
    // because the installer in it is still needed.
    QCOMPARE(workFolders().size(), 1);
    // What was handed over stays for the installer; the next row starts from nothing.
    QVERIFY(QDir(QDir(QDir::tempPath()).filePath(workFolders().first())).removeRecursively());
}

void UpdateDialogTest::tryAgainRunsAfresh()
{
    Fixture f;
    f.updates().setDownload(Download::broken);
    UpdateDialog* d = f.open();
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    QTRY_VERIFY(d->state().error.has_value());

    f.updates().setDownload(Download::complete);
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    // The old error has to disappear with the click, not when the new download ends.
    QVERIFY(!d->state().error);
    QCOMPARE(shownOf(d), (Shown{false, true, false, true, false}));
    QTRY_COMPARE(f.quits, 1);
    // One request per attempt, so the second run does not reuse what the first one received.
    QCOMPARE(f.downloads(), 2);
}

void UpdateDialogTest::cancelDuringDownloadLeavesNothing()
{
    Fixture f;
    // A stalled download stops at 40% and stays there, so the click on "Cancel" is certain to come
    // in mid-download.
    f.updates().setDownload(Download::stalled);
    auto done = std::make_shared<bool>(false);
    // A QPointer becomes null if the dialog is deleted, so it can still be tested after the click.
    QPointer<UpdateDialog> d = f.open(done);
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    QTRY_COMPARE(d->percentText(), QStringLiteral("40%"));
    // The partial file is already on disk at this point; otherwise its absence later would prove
    // nothing.
    QVERIFY(QFile::exists(f.installerPath()));

    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    // The aborted download ends the run before the dialog is gone: it must not call that a failure.
    QVERIFY(d && !d->state().error);
    QTRY_VERIFY(*done);
    // Waited for separately, because the file may be removed after the dialog call has completed.
    QTRY_VERIFY(!QFile::exists(f.installerPath()));
    QVERIFY(f.verified.isEmpty());
    QVERIFY(f.started.isEmpty());
    QCOMPARE(f.quits, 0);
}

void UpdateDialogTest::cancelAfterDownloadStartsNothing()
{
    Fixture f;
    auto done = std::make_shared<bool>(false);
    QPointer<UpdateDialog> d = f.open(done);
    // "Cancel" is still on screen once the file is in; pressed then, it must stop the run.
    f.onVerify = [&] {
        QVERIFY(d && d->cancelButton()->isVisible());
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    };
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    QTRY_VERIFY(*done);
    // One check on record proves that the cancel came after the download and not during it.
    QTRY_COMPARE(f.verified.size(), 1);
    // Gives the rest of the run a chance to go on, so that a wrongly started installer would be
    // noticed below.
    QCoreApplication::processEvents();
    QVERIFY(f.started.isEmpty());
    QCOMPARE(f.quits, 0);
    QVERIFY(!QFile::exists(f.installerPath()));
}

void UpdateDialogTest::dialogGoneMidDownloadStopsIt()
{
    Fixture f;
    f.updates().setDownload(Download::stalled);
    auto done = std::make_shared<bool>(false);
    UpdateDialog* d = f.open(done);
    QTest::mouseClick(d->startButton(), Qt::LeftButton);
    QTRY_COMPARE(d->percentText(), QStringLiteral("40%"));

    // Takes the dialog down with its window and no button pressed, yet showUpdateDialog must still
    // complete. The pointer d is no longer valid from here on, while the backend and container
    // live on.
    f.window.reset();
    QTRY_VERIFY(*done);
    QTRY_VERIFY(!QFile::exists(f.installerPath()));
    QVERIFY(f.started.isEmpty());
    QCOMPARE(f.quits, 0);
}

void UpdateDialogTest::oneDialogWhoeverAsks()
{
    Fixture f;
    auto first = std::make_shared<bool>(false);
    auto second = std::make_shared<bool>(false);
    UpdateDialog* d = f.open(first);
    // The second request adds no dialog but waits for the one already open, so a single "Later"
    // completes both.
    f.open(second);
    QCOMPARE(f.host->routes().size(), 1);
    QCOMPARE(f.dialog(), d);
    QVERIFY(!*second);

    QTest::mouseClick(d->laterButton(), Qt::LeftButton);
    QTRY_VERIFY(*first && *second);
    // Closed, the guard lets the next offer through.
    f.open();
    QCOMPARE(f.host->routes().size(), 1);
}

void UpdateDialogTest::twoChecksOneRequestOneDialog()
{
    Fixture f;
    UpdateChecker& checker = f.container.read(updateCheckerProvider.ref());
    auto a = std::make_shared<bool>(false);
    auto b = std::make_shared<bool>(false);
    track(checkThenOffer(checker, f.window.get(), f.container), a);
    // Started before the event loop has run, so the first check is still under way. The second has
    // to share its request, which is why the feed is fetched once for two callers.
    track(checkThenOffer(checker, f.window.get(), f.container), b);
    QTRY_VERIFY(f.dialog());
    // Lets the second caller act on its result too, so an extra dialog would be open by the time
    // they are counted.
    QCoreApplication::processEvents();
    QCOMPARE(f.host->routes().size(), 1);
    QCOMPARE(f.backend.count(QStringLiteral("GET"), QStringLiteral("/downloads/appcast.xml")), 1);

    QTest::mouseClick(f.dialog()->laterButton(), Qt::LeftButton);
    QTRY_VERIFY(*a && *b);
}

void UpdateDialogTest::grabStates()
{
    for (const bool light : {false, true}) {
        const QString theme = light ? QStringLiteral("light") : QStringLiteral("dark");
        {
            // Each block has its own fixture, so the failed view starts from a new window and not
            // from the cancelled download.
            Fixture f(light ? HalvoColors::light() : HalvoColors::dark());
            UpdateInfo info = f.offer();
            // Gives 88394956 bytes after the fraction is cut off, which the subtitle shows as 84.3
            // MB.
            info.length = qint64(84.3 * 1048576);
            UpdateDialog* d = f.open(std::make_shared<bool>(false), info);
            QVERIFY(d);
            OSTRIM_VERIFY_NAMED(&*f.window);
            OSTRIM_VERIFY_GRAB(test::grabView(&*f.window, QStringLiteral("update-dialog-idle-%1.png").arg(theme)));
            // Changed after the idle picture and before the click. Stalling holds the progress at
            // 40%, so the picture shows the same value on every run.
            f.updates().setDownload(Download::stalled);
            QTest::mouseClick(d->startButton(), Qt::LeftButton);
            QTRY_COMPARE(d->percentText(), QStringLiteral("40%"));
            QCoreApplication::processEvents();
            OSTRIM_VERIFY_GRAB(test::grabView(&*f.window, QStringLiteral("update-dialog-downloading-%1.png").arg(theme)));
            // Ends the download that would otherwise stay stalled while the fixture is taken down.
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        }
        {
            Fixture f(light ? HalvoColors::light() : HalvoColors::dark());
            f.updates().setDownload(Download::broken);
            UpdateDialog* d = f.open();
            QTest::mouseClick(d->startButton(), Qt::LeftButton);
            QTRY_VERIFY(d->state().error.has_value());
            QCoreApplication::processEvents();
            OSTRIM_VERIFY_GRAB(test::grabView(&*f.window, QStringLiteral("update-dialog-failed-%1.png").arg(theme)));
        }
    }
}

QTEST_MAIN(UpdateDialogTest)
#include "tst_update_dialog.moc"
