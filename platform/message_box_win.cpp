#include "platform/message_box_win.h"

#include "app/main_layout.h"
#include "platform/text_win.h"

namespace pendrel {

void ShowMessageBox(HWND owner, std::string_view text, MessageKind kind) {
    MessageBoxW(owner, Widen(text).c_str(), Widen(kAppTitle).c_str(), MessageBoxStyle(kind));
}

}  // namespace pendrel
