#include "core/file_dialog.h"

namespace pendrel {
namespace {

// The dialog flags, as the platform numbers them.
constexpr uint32_t kOfnOverwritePrompt = 0x2;
constexpr uint32_t kOfnHideReadOnly = 0x4;
constexpr uint32_t kOfnAllowMultiSelect = 0x200;
constexpr uint32_t kOfnPathMustExist = 0x800;
constexpr uint32_t kOfnFileMustExist = 0x1000;
constexpr uint32_t kOfnExplorer = 0x80000;

constexpr uint32_t kOpenOne =
    kOfnExplorer | kOfnFileMustExist | kOfnPathMustExist | kOfnHideReadOnly;
constexpr uint32_t kOpenSeveral = kOpenOne | kOfnAllowMultiSelect;
// The Save dialog keeps "file must exist" beside the overwrite prompt.
constexpr uint32_t kSave = kOpenOne | kOfnOverwritePrompt;

constexpr size_t kSmallBuffer = 256;
constexpr size_t kLargeBuffer = 1024;

}  // namespace

FileDialogSetup ChooseFileDialog(int16_t bOpenFlg, int16_t bSumFlg, bool hasDefaultExt) {
    FileDialogSetup setup{};
    setup.open = bOpenFlg == -1;
    setup.bufferChars = bSumFlg == 0 ? kSmallBuffer : kLargeBuffer;
    if (setup.open) {
        setup.wholeBuffer = bSumFlg == -1;
        setup.flags = setup.wholeBuffer ? kOpenSeveral : kOpenOne;
    } else {
        setup.flags = kSave;
        setup.useDefaultExt = hasDefaultExt;
    }
    return setup;
}

std::string FileDialogResult(std::string_view buffer, const FileDialogSetup& setup) {
    if (setup.wholeBuffer) {
        return std::string(buffer);
    }
    std::string_view text = buffer.substr(0, buffer.find('\0'));
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return std::string(text);
}

}  // namespace pendrel
