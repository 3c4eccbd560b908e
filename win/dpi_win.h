#pragma once

#include <windows.h>

#include <cstdint>

#include "core/twips.h"
#include "win/handles_win.h"

namespace pendrel {

constexpr int TwipsToPixels(int32_t twips, UINT dpi) {
    return TwipsToPixels(twips, static_cast<int>(dpi));
}

// Sizes a window so that its client area is the given twips at the DPI, keeping its top-left
// corner; a menu bar that wraps onto a second line gets its height added back.
void SizeWindowForClient(HWND window, int32_t widthTwips, int32_t heightTwips, UINT dpi, int left,
                         int top);
// The same for a client area already in pixels at the DPI.
void SizeWindowForClientPixels(HWND window, int width, int height, UINT dpi, int left, int top);

// The system's message font at the given DPI: what dialogs and message boxes use.
UniqueFont CreateMessageFont(UINT dpi);

}  // namespace pendrel
