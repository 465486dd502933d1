/*
 * Reads pictures of a screen area or a window through DXGI desktop duplication. Opening finds the
 * output that contains the area's centre and creates a Direct3D device on that output's adapter.
 * Each read polls for a new frame, copies it to a CPU-readable staging texture, and from there
 * copies the wanted part into a buffer the object owns. That buffer outlives the frame, so a read
 * that finds no change hands out the same picture again. A null _duplication means nothing is
 * open, and the next read then tries to open it.
 */
#include "core/voice_room/desktop_duplication_win.h"

#include <windows.h>

#include <d3d11.h>
#include <dxgi1_2.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ostrim::voice::win {

namespace {

// Takes the pointer by reference so that the caller's own variable becomes null, which makes a
// second release do nothing.
template <class T>
void release(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

class Duplication : public DesktopDuplication {
public:
    ~Duplication() override { close(); }

    bool open(int left, int top, int width, int height, std::uintptr_t window)
    {
        _window = reinterpret_cast<HWND>(window);
        _area = RECT{left, top, left + width, top + height};
        // For a window, its current rectangle replaces the one passed in.
        if (_window && !GetWindowRect(_window, &_area)) {
            return false;
        }
        return openOutputShowing(_area);
    }

    bool read(DesktopPicture& out) override
    {
        if (_window) {
            RECT now{};
            if (!IsWindow(_window) || !GetWindowRect(_window, &now)) {
                return false;
            }
            // Only the rectangle is refreshed here; it takes effect when copyArea() next cuts a
            // frame.
            _area = now;
        }
        if (!_duplication && !openOutputShowing(_area)) {
            return false;
        }
        IDXGIResource* resource = nullptr;
        // A timeout of 0 makes this a poll, so a read does not wait for the screen to change.
        DXGI_OUTDUPL_FRAME_INFO info{};
        HRESULT hr = _duplication->AcquireNextFrame(0, &info, &resource);
        if (hr == DXGI_ERROR_WAIT_TIMEOUT) {
            // Nothing changed on the screen: the last picture still holds.
            return fill(out);
        }
        if (hr == DXGI_ERROR_ACCESS_LOST) {
            // A mode change or a secure desktop: the next read opens the output again.
            close();
            return false;
        }
        if (FAILED(hr)) {
            return false;
        }
        ID3D11Texture2D* texture = nullptr;
        hr = resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&texture));
        release(resource);
        // The duplicated texture lives in GPU memory the CPU cannot map, hence the detour through
        // _staging. If any step fails, the previously copied picture is left as it was.
        if (SUCCEEDED(hr) && ensureStaging(texture)) {
            _context->CopyResource(_staging, texture);
            D3D11_MAPPED_SUBRESOURCE mapped{};
            if (SUCCEEDED(_context->Map(_staging, 0, D3D11_MAP_READ, 0, &mapped))) {
                copyArea(static_cast<const unsigned char*>(mapped.pData), int(mapped.RowPitch));
                _context->Unmap(_staging, 0);
            }
        }
        release(texture);
        // The frame must be given back before the next AcquireNextFrame, so this runs whether or
        // not the copy worked.
        _duplication->ReleaseFrame();
        return fill(out);
    }

private:
    // Drops whatever was open, then walks the adapters and their outputs until one is duplicated.
    // Both loops test _duplication before enumerating further, so a success ends the search, while
    // an output that matches but cannot be duplicated lets it go on.
    bool openOutputShowing(const RECT& area)
    {
        close();
        IDXGIFactory1* factory = nullptr;
        if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) {
            return false;
        }
        // The centre picks one output for an area that spans two: an area from 1800 to 2200 across
        // has its centre at 2000, so it belongs to a screen that starts at 1920.
        const POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
        IDXGIAdapter1* adapter = nullptr;
        for (UINT a = 0; !_duplication && factory->EnumAdapters1(a, &adapter) != DXGI_ERROR_NOT_FOUND; ++a) {
            IDXGIOutput* output = nullptr;
            for (UINT o = 0; !_duplication && adapter->EnumOutputs(o, &output) != DXGI_ERROR_NOT_FOUND; ++o) {
                DXGI_OUTPUT_DESC desc{};
                output->GetDesc(&desc);
                if (PtInRect(&desc.DesktopCoordinates, centre)) {
                    duplicate(adapter, output, desc.DesktopCoordinates);
                }
                release(output);
            }
            release(adapter);
        }
        release(factory);
        return _duplication != nullptr;
    }

    void duplicate(IDXGIAdapter1* adapter, IDXGIOutput* output, const RECT& bounds)
    {
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
        // An explicit adapter requires D3D_DRIVER_TYPE_UNKNOWN, and DuplicateOutput needs a device
        // made on the adapter that owns the output.
        if (FAILED(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, levels, 3, D3D11_SDK_VERSION,
                                     &_device, nullptr, &_context))) {
            return;
        }
        IDXGIOutput1* output1 = nullptr;
        if (SUCCEEDED(output->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(&output1)))) {
            if (SUCCEEDED(output1->DuplicateOutput(_device, &_duplication))) {
                _bounds = bounds;
            }
            release(output1);
        }
        // Without a duplication the device is of no use, and the pointers must be null again
        // before another output is tried.
        if (!_duplication) {
            release(_context);
            release(_device);
        }
    }

    // Keeps one staging texture across frames and rebuilds it when the size or format changes,
    // since CopyResource needs matching dimensions and compatible formats.
    bool ensureStaging(ID3D11Texture2D* frame)
    {
        D3D11_TEXTURE2D_DESC desc{};
        frame->GetDesc(&desc);
        if (_staging) {
            D3D11_TEXTURE2D_DESC have{};
            _staging->GetDesc(&have);
            if (have.Width == desc.Width && have.Height == desc.Height && have.Format == desc.Format) {
                return true;
            }
            release(_staging);
        }
        // The description starts as a copy of the frame's; a staging texture may have no bind
        // flags and needs CPU read access to be mapped.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.SampleDesc.Count = 1;
        return SUCCEEDED(_device->CreateTexture2D(&desc, nullptr, &_staging));
    }

    // The part of the output inside the area, into our own memory.
    void copyArea(const unsigned char* pixels, int pitch)
    {
        RECT part{};
        if (!IntersectRect(&part, &_area, &_bounds)) {
            // A zero size makes fill() report that there is no picture.
            _width = _height = 0;
            return;
        }
        _width = int(part.right - part.left);
        _height = int(part.bottom - part.top);
        _stride = _width * 4;
        _copy.resize(std::size_t(_stride) * std::size_t(_height));
        // Desktop coordinates become offsets within the output. With bounds 1920 to 3840 by 0 to
        // 1080 and an area 3700 to 4000 by 100 to 300, the part is 140 by 200, x is 1780, y is 100
        // and the stride is 560.
        const int x = int(part.left - _bounds.left);
        const int y = int(part.top - _bounds.top);
        // Copied row by row because the mapped pitch may be wider than the pixels in a row, while
        // _copy is packed tightly.
        for (int row = 0; row < _height; ++row) {
            std::memcpy(_copy.data() + std::size_t(row) * std::size_t(_stride),
                        pixels + std::size_t(y + row) * std::size_t(pitch) + std::size_t(x) * 4, std::size_t(_stride));
        }
    }

    // Lends a pointer into _copy without copying, so the next copyArea() may overwrite or move
    // what it points to. Before the first successful copy the size is 0 and this returns false.
    bool fill(DesktopPicture& out) const
    {
        if (_width <= 0 || _height <= 0) {
            return false;
        }
        out = DesktopPicture{_copy.data(), _width, _height, _stride};
        return true;
    }

    // Leaves _copy and its size alone, and can be called repeatedly because release() clears each
    // pointer.
    void close()
    {
        release(_staging);
        release(_duplication);
        release(_context);
        release(_device);
    }

    HWND _window = nullptr;
    RECT _area{};
    RECT _bounds{};
    ID3D11Device* _device = nullptr;
    ID3D11DeviceContext* _context = nullptr;
    IDXGIOutputDuplication* _duplication = nullptr;
    ID3D11Texture2D* _staging = nullptr;
    std::vector<unsigned char> _copy;
    int _width = 0;
    int _height = 0;
    int _stride = 0;
};

} // namespace

std::unique_ptr<DesktopDuplication> openDesktopDuplication(int left, int top, int width, int height,
                                                           std::uintptr_t window)
{
    auto duplication = std::make_unique<Duplication>();
    if (!duplication->open(left, top, width, height, window)) {
        return nullptr;
    }
    return duplication;
}

} // namespace ostrim::voice::win
