#pragma once

#include <string_view>

#include "core/geometry.h"
#include "core/ports/desktop.h"
#include "core/ports/message_box_host.h"

namespace pendrel {

inline constexpr std::string_view kWorkAreaFailedText =
    "SystemParametersInfo関数取得に失敗しました。";

// The work area that bounds the motion. When the desktop cannot tell it, the user is
// told and the program carries on with all four edges at 0.
Rect F_GetWorkArea(Desktop& desktop, MessageBoxHost& messages);

}  // namespace pendrel
