// GLib and GIO only: their headers use names that Qt's keywords would turn into macros.
#include "qt/gio_qt.h"

#include <gio/gio.h>

#include <cerrno>
#include <memory>

#include "posix/file_ops_posix.h"

namespace pendrel {
namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

struct GFreeRelease {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFreeRelease>;

struct GStrvRelease {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};

}  // namespace

std::string DefaultProgramPath(std::string_view filePath) {
    // FindExecutable answers for existing documents only; a folder has no program here.
    if (!IsRegularFile(filePath)) {
        return {};
    }
    const std::string path(filePath);
    const GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    // The content type as the desktop sees it: by name, and by the contents where the name
    // does not tell.
    const GObjectPtr<GFileInfo> info(g_file_query_info(file.get(),
                                                       G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                       G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) {
        return {};
    }
    const char* type =
        g_file_info_get_attribute_string(info.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE);
    if (!type) {
        return {};
    }
    const GObjectPtr<GAppInfo> application(g_app_info_get_default_for_type(type, FALSE));
    if (!application) {
        return {};
    }
    const char* exec = g_app_info_get_commandline(application.get());
    return exec ? ProgramOfExecLine(exec) : std::string();
}

std::string ProgramOfExecLine(std::string_view exec) {
    const CommandLine line = SplitCommandLine(exec);
    if (line.error != 0) {
        return {};
    }
    const GText found(g_find_program_in_path(line.arguments.front().c_str()));
    return found ? std::string(found.get()) : std::string();
}

CommandLine SplitCommandLine(std::string_view text) {
    CommandLine line;
    if (text.find('\0') != std::string_view::npos) {
        line.error = EINVAL;
        return line;
    }
    const std::string command(text);
    gchar** argv = nullptr;
    GError* error = nullptr;
    if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, &error)) {
        line.error =
            g_error_matches(error, G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING) ? ENOENT : EINVAL;
        g_error_free(error);
        return line;
    }
    const std::unique_ptr<gchar*, GStrvRelease> owned(argv);
    for (gchar** argument = argv; *argument; ++argument) {
        line.arguments.emplace_back(*argument);
    }
    if (line.arguments.empty()) {
        line.error = ENOENT;
    }
    return line;
}

}  // namespace pendrel
