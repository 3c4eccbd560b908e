#include "win/message_box_win.h"

#include "core/main_layout.h"
#include "win/text_win.h"

namespace pendrel {

void ShowMessageBox(HWND owner, std::string_view text, MessageKind kind) {
    MessageBoxW(owner, Widen(text).c_str(), Widen(kAppTitle).c_str(), MessageBoxStyle(kind));
}

}  // namespace pendrel
