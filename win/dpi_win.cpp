#include "win/dpi_win.h"

namespace pendrel {

UniqueFont CreateMessageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, dpi)) {
        // Older systems: the metrics at the system DPI, scaled to ours.
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
        const int systemDpi = GetDeviceCaps(WindowDc(nullptr).Get(), LOGPIXELSY);
        metrics.lfMessageFont.lfHeight =
            MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), systemDpi);
    }
    return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

void SizeWindowForClient(HWND window, int32_t widthTwips, int32_t heightTwips, UINT dpi, int left,
                         int top) {
    SizeWindowForClientPixels(window, TwipsToPixels(widthTwips, dpi),
                              TwipsToPixels(heightTwips, dpi), dpi, left, top);
}

void SizeWindowForClientPixels(HWND window, int width, int height, UINT dpi, int left, int top) {
    RECT wanted{0, 0, width, height};
    AdjustWindowRectExForDpi(&wanted, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                             GetMenu(window) != nullptr,
                             static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
    const int frameWidth = wanted.right - wanted.left;
    const int frameHeight = wanted.bottom - wanted.top;
    SetWindowPos(window, nullptr, left, top, frameWidth, frameHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(window, &client);
    if (const int missing = height - client.bottom; missing != 0) {
        SetWindowPos(window, nullptr, left, top, frameWidth, frameHeight + missing,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace pendrel
