#pragma once

// What the first screen does not need and that pulls in libraries of its own (voice and
// sounds, the credential store) lives in modules the client opens on first use. Header-only:
// the shared voice interface library uses it as well as the client.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QString>
#include <QStringList>

namespace ostrim {

// The entry point `entry` of the module `name` (e.g. "ostrim_media": libostrim_media.so,
// ostrim_media.dll), looked for next to
// the executable first (an installed client), then at `buildPath` (where this build made it,
// for the tests and the run command), unless the environment variable `override` names a
// file. Null when none opens, and then `why` lists what was tried. The module stays loaded:
// what it made may outlive any one user of it.
inline QFunctionPointer openModuleEntry(const char* name, const char* override, const QString& buildPath,
                                        const char* entry, QString* why)
{
#if defined(Q_OS_WIN)
    const QString file = QLatin1String(name) + QStringLiteral(".dll");
#else
    const QString file = QStringLiteral("lib") + QLatin1String(name) + QStringLiteral(".so");
#endif
    QStringList paths;
    const QString named = qEnvironmentVariable(override);
    if (!named.isEmpty()) {
        paths << named;
    } else {
        if (QCoreApplication::instance()) {
            paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') + file;
        }
        if (!buildPath.isEmpty()) {
            paths << buildPath;
        }
    }
    QStringList tried;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) {
            tried << path + QStringLiteral(": no such file");
            continue;
        }
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (const QFunctionPointer found = library.resolve(entry)) {
            return found;
        }
        tried << library.errorString();
    }
    if (why) {
        *why = tried.join(QStringLiteral("; "));
    }
    return nullptr;
}

} // namespace ostrim
