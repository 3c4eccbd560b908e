#include "hotkeys/work_area.h"

namespace pendrel {

Rect F_GetWorkArea(Desktop& desktop, MessageBoxHost& messages) {
    Rect area;
    if (desktop.QueryWorkArea(area) == 1) {
        return area;
    }
    messages.MsgBox(kWorkAreaFailedText, kMbOk);
    return Rect{};
}

}  // namespace pendrel
