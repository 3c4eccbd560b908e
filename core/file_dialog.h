#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pendrel {

// How F_GetFileDialog sets up the common Open or Save dialog for its two flags.
struct FileDialogSetup {
    bool open;           // the Open dialog, else the Save dialog
    uint32_t flags;      // the record's Flags
    size_t bufferChars;  // N: the file and file-title buffers, in characters
    bool useDefaultExt;  // hand the default extension to the dialog
    bool wholeBuffer;    // return the buffer as the dialog left it, not cut
    friend bool operator==(const FileDialogSetup&, const FileDialogSetup&) = default;
};

// bOpenFlg -1: Open, anything else: Save. bSumFlg -1 with Open: several files may be chosen;
// any bSumFlg but 0 gives the larger buffer.
FileDialogSetup ChooseFileDialog(int16_t bOpenFlg, int16_t bSumFlg, bool hasDefaultExt);

// What the caller gets from the buffer the dialog filled: the whole buffer for a multiple
// selection (the caller splits it), else the text before the first NUL without blanks
// around it.
std::string FileDialogResult(std::string_view buffer, const FileDialogSetup& setup);

}  // namespace pendrel
