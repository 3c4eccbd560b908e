#pragma once

#include <windows.h>

#include <unknwn.h>

#include <memory>
#include <type_traits>

namespace pendrel {

// Owning handles: one deleter that closes with the function its kind needs.
template <auto Close>
struct HandleDeleter {
    template <typename Handle>
    void operator()(Handle handle) const noexcept {
        Close(handle);
    }
};

template <typename Handle, auto Close>
using UniqueHandleOf = std::unique_ptr<std::remove_pointer_t<Handle>, HandleDeleter<Close>>;

using UniqueMenu = UniqueHandleOf<HMENU, &DestroyMenu>;
using UniqueFont = UniqueHandleOf<HFONT, &DeleteObject>;
using UniqueBitmap = UniqueHandleOf<HBITMAP, &DeleteObject>;
using UniqueBrush = UniqueHandleOf<HBRUSH, &DeleteObject>;
using UniqueMemoryDc = UniqueHandleOf<HDC, &DeleteDC>;
using UniqueIcon = UniqueHandleOf<HICON, &DestroyIcon>;
using UniqueCursor = UniqueHandleOf<HCURSOR, &DestroyCursor>;
using UniqueHandle = UniqueHandleOf<HANDLE, &CloseHandle>;
// What the system allocated for the caller with LocalAlloc (FormatMessage's buffer).
template <typename T>
using UniqueLocal = std::unique_ptr<T, HandleDeleter<&LocalFree>>;

inline void ReleaseComObject(IUnknown* object) noexcept {
    object->Release();
}
// A COM interface pointer that holds one reference.
template <typename Interface>
using UniqueCom = std::unique_ptr<Interface, HandleDeleter<&ReleaseComObject>>;

// A window's DC borrowed with GetDC and given back when the scope ends.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : m_window(window), m_dc(GetDC(window)) {}
    ~WindowDc() {
        if (m_dc) {
            ReleaseDC(m_window, m_dc);
        }
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const noexcept { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// An object selected into a DC for the scope; the one it replaced goes back in at the end,
// so that the object can be deleted and the DC released as they were found.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept
        : m_dc(dc), m_previous(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (m_previous && m_previous != HGDI_ERROR) {
            SelectObject(m_dc, m_previous);
        }
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    // False when the DC would not take the object.
    explicit operator bool() const noexcept { return m_previous && m_previous != HGDI_ERROR; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

}  // namespace pendrel
