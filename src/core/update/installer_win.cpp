/*
 * Checks a file's code signature against an expected publisher name, and starts programs from the
 * system folder. The check has Windows verify the signature, reads the signer's name from the
 * state this leaves, and then releases that state. Elsewhere than on Windows both functions return
 * false.
 */
#include "core/update/installer_win.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

namespace ostrim::win {

namespace {

// The simple display name of the certificate that signed the file, from the state that
// a successful verification leaves behind.
std::wstring signerName(HANDLE stateData)
{
    // The provider data belongs to the state handle, so it may be read only until the state is
    // closed.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    if (!provider) {
        return {};
    }
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    // Element 0 of the chain is the signer's own certificate; its issuers follow.
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert) {
        return {};
    }
    PCCERT_CONTEXT cert = signer->pasCertChain[0].pCert;
    const DWORD size = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    // The size counts the terminating null, so 1 means an empty name.
    if (size <= 1) {
        return {};
    }
    std::vector<wchar_t> name(size);
    CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
    // Built up to the terminator: the null in the buffer must not become part of the string, or
    // the comparison with the publisher would fail.
    return std::wstring(name.data());
}

} // namespace

bool verifyCodeSignature(const std::wstring& path, const std::wstring& publisher)
{
    // signerName answers with an empty string when it finds no name, so an empty publisher would
    // match that.
    if (path.empty() || publisher.empty()) {
        return false;
    }
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    bool trusted = false;
    if (status == ERROR_SUCCESS) {
        // The name must be read before the close below. The comparison is exact, letter case
        // included.
        trusted = signerName(data.hWVTStateData) == publisher;
    }
    // The close is needed after a failed verification too, since the verify call may have
    // allocated state either way.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return trusted;
}

bool startSystemProgram(const std::wstring& program, const std::wstring& commandLine)
{
    // Only a bare file name passes, so the path built below cannot leave the system folder.
    if (program.empty() || program.find_first_of(L"\\/:") != std::wstring::npos) {
        return false;
    }
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small the result is the size needed, not a length.
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const std::wstring application = std::wstring(folder, length) + L"\\" + program;
    // CreateProcessW may write into the command line it is given.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // The full path decides what runs; the first word of the command line is only what the program
    // sees as its own name.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    // Closing the handles does not end the process; it only gives up this side's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace ostrim::win

#else

namespace ostrim::win {
bool verifyCodeSignature(const std::wstring&, const std::wstring&) { return false; }
bool startSystemProgram(const std::wstring&, const std::wstring&) { return false; }
} // namespace ostrim::win

#endif
