/*
 * Builds a toast's XML from plain texts and, on Windows, hands it to the notification service
 * through WinRT interfaces declared here by hand. init has to succeed before show: it ties the
 * process to its application id, writes the registry entry and stores a notifier and a factory,
 * and show uses both for each toast. A failing step ends the call with false and a reason, apart
 * from the tag, which a toast can do without. Elsewhere than on Windows, both calls only report
 * that toasts do not exist there.
 */
#include "features/notifications/windows_toast_win.h"

namespace ostrim::win {

namespace {

// Works in one pass over the input, so the ampersand that starts a replacement is not escaped a
// second time.
std::wstring escapeXml(const std::wstring& text)
{
    std::wstring out;
    // A lower bound only: each escaped character makes the result longer than the input.
    out.reserve(text.size());
    for (wchar_t ch : text) {
        switch (ch) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        // Quotes matter for the launch text, which stands inside a double-quoted attribute; a bare
        // one would end it early.
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&apos;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace

// Stays outside the Windows branch because it needs nothing but strings. The first text element is
// the title line, the second the body.
std::wstring ToastChannel::toastXml(const std::wstring& title, const std::wstring& body, const std::wstring& launch)
{
    return L"<toast launch=\"" + escapeXml(launch) + L"\"><visual><binding template=\"ToastGeneric\"><text>" +
           escapeXml(title) + L"</text><text>" + escapeXml(body) + L"</text></binding></visual></toast>";
}

} // namespace ostrim::win

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <inspectable.h>
#include <roapi.h>
#include <shobjidl.h>
#include <winstring.h>

#include <cstdio>

namespace ostrim::win {

namespace {

// The few WinRT interfaces a toast needs, declared by their documented vtable order. Only
// the leading members that are called are listed; the objects are never implemented here.
struct XmlDocument : IInspectable {};
struct XmlDocumentIO : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};
struct ToastNotification : IInspectable {};
struct ToastNotification2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Tag(HSTRING value) = 0;
};
struct ToastNotificationFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(XmlDocument* content, ToastNotification** value) = 0;
};
struct ToastNotifier : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Show(ToastNotification* notification) = 0;
};
struct ToastNotificationManagerStatics : IInspectable {
    // Not called, but it has to stay: it holds the vtable slot in front of
    // CreateToastNotifierWithId, and without it that call would land in the wrong method.
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(ToastNotifier** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING applicationId, ToastNotifier** value) = 0;
};

// Each id must belong to the interface struct its result is stored in. outVoid drops the type, so
// the compiler cannot notice a mismatch.
constexpr IID kManagerStatics = {0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
constexpr IID kNotificationFactory = {0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
constexpr IID kXmlDocument = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
constexpr IID kXmlDocumentIO = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
constexpr IID kNotification2 = {0x9dfb9fd1, 0x143a, 0x490e, {0x90, 0xbf, 0xb9, 0xfb, 0xa7, 0x13, 0x2d, 0xe7}};

// Owns one reference.
template <class T>
class Ref {
public:
    Ref() = default;
    ~Ref() { reset(); }
    // A copy would release the same reference twice.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    // For calls that store a new, already counted reference. The old one is released first, so a
    // Ref can be filled again without leaking.
    T** out()
    {
        reset();
        return &_p;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    // Clears the pointer after the release, so a later reset or the destructor does nothing more.
    void reset()
    {
        if (_p) {
            _p->Release();
            _p = nullptr;
        }
    }

private:
    T* _p = nullptr;
};

// Owns one HSTRING. Used as a temporary in a call, it lives until the full expression ends, so the
// handle stays valid for the whole call.
class Text {
public:
    explicit Text(const std::wstring& s)
    {
        if (FAILED(WindowsCreateString(s.c_str(), UINT32(s.size()), &_h))) {
            // A null HSTRING stands for the empty string, so get and the destructor work after a
            // failed creation too.
            _h = nullptr;
        }
    }
    ~Text() { WindowsDeleteString(_h); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    HSTRING get() const { return _h; }

private:
    HSTRING _h = nullptr;
};

std::wstring failure(const wchar_t* step, HRESULT hr)
{
    wchar_t code[16];
    // Ten characters and the terminator, so 16 is enough: access denied on Show reads "Show failed
    // (0x80070005)".
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return std::wstring(step) + L" failed (" + code + L")";
}

bool setRegistryText(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // REG_SZ data is sized in bytes with its terminator: "Chat" takes (4 + 1) * 2 = 10.
    const auto bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

} // namespace

// Keeps the WinRT types out of the header. Both references are empty until init fills them.
struct ToastChannel::Impl {
    Ref<ToastNotifier> notifier;
    Ref<ToastNotificationFactory> factory;
};

ToastChannel::ToastChannel() : _impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
ToastChannel::~ToastChannel() = default;

bool ToastChannel::init(const std::wstring& appName, const std::wstring& appUserModelId,
                        const std::wstring& activatorGuid, std::wstring& error)
{
    // The same id goes to the process, the registry key and the notifier below; the three have to
    // match.
    HRESULT hr = SetCurrentProcessExplicitAppUserModelID(appUserModelId.c_str());
    if (FAILED(hr)) {
        error = failure(L"SetCurrentProcessExplicitAppUserModelID", hr);
        return false;
    }
    // An unpackaged application is known to the notification service by this entry.
    const std::wstring path = L"Software\\Classes\\AppUserModelId\\" + appUserModelId;
    HKEY key = nullptr;
    // Creates the key or opens the existing one, so a later start simply writes the values again.
    // The current user's hive needs no administrator rights.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        error = L"registering the application id failed";
        return false;
    }
    const bool registered = setRegistryText(key, L"DisplayName", appName) &&
                            setRegistryText(key, L"CustomActivator", activatorGuid);
    // Closed before the result is tested, so the failing path does not leak the key.
    RegCloseKey(key);
    if (!registered) {
        error = L"registering the application id failed";
        return false;
    }
    // The GUI thread usually has COM already (single-threaded); that is enough here.
    hr = RoInitialize(RO_INIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE means the thread already has COM in the other mode. A thread initialised
    // the same way before gets S_FALSE, which counts as success.
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
        error = failure(L"RoInitialize", hr);
        return false;
    }
    Ref<ToastNotificationManagerStatics> manager;
    hr = RoGetActivationFactory(Text(L"Windows.UI.Notifications.ToastNotificationManager").get(), kManagerStatics,
                                manager.outVoid());
    if (FAILED(hr)) {
        error = failure(L"ToastNotificationManager", hr);
        return false;
    }
    hr = manager->CreateToastNotifierWithId(Text(appUserModelId).get(), _impl->notifier.out());
    if (FAILED(hr)) {
        error = failure(L"CreateToastNotifierWithId", hr);
        return false;
    }
    hr = RoGetActivationFactory(Text(L"Windows.UI.Notifications.ToastNotification").get(), kNotificationFactory,
                                _impl->factory.outVoid());
    if (FAILED(hr)) {
        // show needs both objects, so a notifier without its factory is dropped again.
        _impl->notifier.reset();
        error = failure(L"ToastNotification", hr);
        return false;
    }
    return true;
}

bool ToastChannel::show(const std::wstring& tag, const std::wstring& title, const std::wstring& body,
                        const std::wstring& launch, std::wstring& error)
{
    if (!_impl->notifier.get() || !_impl->factory.get()) {
        error = L"not initialised";
        return false;
    }
    // One document object seen through two interfaces: the first loads the XML, the second is what
    // the factory accepts.
    Ref<IInspectable> instance;
    HRESULT hr = RoActivateInstance(Text(L"Windows.Data.Xml.Dom.XmlDocument").get(), instance.out());
    if (FAILED(hr)) {
        error = failure(L"XmlDocument", hr);
        return false;
    }
    Ref<XmlDocumentIO> io;
    hr = instance->QueryInterface(kXmlDocumentIO, io.outVoid());
    // If the query fails, loading is skipped and the query's code is reported under LoadXml.
    if (SUCCEEDED(hr)) {
        hr = io->LoadXml(Text(toastXml(title, body, launch)).get());
    }
    if (FAILED(hr)) {
        error = failure(L"LoadXml", hr);
        return false;
    }
    Ref<XmlDocument> document;
    hr = instance->QueryInterface(kXmlDocument, document.outVoid());
    Ref<ToastNotification> toast;
    if (SUCCEEDED(hr)) {
        hr = _impl->factory->CreateToastNotification(document.get(), toast.out());
    }
    if (FAILED(hr)) {
        error = failure(L"CreateToastNotification", hr);
        return false;
    }
    // The tag has to be set before Show. If the interface is missing or put_Tag fails, the toast
    // still appears, only without its tag.
    Ref<ToastNotification2> tagged;
    if (SUCCEEDED(toast->QueryInterface(kNotification2, tagged.outVoid()))) {
        tagged->put_Tag(Text(tag).get());
    }
    hr = _impl->notifier->Show(toast.get());
    if (FAILED(hr)) {
        error = failure(L"Show", hr);
        return false;
    }
    return true;
}

} // namespace ostrim::win

#else

namespace ostrim::win {

// Empty, so the class and its unique_ptr build the same way on other platforms.
struct ToastChannel::Impl {};

ToastChannel::ToastChannel() : _impl(std::make_unique<Impl>()) {}
ToastChannel::~ToastChannel() = default;

bool ToastChannel::init(const std::wstring&, const std::wstring&, const std::wstring&, std::wstring& error)
{
    error = L"toast notifications exist only on Windows";
    return false;
}

bool ToastChannel::show(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                        std::wstring& error)
{
    error = L"toast notifications exist only on Windows";
    return false;
}

} // namespace ostrim::win

#endif
