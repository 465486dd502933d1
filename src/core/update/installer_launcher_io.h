#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "core/update/update_info.h"

namespace ostrim {

// What the hand-off to the installer uses of the system. Tests swap in fakes; the window
// shell sets `quit` to the client's own quit.
struct InstallerHandOff {
    // A folder only this user can write to, made once per run, for the installer and the
    // waiter script; none when it cannot be made.
    std::function<std::optional<QString>()> workFolder;
    // Whether the downloaded installer carries a valid signature of the build's publisher.
    std::function<QCoro::Task<bool>(QString installerPath)> verify;
    // Starts `program` with exactly these arguments, detached; false when it did not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // Ends the client once the waiter script runs.
    std::function<void()> quit;
    // The running client's executable and process id, which the waiter script waits for.
    QString executablePath;
    qint64 processId = 0;

    // The real ones: a private folder below the system's temporary folder, the platform's
    // signature check (which refuses everything off Windows), the system's command
    // interpreter, QCoreApplication::quit, this process.
    static InstallerHandOff system();
};

inline const state::StateProvider<InstallerHandOff> installerHandOffProvider{
    [](auto&) { return InstallerHandOff::system(); }};

inline constexpr const char* kWaiterScriptName = "ostrim-update-waiter.ps1";

// "Ostrim-Setup-<version>.exe", with every character that is not allowed in a Windows file
// name (path separators included) taken out of the version.
QString installerFileName(const QString& version);
// The name inside the work folder; none without one.
std::optional<QString> installerSavePath(const InstallerHandOff& handOff, const QString& fileName);
// The offer's arguments, or "/SILENT" when it names none, split at single spaces.
QStringList installerArgumentsOf(const UpdateInfo& info);
// The file name of an executable without ".exe" (either separator, any letter case).
QString executableNameOf(const QString& path);

// A single-quoted PowerShell literal. PowerShell takes U+2018 to U+201B as single quotes
// too, so each of those is doubled as well: otherwise a crafted name would end the literal.
QString psLiteral(const QString& text);
// The five lines that wait for the client to end and then start the installer.
QString buildWaiterScript(const QStringList& arguments, const QString& executableName, const QString& installerPath,
                          qint64 processId);
// The command interpreter's arguments that run the script hidden, without waiting for it.
QStringList waiterCommand(const QString& scriptPath);

// One argument as it must stand on a command line that the command interpreter reads: in
// double quotes when it has blanks or is empty (backslashes before a quote doubled), and the
// characters the interpreter acts on itself ("&", "|", "<", ">", "^", "%") escaped with
// "^"; a "%" inside quotes is put outside them for that. None for an argument with a double
// quote, which no file name has.
std::optional<QString> commandInterpreterArgument(const QString& argument);
// "program arg arg ..." with every argument so written; none when one cannot be.
std::optional<QString> commandInterpreterLine(const QString& program, const QStringList& arguments);

// Writes the waiter script (UTF-8 with a byte-order mark, created anew) into the work
// folder and starts it; false on any failure, and then no script is left there.
bool launchInstaller(const InstallerHandOff& handOff, const QString& installerPath, const QStringList& arguments);

// After a run that did not hand over: removes its installer, so that nothing is left to be
// started unverified, and the work folder with it when that leaves the folder empty, so that
// failed attempts leave no folders behind (the next run makes a fresh one).
void removeInstallerLeftover(const QString& installerPath);

} // namespace ostrim
