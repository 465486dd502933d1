#pragma once

#include <string>

// The Windows side of the installer hand-off. Plain C++ so the Win32 code compiles on its
// own; off Windows every function refuses.
namespace ostrim::win {

// Whether the file carries a valid code signature (chain and revocation checked) whose
// signer's name equals `publisher` exactly. False for anything else, and off Windows.
bool verifyCodeSignature(const std::wstring& path, const std::wstring& publisher);

// Starts the system's own `program` (a file name in the system folder, such as "cmd.exe",
// so no other folder is searched) with `commandLine`, without a console window and without
// waiting for it. False when it could not be started, and off Windows.
bool startSystemProgram(const std::wstring& program, const std::wstring& commandLine);

} // namespace ostrim::win
