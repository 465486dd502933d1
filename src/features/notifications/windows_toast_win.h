#pragma once

#include <memory>
#include <string>

// Windows toast notifications for a desktop (unpackaged) application. Plain C++ so the
// Win32 and WinRT code compiles on its own; off Windows every call refuses with a reason.
namespace ostrim::win {

class ToastChannel {
public:
    ToastChannel();
    ~ToastChannel();
    ToastChannel(const ToastChannel&) = delete;
    ToastChannel& operator=(const ToastChannel&) = delete;

    // Gives the process its application user model id, registers that id for the current
    // user under `appName` with `activatorGuid` ("{...}") and opens the toast notifier.
    // False, with the reason in `error`, when any step fails; nothing is shown then.
    bool init(const std::wstring& appName, const std::wstring& appUserModelId, const std::wstring& activatorGuid,
              std::wstring& error);
    // Shows one toast: `title` and `body` as its two lines, `tag` as its tag (a toast with
    // the same tag replaces the earlier one), `launch` as its launch argument. Texts are
    // plain; they are escaped for the toast's XML here.
    bool show(const std::wstring& tag, const std::wstring& title, const std::wstring& body, const std::wstring& launch,
              std::wstring& error);

    // The toast's XML document for the texts.
    static std::wstring toastXml(const std::wstring& title, const std::wstring& body, const std::wstring& launch);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace ostrim::win
