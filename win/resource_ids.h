#pragma once

// Resource numbers shared by pendrel.rc and the code that loads them. Plain macros: the
// resource compiler reads this file too.

// The program's icon, 16 x 16 and 32 x 32 images.
#define IDI_PENDREL 1
// The pointing hand shown over the About dialog's links, hot spot at the fingertip.
#define IDC_LINK_HAND 2
