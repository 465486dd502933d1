#pragma once

#include <QString>

namespace ostrim {

// The per-user folder of the single-instance files. Windows: "Ostrim" in the local
// application data (the temporary folder when LOCALAPPDATA is not set), which belongs to the
// user alone. Elsewhere: "Ostrim" in the user's runtime folder (XDG_RUNTIME_DIR, or the one
// Qt makes for the user), and only where there is none "ostrim-<uid>" in the shared temporary
// folder: another user can make that name first, so it is used only once ensurePrivateFolder
// has found it the user's own.
QString _stateDir();
// "raise.signal" in the state folder.
QString _raiseFile();
// The local socket of the single-instance guard: a file in the state folder, or on Windows
// a pipe named after the user (a plain "ostrim" pipe is machine-wide, so another user's
// running client would end this user's start).
QString singleInstanceSocketName();

// Makes the folder when it is missing, readable by its owner only; false when it cannot be
// made, is a symbolic link (a planted link would redirect what is written there) or is not
// a folder of this user's (another user made it first).
bool ensurePrivateFolder(const QString& path);

// Writes `content` into `path`, replacing the file, but never through a symbolic link
// standing at that name; false on any failure.
bool writeFileNoFollow(const QString& path, const QByteArray& content);

} // namespace ostrim
