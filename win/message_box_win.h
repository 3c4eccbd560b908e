#pragma once

#include <windows.h>

#include <string_view>

#include "core/ports/desktop.h"
#include "core/ports/message_box_host.h"

namespace pendrel {

// The message box style for a kind: OK, with the kind's icon.
constexpr UINT MessageBoxStyle(MessageKind kind) {
    switch (kind) {
        case MessageKind::kInformation:
            return MB_OK | MB_ICONINFORMATION;  // 64
        case MessageKind::kExclamation:
            return MB_OK | MB_ICONEXCLAMATION;  // 48
        case MessageKind::kPlain:
            break;
    }
    return MB_OK;  // 0
}

// A modal message box over `owner` with the program's title: without one, Windows would
// title it "Error".
void ShowMessageBox(HWND owner, std::string_view text, MessageKind kind);

}  // namespace pendrel
