#include "core/paths.h"

namespace pendrel {

std::string ExecutableDirectory(std::string_view executablePath) {
    const size_t slash = executablePath.find_last_of('\\');
    if (slash == std::string_view::npos) {
        return {};
    }
    std::string_view directory = executablePath.substr(0, slash);
    // "D:" alone names the current folder of drive D, not its root: keep the backslash.
    if (directory.size() == 2 && directory[1] == ':') {
        directory = executablePath.substr(0, slash + 1);
    }
    return std::string(directory);
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path Utf8ToPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace pendrel
