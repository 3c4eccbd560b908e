#include "core/paths.h"

namespace pendrel {

namespace {

// Windows takes either slash between names and writes a backslash itself.
#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
constexpr char kSeparator = '\\';
#else
constexpr std::string_view kSeparators = "/";
constexpr char kSeparator = '/';
#endif

}  // namespace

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

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && kSeparators.find(path.back()) == std::string_view::npos) {
        path += kSeparator;
    }
    path += name;
    return path;
}

std::string ParentFolder(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    std::string_view folder = path.substr(0, slash);
    while (!folder.empty() && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    // Nothing left but the root.
    if (folder.empty()) {
        return "/";
    }
    return std::string(folder);
}

}  // namespace pendrel
