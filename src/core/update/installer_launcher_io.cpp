/*
 * Hands over from the running client to a downloaded installer. launchInstaller builds a
 * PowerShell waiter script, writes it into the work folder and starts it through cmd; the script
 * waits for the client to end and then starts the installer. Text is quoted by two different sets
 * of rules: psLiteral for what stands inside the script, commandInterpreterArgument for what
 * stands on the cmd line. The folder and the process start come from InstallerHandOff, while the
 * script file is written directly.
 */
#include "core/update/installer_launcher_io.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/logging/log_categories.h"
#include "core/update/installer_win.h"

#ifndef OSTRIM_INSTALLER_PUBLISHER
#define OSTRIM_INSTALLER_PUBLISHER "Ostrim"
#endif

namespace ostrim {

namespace {

const QLatin1String kCrLf("\r\n");

bool isPowerShellQuote(QChar c)
{
    return c == u'\'' || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B);
}

// Made on first use and kept for the run: the installer and the script must outlive the
// client, so nothing removes it at exit. A fresh one replaces it if it was cleaned away.
std::optional<QString> privateWorkFolder()
{
    static QString folder;
    if (!folder.isEmpty() && QDir(folder).exists()) {
        return folder;
    }
    QTemporaryDir made(QDir(QDir::tempPath()).filePath(QStringLiteral("ostrim-update-XXXXXX")));
    if (!made.isValid()) {
        qCDebug(lcUpdate).noquote() << "[Update] no private temporary folder:" << made.errorString();
        return std::nullopt;
    }
    // Otherwise the destructor of made would delete the folder on return.
    made.setAutoRemove(false);
    folder = made.path();
    return folder;
}

QCoro::Task<bool> verifyWithPlatform(QString installerPath)
{
    // The check may go to the network for revocation lists: off the window's thread.
    const bool trusted = co_await QtConcurrent::run([path = installerPath.toStdWString()] {
        // The lambda owns its copy of the path, so the worker thread does not touch the string of
        // this coroutine.
        return win::verifyCodeSignature(path, QStringLiteral(OSTRIM_INSTALLER_PUBLISHER).toStdWString());
    });
    co_return trusted;
}

bool startWithPlatform(const QString& program, const QStringList& arguments)
{
    const std::optional<QString> line = commandInterpreterLine(program, arguments);
    // The line begins with the bare name ("cmd ..."), while the file to run gets ".exe" added. An
    // argument that cannot be written means nothing is started.
    return line && win::startSystemProgram((program + QStringLiteral(".exe")).toStdWString(), line->toStdWString());
}

} // namespace

InstallerHandOff InstallerHandOff::system()
{
    InstallerHandOff h;
    h.workFolder = privateWorkFolder;
    h.verify = verifyWithPlatform;
    h.startDetached = startWithPlatform;
    h.quit = [] { QCoreApplication::quit(); };
    h.executablePath = QCoreApplication::applicationFilePath();
    h.processId = QCoreApplication::applicationPid();
    return h;
}

QString installerFileName(const QString& version)
{
    QString safe;
    for (const QChar c : version) {
        // Control characters go as well. "1.2/3" becomes "Ostrim-Setup-1.23.exe".
        if (c.unicode() >= 0x20 && !QStringView(u"\\/:*?\"<>|").contains(c)) {
            safe.append(c);
        }
    }
    return QStringLiteral("Ostrim-Setup-") + safe + QStringLiteral(".exe");
}

std::optional<QString> installerSavePath(const InstallerHandOff& handOff, const QString& fileName)
{
    const std::optional<QString> folder = handOff.workFolder ? handOff.workFolder() : std::nullopt;
    if (!folder || folder->isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(QDir(*folder).filePath(fileName));
}

QStringList installerArgumentsOf(const UpdateInfo& info)
{
    // Runs of spaces give no empty arguments. The default applies only when the offer has no value
    // at all: one that is present but empty yields an empty list.
    return info.installerArguments.value_or(QStringLiteral("/SILENT")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString executableNameOf(const QString& path)
{
    // Without a separator both searches give -1, so the name starts at 0 and the whole text is
    // kept.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    QString name = path.mid(cut + 1);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        name.chop(4);
    }
    return name;
}

QString psLiteral(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        // A quote is appended here and once more below: it's becomes 'it''s'.
        out.append(c);
        if (isPowerShellQuote(c)) {
            out.append(c);
        }
    }
    out.append(QLatin1Char('\''));
    return out;
}

QString buildWaiterScript(const QStringList& arguments, const QString& executableName, const QString& installerPath,
                          qint64 processId)
{
    QString start = QStringLiteral("Start-Process -FilePath ") + psLiteral(installerPath);
    // Without arguments the parameter is left out, since -ArgumentList must be followed by a
    // value. With two, the line ends in 'a','b'.
    if (!arguments.isEmpty()) {
        QStringList literals;
        for (const QString& a : arguments) {
            literals << psLiteral(a);
        }
        start += QStringLiteral(" -ArgumentList ") + literals.join(QLatin1Char(','));
    }
    // The order matters: wait up to 30 seconds for the process id, force any process still running
    // under the client's name to stop, pause half a second, then start the installer. The stop
    // goes by name, so it also ends other running instances. SilentlyContinue lets the script go
    // on when the process has already gone.
    return QStringList{
        QStringLiteral("$ErrorActionPreference='SilentlyContinue'"),
        QStringLiteral("Wait-Process -Id %1 -Timeout 30").arg(processId),
        QStringLiteral("Get-Process -Name ") + psLiteral(executableName) + QStringLiteral(" | Stop-Process -Force"),
        QStringLiteral("Start-Sleep -Milliseconds 500"),
        start,
    }
        .join(kCrLf);
}

QStringList waiterCommand(const QString& scriptPath)
{
    // "start" returns at once, so cmd does not stay until the script ends. It reads its first
    // quoted argument as a window title; the empty argument, written as two double quotes, takes
    // that place.
    return {QStringLiteral("/c"),          QStringLiteral("start"),       QStringLiteral("/min"),
            QString(),                     QStringLiteral("powershell"),  QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"),     QStringLiteral("-File"),
            scriptPath};
}

std::optional<QString> commandInterpreterArgument(const QString& argument)
{
    if (argument.contains(QLatin1Char('"'))) {
        return std::nullopt;
    }
    const bool quoted = argument.isEmpty() || argument.contains(QLatin1Char(' ')) || argument.contains(QLatin1Char('\t'));
    QString out;
    // A quote that follows backslashes needs them doubled, or the started program reads
    // the last one as escaping the quote.
    auto closeQuote = [&out] {
        qsizetype n = 0;
        while (n < out.size() && out.at(out.size() - 1 - n) == u'\\') {
            ++n;
        }
        out.append(QString(n, QLatin1Char('\\')));
        out.append(QLatin1Char('"'));
    };
    if (quoted) {
        out.append(QLatin1Char('"'));
    }
    for (const QChar c : argument) {
        if (c == u'%') {
            // The interpreter expands variables inside quotes too, and "^" only works outside.
            if (quoted) {
                // Closes the quotes, writes the escaped sign and opens them again: a b%c becomes
                // "a b"^%"c". No blank lies between the pieces, so the started program still gets
                // one argument.
                closeQuote();
                out.append(QStringLiteral("^%\""));
            } else {
                out.append(QStringLiteral("^%"));
            }
        } else if (!quoted && QStringView(u"&|<>^").contains(c)) {
            // Outside quotes a&b becomes a^&b; inside quotes these characters are ordinary and
            // stay bare.
            out.append(QLatin1Char('^'));
            out.append(c);
        } else {
            out.append(c);
        }
    }
    if (quoted) {
        closeQuote();
    }
    return out;
}

std::optional<QString> commandInterpreterLine(const QString& program, const QStringList& arguments)
{
    // The program name is put in as given, so it must be one that needs no quoting.
    QStringList parts{program};
    for (const QString& a : arguments) {
        const std::optional<QString> written = commandInterpreterArgument(a);
        if (!written) {
            return std::nullopt;
        }
        parts << *written;
    }
    return parts.join(QLatin1Char(' '));
}

// Calls neither verify nor quit: the caller has to check the installer before this and end the
// client after it, because the script waits for that end.
bool launchInstaller(const InstallerHandOff& handOff, const QString& installerPath, const QStringList& arguments)
{
    const std::optional<QString> scriptPath = installerSavePath(handOff, QString::fromLatin1(kWaiterScriptName));
    if (!scriptPath || !handOff.startDetached) {
        return false;
    }
    const QString script =
        buildWaiterScript(arguments, executableNameOf(handOff.executablePath), installerPath, handOff.processId);
    // Created anew, never opened where it stands: nothing planted at the path gets run.
    QFile::remove(*scriptPath);
    QFile file(*scriptPath);
    // NewOnly fails if the file still exists, so a leftover that could not be removed ends the
    // launch.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCDebug(lcUpdate).noquote() << "[Update] cannot write the waiter script:" << file.errorString();
        return false;
    }
    // Windows PowerShell reads a script without a byte-order mark in the ANSI code page,
    // which would garble any path outside it.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + script.toUtf8();
    // A buffered write may fail only when flushed, so both the byte count and the flush are
    // checked.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        qCDebug(lcUpdate).noquote() << "[Update] cannot write the waiter script:" << file.errorString();
        file.close();
        file.remove();
        return false;
    }
    // Closed before the start, so that the script is complete and no longer held open when
    // PowerShell reads it.
    file.close();
    // Success means only that the interpreter started, not that the script or the installer ran.
    if (!handOff.startDetached(QStringLiteral("cmd"), waiterCommand(*scriptPath))) {
        qCDebug(lcUpdate).noquote() << "[Update] the command interpreter did not start";
        QFile::remove(*scriptPath);
        return false;
    }
    return true;
}

void removeInstallerLeftover(const QString& installerPath)
{
    // The file goes first, or the folder could not be empty. Once the folder is gone,
    // privateWorkFolder notices and makes another.
    QFile::remove(installerPath);
    // Removes only an empty folder.
    QDir().rmdir(QFileInfo(installerPath).absolutePath());
}

} // namespace ostrim
