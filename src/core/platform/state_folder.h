#pragma once

#include <QString>

namespace ostrim {

// The per-user folder of the single-instance files. Windows: "Ostrim" in the local
// application data (the temporary folder when LOCALAPPDATA is not set), which belongs to the
// user alone. Elsewhere: "Ostrim" in the user's runtime folder (XDG_RUNTIME_DIR), never the
// shared temporary folder, where another user could plant or read the files.
QString _stateDir();
// "raise.signal" in the state folder.
QString _raiseFile();
// The local socket of the single-instance guard: a file in the state folder, or on Windows
// a pipe named after the user (a plain "ostrim" pipe is machine-wide, so another user's
// running client would end this user's start).
QString singleInstanceSocketName();

// Makes the folder when it is missing, readable by its owner only; false when it cannot be
// made or is a symbolic link (a planted link would redirect what is written there).
bool ensurePrivateFolder(const QString& path);

// Writes `content` into `path`, replacing the file, but never through a symbolic link
// standing at that name; false on any failure.
bool writeFileNoFollow(const QString& path, const QByteArray& content);

} // namespace ostrim
