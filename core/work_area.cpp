#include "core/work_area.h"

namespace pendrel {

Rect F_GetWorkArea(Desktop& desktop, MessageBoxHost& messages) {
    if (const std::optional<Rect> area = desktop.QueryWorkArea()) {
        return *area;
    }
    messages.MsgBox(kWorkAreaFailedText, MessageKind::kPlain);
    return Rect{};
}

}  // namespace pendrel
