// The file utility tests: a private desktop (home, XDG folders, desktop entries, a stand-in
// opener) laid out before the application object exists, then the tests.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "test_desktop.h"

namespace pendrel::test {
namespace {

namespace fs = std::filesystem;

TestDesktop g_desktop;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WriteProgram(const fs::path& path, const std::string& script) {
    WriteText(path, script);
    fs::permissions(path, fs::perms::owner_all);
}

void Set(const char* name, const fs::path& value) {
    setenv(name, value.c_str(), 1);
}

// A desktop entry for a test program.
std::string Entry(const std::string& name, const std::string& exec, const std::string& type) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
           "\nMimeType=" + type + ";\n";
}

void LayOut() {
    std::string pattern = (fs::temp_directory_path() / "pendrel-fileutil-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_desktop.root = pattern;
    g_desktop.bin = g_desktop.root / "bin";
    const fs::path home = g_desktop.root / "home";
    g_desktop.dataHome = home / ".local" / "share";
    const fs::path share = g_desktop.root / "share";
    const fs::path configHome = home / ".config";
    fs::create_directories(g_desktop.dataHome);
    fs::create_directories(configHome);
    fs::create_directories(share / "applications");
    // The system's MIME database tells the content types; nothing else of the system's
    // desktop is seen.
    fs::create_symlink("/usr/share/mime", share / "mime");

    // Home and the test folders share one file system, so the trash is the home trash.
    Set("HOME", home);
    Set("XDG_DATA_HOME", g_desktop.dataHome);
    Set("XDG_CONFIG_HOME", configHome);
    Set("XDG_CACHE_HOME", home / ".cache");
    Set("XDG_DATA_DIRS", share);
    Set("XDG_CONFIG_DIRS", g_desktop.root / "etc" / "xdg");
    Set("PATH", g_desktop.bin.string() + ":/usr/bin:/bin");
    const fs::path runtime = g_desktop.root / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    Set("XDG_RUNTIME_DIR", runtime);
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
        unsetenv(name);
    }

    // Programs for three types: one named by full path (with blanks in it), one found on
    // PATH, one that is not installed.
    g_desktop.editor = g_desktop.bin / "pendrel test editor";
    g_desktop.viewer = g_desktop.bin / "pendrel-viewer";
    WriteProgram(g_desktop.editor, "#!/bin/sh\nexit 0\n");
    WriteProgram(g_desktop.viewer, "#!/bin/sh\nexit 0\n");
    WriteText(share / "applications" / "pendrel-editor.desktop",
              Entry("Editor", "\"" + g_desktop.editor.string() + "\" %f", "text/plain"));
    WriteText(share / "applications" / "pendrel-viewer.desktop",
              Entry("Viewer", "pendrel-viewer %f", "image/png"));
    WriteText(share / "applications" / "pendrel-missing.desktop",
              Entry("Missing", "pendrel-not-installed %f", "application/pdf"));
    WriteText(configHome / "mimeapps.list",
              "[Default Applications]\ntext/plain=pendrel-editor.desktop\n"
              "image/png=pendrel-viewer.desktop\napplication/pdf=pendrel-missing.desktop\n");

    g_desktop.openedLog = g_desktop.root / "opened.log";
    SetOpener(true);
}

}  // namespace

const TestDesktop& Desktop() {
    return g_desktop;
}

void SetOpener(bool present) {
    const fs::path opener = g_desktop.bin / "xdg-open";
    std::error_code ignored;
    if (!present) {
        fs::remove(opener, ignored);
        return;
    }
    WriteProgram(opener,
                 "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + g_desktop.openedLog.string() + "'\n");
}

std::string OpenedSoFar() {
    std::ifstream in(g_desktop.openedLog, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitUntilOpened(const std::string& line) {
    return QTest::qWaitFor([&] { return OpenedSoFar().find(line + "\n") != std::string::npos; },
                           5000);
}

}  // namespace pendrel::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    pendrel::test::LayOut();
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(pendrel::test::Desktop().root, ignored);
    return result;
}
