#include "platform/paths.h"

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

}  // namespace pendrel
