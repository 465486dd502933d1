/*
 * Checks how an update's installer is started: a PowerShell script is written to a work folder and
 * run through cmd, so that it can wait for the client to end before the installer runs. The
 * table-driven tests pin the text helpers first, namely quoting for PowerShell and for cmd, file
 * and process names, and installer arguments. The launch tests then run launchInstaller with
 * FakeHandOff, which supplies a temporary folder and records the start request instead of starting
 * a process. The last test uses the real system hand-off, but only for its folder and its
 * signature check.
 */
#include <QSignalSpy>
#include <QTest>

#include <QTemporaryDir>

#include "core/storage/sync_wait.h"
#include "core/update/installer_launcher_io.h"

using namespace ostrim;
using ostrim::testing::syncWait;

namespace {

// A hand-off into a test folder whose process starter only records what it was asked.
struct FakeHandOff {
    QTemporaryDir folder;
    QString program;
    QStringList arguments;
    int starts = 0;
    bool startSucceeds = true;

    // The lambdas capture this, so the fake must outlive the hand-off made from it. startSucceeds
    // is read when the start is requested, so a test may still change it after calling make().
    InstallerHandOff make()
    {
        InstallerHandOff h;
        h.workFolder = [this]() -> std::optional<QString> { return folder.path(); };
        h.startDetached = [this](const QString& p, const QStringList& a) {
            ++starts;
            program = p;
            arguments = a;
            return startSucceeds;
        };
        // The script is expected to name the process "Ostrim", taken from this path, and to wait
        // for the process number below.
        h.executablePath = QStringLiteral("C:\\Program Files\\Ostrim\\Ostrim.exe");
        h.processId = 4242;
        return h;
    }
    // Native separators are used because the tests compare this path with the argument given to
    // the interpreter.
    QString scriptPath() const { return QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(kWaiterScriptName))); }
};

// A file that cannot be opened yields a marker instead of empty bytes, so a missing file is not
// mistaken for an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, and once if
// there is no such slot.
class InstallerHandOffTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void psLiteral_data();
    void psLiteral();
    void waiterScript_data();
    void waiterScript();
    void installerArguments_data();
    void installerArguments();
    void installerFileName_data();
    void installerFileName();
    void executableName_data();
    void executableName();
    void commandInterpreterArgument_data();
    void commandInterpreterArgument();
    void launchWritesScriptAndStartsInterpreter();
    void launchReplacesWhatStandsAtTheScriptPath();
    void launchFailures_data();
    void launchFailures();
    void systemHandOffIsPrivateAndRefusesUnsigned();
};

void InstallerHandOffTest::psLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "C:\\Temp\\a.exe" << "'C:\\Temp\\a.exe'";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("apostrophe") << "O'Neil" << "'O''Neil'";
    // PowerShell accepts the curly single quotes as string delimiters just like the apostrophe, so
    // each must be doubled too, and with itself: U+2018 becomes two U+2018.
    QTest::newRow("left single quotation mark") << QString::fromUtf8("a\u2018b") << QString::fromUtf8("'a\u2018\u2018b'");
    QTest::newRow("right single quotation mark") << QString::fromUtf8("a\u2019b") << QString::fromUtf8("'a\u2019\u2019b'");
    QTest::newRow("low-9 quotation mark") << QString::fromUtf8("a\u201Ab") << QString::fromUtf8("'a\u201A\u201Ab'");
    QTest::newRow("reversed-9 quotation mark") << QString::fromUtf8("a\u201Bb") << QString::fromUtf8("'a\u201B\u201Bb'");
    // If only the apostrophe were doubled, the curly quote would close the string after x,
    // Remove-Item would run as a command and the # would hide the leftover quote.
    QTest::newRow("an escape attempt") << QString::fromUtf8("x\u2019; Remove-Item C:\\ #")
                                       << QString::fromUtf8("'x\u2019\u2019; Remove-Item C:\\ #'");
    // Between single quotes PowerShell expands nothing, so dollars and double quotes need no
    // escape.
    QTest::newRow("double quotes and dollars stay") << "\"$env:X\"" << "'\"$env:X\"'";
}

void InstallerHandOffTest::psLiteral()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    // The qualifier is needed because the test slot of the same name hides the function inside
    // this class.
    QCOMPARE(ostrim::psLiteral(text), literal);
}

void InstallerHandOffTest::waiterScript_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QByteArray>("script");
    // Shared start of each expected script: wait up to 30 seconds for process 4242 to end. The
    // lines that follow stop whatever still runs under that name, pause half a second and start
    // the installer. Lines are joined by CRLF, with none after the last.
    const QByteArray head = "$ErrorActionPreference='SilentlyContinue'\r\n"
                            "Wait-Process -Id 4242 -Timeout 30\r\n";
    QTest::newRow("with arguments")
        << QStringList{"/SILENT", "/NORESTART"} << "Ostrim" << "C:\\Temp\\o\\Ostrim-Setup-1.13.0.exe"
        << head + "Get-Process -Name 'Ostrim' | Stop-Process -Force\r\n"
                  "Start-Sleep -Milliseconds 500\r\n"
                  "Start-Process -FilePath 'C:\\Temp\\o\\Ostrim-Setup-1.13.0.exe' -ArgumentList '/SILENT','/NORESTART'";
    // Start-Process rejects an empty -ArgumentList, so without arguments the whole parameter is
    // left out.
    QTest::newRow("without arguments")
        << QStringList{} << "Ostrim" << "C:\\Temp\\o\\Ostrim-Setup-1.13.0.exe"
        << head + "Get-Process -Name 'Ostrim' | Stop-Process -Force\r\n"
                  "Start-Sleep -Milliseconds 500\r\n"
                  "Start-Process -FilePath 'C:\\Temp\\o\\Ostrim-Setup-1.13.0.exe'";
    // All three inputs pass through the quoting: O'Brien in the path becomes O''Brien, and the
    // quote U+201A before a.exe is doubled as well.
    QTest::newRow("quotes of every kind")
        << QStringList{QString::fromUtf8("/D=C:\\O\u2018Brien's")} << QString::fromUtf8("Os\u201Btrim")
        << QString::fromUtf8("C:\\Users\\O'Brien\u2019s\\\u201Aa.exe")
        << head + QString::fromUtf8("Get-Process -Name 'Os\u201B\u201Btrim' | Stop-Process -Force\r\n"
                                    "Start-Sleep -Milliseconds 500\r\n"
                                    "Start-Process -FilePath 'C:\\Users\\O''Brien\u2019\u2019s\\\u201A\u201Aa.exe'"
                                    " -ArgumentList '/D=C:\\O\u2018\u2018Brien''s'")
                      .toUtf8();
}

void InstallerHandOffTest::waiterScript()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, executable);
    QFETCH(QString, installer);
    QFETCH(QByteArray, script);
    QCOMPARE(buildWaiterScript(arguments, executable, installer, 4242).toUtf8(), script);
}

void InstallerHandOffTest::installerArguments_data()
{
    // Absent and empty differ: with no arguments given the default /SILENT applies, while an empty
    // or blank string means no arguments at all. Splitting at spaces drops empty pieces, so two
    // spaces in a row add no empty argument.
    QTest::addColumn<QVariant>("given"); // invalid: none
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QVariant() << QStringList{"/SILENT"};
    QTest::newRow("two switches, two spaces") << QVariant("/VERYSILENT  /NORESTART") << QStringList{"/VERYSILENT", "/NORESTART"};
    QTest::newRow("present but empty") << QVariant("") << QStringList{};
    QTest::newRow("only spaces") << QVariant("   ") << QStringList{};
}

void InstallerHandOffTest::installerArguments()
{
    QFETCH(QVariant, given);
    QFETCH(QStringList, arguments);
    UpdateInfo info;
    if (given.isValid()) {
        info.installerArguments = given.toString();
    }
    QCOMPARE(installerArgumentsOf(info), arguments);
}

void InstallerHandOffTest::installerFileName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "1.13.0" << "Ostrim-Setup-1.13.0.exe";
    // Separators are removed, not replaced: the two pairs of dots close up to four and x/y becomes
    // xy, which leaves a plain file name with no folder part.
    QTest::newRow("separators") << "..\\..\\x/y" << "Ostrim-Setup-....xy.exe";
    QTest::newRow("reserved characters") << "1:2*3?4\"5<6>7|8" << "Ostrim-Setup-12345678.exe";
    QTest::newRow("control characters") << QString("1\n2\t3") << "Ostrim-Setup-123.exe";
}

void InstallerHandOffTest::installerFileName()
{
    QFETCH(QString, version);
    QFETCH(QString, name);
    QCOMPARE(ostrim::installerFileName(version), name);
}

void InstallerHandOffTest::executableName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // Get-Process expects the name without .exe. The suffix is matched in either case and cut once
    // at the end, so my.exe.tool.exe keeps its inner .exe. Both kinds of slash count as separators
    // on every platform.
    QTest::newRow("backslashes, capital suffix") << "C:\\Program Files\\Ostrim\\Ostrim.EXE" << "Ostrim";
    QTest::newRow("forward slashes") << "C:/Program Files/Ostrim/ostrim.exe" << "ostrim";
    QTest::newRow("no suffix") << "/usr/bin/ostrim" << "ostrim";
    QTest::newRow("suffix only at the end") << "C:\\x\\my.exe.tool.exe" << "my.exe.tool";
}

void InstallerHandOffTest::executableName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(executableNameOf(path), name);
}

void InstallerHandOffTest::commandInterpreterArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QVariant>("written"); // invalid: refused
    QTest::newRow("plain") << "C:\\Temp\\w.ps1" << QVariant("C:\\Temp\\w.ps1");
    // An empty argument has to be written as a pair of quotes, or it would vanish from the line
    // and the later arguments would move up.
    QTest::newRow("empty") << "" << QVariant("\"\"");
    QTest::newRow("blank") << "C:\\A B\\w.ps1" << QVariant("\"C:\\A B\\w.ps1\"");
    QTest::newRow("ampersand and caret") << "C:\\R&D^1\\w.ps1" << QVariant("C:\\R^&D^^1\\w.ps1");
    QTest::newRow("pipe and redirections") << "a|b<c>d" << QVariant("a^|b^<c^>d");
    // cmd looks for variables before it handles carets, so it searches for one named "USERNAME^",
    // finds none and leaves the text; the carets are dropped afterwards.
    QTest::newRow("percent") << "C:\\%USERNAME%\\w.ps1" << QVariant("C:\\^%USERNAME^%\\w.ps1");
    QTest::newRow("ampersand inside quotes is literal") << "C:\\R & D\\w.ps1" << QVariant("\"C:\\R & D\\w.ps1\"");
    // A caret has no effect inside quotes, so the quotes are closed before each percent sign and
    // reopened after it. The backslash in front of a closing quote is doubled, because a backslash
    // directly before a quote would be read as escaping it.
    QTest::newRow("percent inside quotes")
        << "C:\\A B\\%X%\\w.ps1" << QVariant("\"C:\\A B\\\\\"^%\"X\"^%\"\\w.ps1\"");
    QTest::newRow("trailing backslash inside quotes") << "C:\\A B\\" << QVariant("\"C:\\A B\\\\\"");
    // No written form is offered for a double quote; the invalid QVariant stands for an empty
    // result.
    QTest::newRow("double quote") << "a\"b" << QVariant();
}

void InstallerHandOffTest::commandInterpreterArgument()
{
    QFETCH(QString, argument);
    QFETCH(QVariant, written);
    const std::optional<QString> out = ostrim::commandInterpreterArgument(argument);
    // Comparing presence first means a refusal where text was expected fails here, and the value
    // is read only if there is one.
    QCOMPARE(out.has_value(), written.isValid());
    if (out) {
        QCOMPARE(*out, written.toString());
    }
}

void InstallerHandOffTest::launchWritesScriptAndStartsInterpreter()
{
    FakeHandOff fake;
    const QString installer = QStringLiteral("C:\\Temp\\Ostrim-Setup-1.13.0.exe");
    QVERIFY(launchInstaller(fake.make(), installer, {QStringLiteral("/SILENT")}));

    QCOMPARE(fake.starts, 1);
    QCOMPARE(fake.program, QStringLiteral("cmd"));
    // The empty entry is the window title, which start takes from its first quoted argument. -File
    // must come last, since PowerShell hands everything after the script path to the script
    // itself.
    const QStringList expected{"/c",    "start",       "/min",  "",     "powershell", "-NoProfile",
                               "-NonInteractive", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File",
                               fake.scriptPath()};
    QCOMPARE(fake.arguments, expected);
    // Windows PowerShell reads a script without a byte order mark in the system's code page, which
    // would garble paths with non-ASCII characters.
    QCOMPARE(readAll(fake.scriptPath()),
             "\xEF\xBB\xBF" + buildWaiterScript({QStringLiteral("/SILENT")}, QStringLiteral("Ostrim"), installer, 4242).toUtf8());
    // The program and its 13 arguments give 14 pieces, provided the temporary path holds no blank.
    // Piece 4 is the title, still present as a pair of quotes. A refused line becomes an empty
    // string and fails the count.
    const QStringList line =
        commandInterpreterLine(fake.program, fake.arguments).value_or(QString()).split(QLatin1Char(' '));
    QCOMPARE(line.size(), 14);
    QCOMPARE(line.at(4), QStringLiteral("\"\""));
}

void InstallerHandOffTest::launchReplacesWhatStandsAtTheScriptPath()
{
#ifdef Q_OS_UNIX
    FakeHandOff fake;
    // Something planted at the script's path must be neither written through nor run.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write("untouched");
    v.close();
    // The link sits where the script will go, so opening that path for writing without removing it
    // first would overwrite victim.txt.
    QVERIFY(QFile::link(victim, fake.scriptPath()));

    QVERIFY(launchInstaller(fake.make(), QStringLiteral("C:\\i.exe"), {}));
    QCOMPARE(readAll(victim), QByteArray("untouched"));
    // Reading follows links, so the content alone would not show whether the link was replaced by
    // a real file.
    QVERIFY(!QFileInfo(fake.scriptPath()).isSymLink());
    QVERIFY(readAll(fake.scriptPath()).startsWith("\xEF\xBB\xBF$ErrorActionPreference"));
#else
    QSKIP("symbolic links need privileges here");
#endif
}

void InstallerHandOffTest::launchFailures_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<int>("starts");
    // The count tells the two failures apart: without a folder nothing may be started, while a
    // failed start is tried once and not repeated.
    QTest::newRow("no work folder") << false << true << 0;
    QTest::newRow("interpreter does not start") << true << false << 1;
}

void InstallerHandOffTest::launchFailures()
{
    QFETCH(bool, folder);
    QFETCH(bool, startSucceeds);
    QFETCH(int, starts);
    FakeHandOff fake;
    fake.startSucceeds = startSucceeds;
    InstallerHandOff h = fake.make();
    if (!folder) {
        h.workFolder = [] { return std::optional<QString>(); };
    }
    QVERIFY(!launchInstaller(h, QStringLiteral("C:\\i.exe"), {}));
    QCOMPARE(fake.starts, starts);
}

void InstallerHandOffTest::systemHandOffIsPrivateAndRefusesUnsigned()
{
    const InstallerHandOff h = InstallerHandOff::system();
    const std::optional<QString> folder = h.workFolder();
    QVERIFY(folder);
    // A second call must return the same folder, not create another one.
    QCOMPARE(h.workFolder(), folder);
    QCOMPARE(QFileInfo(*folder).dir().absolutePath(), QDir(QDir::tempPath()).absolutePath());
#ifdef Q_OS_UNIX
    // Masks out the owner's bits and requires that neither the group nor others have any access.
    QCOMPARE(QFile::permissions(*folder) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
#endif
    const QString file = QDir(*folder).filePath(QStringLiteral("unsigned.exe"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MZ");
    f.close();
    // Off Windows there is no signature check to pass: the hand-off fails closed.
    QVERIFY(!syncWait(h.verify(file)));
    // The folder was created by the real hand-off, not by a QTemporaryDir, so the test removes it
    // itself.
    QDir(*folder).removeRecursively();
}

// Nothing here draws, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(InstallerHandOffTest)
#include "tst_installer_handoff.moc"
