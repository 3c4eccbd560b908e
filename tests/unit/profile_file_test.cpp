// FileProfile: the shared rules table, then what only a real file system shows: damaged and
// hostile files, saves that cannot happen, and a save killed halfway.
#include "core/profile_file.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/settings_file.h"
#include "profile_case_runner.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;
using profile_cases::Printable;

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted: a save must leave no temporary file among them.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What is at a path, down to the bytes of a file, to tell whether anything changed it.
std::string Describe(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    switch (status.type()) {
        case fs::file_type::not_found:
            return "nothing";
        case fs::file_type::symlink:
            return "symlink to " + fs::read_symlink(path, error).string();
        case fs::file_type::directory:
            return "folder holding " + std::to_string(Entries(path).size());
        case fs::file_type::fifo:
            return "FIFO";
        case fs::file_type::regular:
            return "file " + Printable(ReadBytes(path).substr(0, 200)) + " of " +
                   std::to_string(fs::file_size(path, error)) + " bytes";
        default:
            return "something else";
    }
}

// Runs `body` in a child process and returns what it returned, or nothing when the child
// hung (killed after the timeout) or died. Used where the code under test might block
// forever, and where a test changes what the process may do (user, mounts).
struct ChildRun {
    std::optional<std::string> output;
    std::string problem;
};

ChildRun RunInChild(const std::function<std::string()>& body,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {std::nullopt, "no pipe"};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return {std::nullopt, "no fork"};
    }
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = body();
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool hung = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            hung = true;
            break;
        }
        char chunk[4096];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        out.append(chunk, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (hung) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (hung) {
        return {std::nullopt, "hung"};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {std::nullopt, WIFSIGNALED(status)
                                  ? "died of signal " + std::to_string(WTERMSIG(status))
                                  : "exited with " + std::to_string(WEXITSTATUS(status))};
    }
    return {out, {}};
}

// In a child: gives up root's right to ignore file permissions by becoming "nobody", as a
// user's own run of the program has no such right. Any other user is bound by them already.
bool DropFileRights() {
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

bool WriteProcFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return out.good();
}

// In a child: mounts of its own, invisible to the rest of the machine, so that a test can
// put a tiny or read-only file system under its folder. Root may do it directly; anyone else
// through a user namespace, where the kernel allows those.
bool EnterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class FileProfileTest : public testing::Test {
protected:
    FileProfile profile;
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pendrel-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Open to "nobody", whom some tests become.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }

    void TearDown() override {
        std::error_code error;
        // Whatever a test made read-only must go too.
        for (auto it = fs::recursive_directory_iterator(folder, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
            }
        }
        fs::remove_all(folder, error);
        EXPECT_FALSE(error) << error.message();
    }
};

TEST_F(FileProfileTest, FollowsTheRulesTable) {
    profile_cases::RunProfileCases(profile, folder, profile_cases::Implementation::kFileProfile);
}

// The first save makes the settings folder (and any missing parent) for its owner only; the
// file gets what the umask allows, as any file the user makes.
TEST_F(FileProfileTest, FirstSaveMakesTheFoldersAndTheFourLines) {
    const fs::path config = folder / "config";
    const fs::path ini = config / "pendrel" / "Pendrel.ini";
    const mode_t oldMask = ::umask(022);
    const int32_t written = profile_cases::WriteDefaults(profile, ini);
    ::umask(oldMask);
    ASSERT_NE(written, 0);
    EXPECT_EQ(Printable(ReadBytes(ini)),
              Printable("[Option]\nMOVE_1=0\nMOVE_2=2\nBUTTON_1=0\nBUTTON_2=0\n"));
    for (const SettingKey& key : SettingKeys()) {
        SCOPED_TRACE(std::string(key.key));
        EXPECT_EQ(F_ReadIni(profile, kIniSection, key.key, "x", ini.string()), key.fallback);
    }
    EXPECT_EQ(fs::status(config).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(ini.parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Entries(ini.parent_path()), std::vector<std::string>{"Pendrel.ini"});
}

TEST_F(FileProfileTest, SaveKeepsTheFilesPermissions) {
    for (const fs::perms perms :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
              fs::perms::group_write | fs::perms::others_read}) {
        SCOPED_TRACE(static_cast<int>(perms));
        const fs::path ini = folder / ("perms-" + std::to_string(static_cast<int>(perms)));
        WriteBytes(ini, "[Option]\nMOVE_1=0\n");
        fs::permissions(ini, perms);
        ASSERT_NE(profile.WriteString("Option", "MOVE_1", "2", ini.string()), 0);
        EXPECT_EQ(ReadBytes(ini), "[Option]\nMOVE_1=2\n");
        EXPECT_EQ(fs::status(ini).permissions(), perms);
    }
}

// A settings file linked in from elsewhere (a dotfiles folder) is saved where it lies: the
// link stays a link. Replacing the link with a plain file would quietly cut the user's own
// arrangement apart.
TEST_F(FileProfileTest, SaveWritesThroughASymlink) {
    const fs::path dotfiles = folder / "dotfiles";
    const fs::path config = folder / "config";
    fs::create_directories(dotfiles);
    fs::create_directories(config);
    const fs::path ini = config / "Pendrel.ini";

    WriteBytes(dotfiles / "pendrel.ini", "; mine\n[Option]\nMOVE_1=0\n");
    fs::create_symlink("../dotfiles/pendrel.ini", ini);
    ASSERT_NE(profile.WriteString("Option", "MOVE_1", "2", ini.string()), 0);
    EXPECT_EQ(Describe(ini), "symlink to ../dotfiles/pendrel.ini");
    EXPECT_EQ(ReadBytes(dotfiles / "pendrel.ini"), "; mine\n[Option]\nMOVE_1=2\n");
    EXPECT_EQ(profile.GetString("Option", "MOVE_1", "x", 512, ini.string()), "2");
    EXPECT_EQ(Entries(dotfiles), std::vector<std::string>{"pendrel.ini"});
    EXPECT_EQ(Entries(config), std::vector<std::string>{"Pendrel.ini"});

    // A link to a file not made yet: the file is made where the link points, as a shell's
    // redirection would.
    fs::remove(dotfiles / "pendrel.ini");
    ASSERT_NE(profile.WriteString("Option", "MOVE_1", "1", ini.string()), 0);
    EXPECT_EQ(Describe(ini), "symlink to ../dotfiles/pendrel.ini");
    EXPECT_EQ(ReadBytes(dotfiles / "pendrel.ini"), "[Option]\nMOVE_1=1\n");
}

// A file of `size` bytes: the program's section holding MOVE_2=4, then comment lines.
std::string FileOfSize(size_t size) {
    std::string bytes = "[Option]\nMOVE_2=4\n";
    while (bytes.size() < size) {
        bytes += std::string(std::min<size_t>(99, size - bytes.size() - 1), ';');
        bytes += '\n';
    }
    return bytes;
}

// The read limit holds for writes too: a file the program wrote itself is always one it can
// read and write again. A write that would take the file past the limit is refused and the
// old file kept, still readable and writable; up to the limit itself everything is saved.
TEST_F(FileProfileTest, NoWriteTakesTheFilePastTheReadLimit) {
    const struct {
        const char* name;
        size_t size;
        const char* value;  // over "4"
        bool written;
    } cases[] = {
        {"at the limit, the same size", kMaxProfileBytes, "3", true},
        {"at the limit, one byte more", kMaxProfileBytes, "33", false},
        {"one byte below, up to the limit", kMaxProfileBytes - 1, "33", true},
        {"one byte below, one byte past", kMaxProfileBytes - 1, "333", false},
        {"at the limit, smaller", kMaxProfileBytes, "", true},
    };
    const fs::path ini = folder / "Pendrel.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = FileOfSize(c.size);
        ASSERT_EQ(before.size(), c.size);
        WriteBytes(ini, before);
        ASSERT_EQ(profile.GetString("Option", "MOVE_2", "x", 512, ini.string()), "4");

        EXPECT_EQ(profile.WriteString("Option", "MOVE_2", c.value, ini.string()) != 0, c.written);
        const std::string after = ReadBytes(ini);
        EXPECT_LE(after.size(), kMaxProfileBytes);
        EXPECT_EQ(profile.GetString("Option", "MOVE_2", "x", 512, ini.string()),
                  c.written ? c.value : "4");
        if (!c.written) {
            EXPECT_TRUE(after == before) << "the refused write changed the file";
        }
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"Pendrel.ini"});
        // Whatever happened, the file takes a write that keeps its size.
        const std::string current = profile.GetString("Option", "MOVE_2", "x", 512, ini.string());
        EXPECT_NE(
            profile.WriteString("Option", "MOVE_2", std::string(current.size(), '1'), ini.string()),
            0);
        EXPECT_EQ(ReadBytes(ini).size(), after.size());
    }

    // Past the limit, a file someone else made is not ours: it reads as missing and is never
    // written over.
    std::string bytes = FileOfSize(kMaxProfileBytes) + "\n";
    WriteBytes(ini, bytes);
    EXPECT_EQ(profile.GetString("Option", "MOVE_2", "2", 512, ini.string()), "2");
    EXPECT_EQ(profile.WriteString("Option", "MOVE_2", "1", ini.string()), 0);
    EXPECT_TRUE(ReadBytes(ini) == bytes);
}

// The file at a path and what it holds, down to which file it is: a replace gives another.
struct FileState {
    std::string what;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {Describe(path)};
    }
    return {Describe(path), info.st_dev, info.st_ino};
}

// The four values as the form saves them after the user changed every list.
constexpr std::pair<std::string_view, std::string_view> kSavedValues[] = {
    {"MOVE_1", "-1"}, {"MOVE_2", "4"}, {"BUTTON_1", "3"}, {"BUTTON_2", "0"}};

// One save (BeginWrites .. EndWrites): until it ends the file stays as it was, the very same
// file, and reads see the old values; then one replace leaves the bytes that the same writes
// made one at a time leave, with the rules of a single write kept (a symlink followed, the
// settings folder made on the first save).
TEST_F(FileProfileTest, ASaveReachesTheFileInOneReplace) {
    const struct {
        const char* name;
        std::optional<std::string> before;  // none: neither the file nor its folder
        bool linked;                        // the settings file links to one elsewhere
    } fixtures[] = {
        {"no file or folder yet", std::nullopt, false},
        {"an empty file", "", false},
        {"the program's own file", "[Option]\nMOVE_1=0\nMOVE_2=2\nBUTTON_1=0\nBUTTON_2=0\n", false},
        {"foreign sections around ours, CR LF, no last line end",
         "; notes\r\n[Before]\r\nname=kept\r\n\r\n[option]\r\nMOVE_2=1\r\nUSER=mine\r\n"
         "[After]\r\nx=1",
         false},
        {"a symlink to a file elsewhere", "; mine\n[Option]\nBUTTON_2=2\n", true},
    };
    int index = 0;
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const fs::path base = folder / ("case-" + std::to_string(index++));
        // The same file twice: written one value at a time, and saved.
        fs::path paths[2];
        fs::path targets[2];
        for (int i = 0; i < 2; ++i) {
            const fs::path root = base / (i == 0 ? "direct" : "saved");
            paths[i] = root / "config" / "pendrel" / "Pendrel.ini";
            targets[i] = paths[i];
            if (!fixture.before) {
                continue;
            }
            fs::create_directories(paths[i].parent_path());
            if (fixture.linked) {
                fs::create_directories(root / "dotfiles");
                targets[i] = root / "dotfiles" / "pendrel.ini";
                fs::create_symlink("../../dotfiles/pendrel.ini", paths[i]);
            }
            WriteBytes(targets[i], *fixture.before);
        }
        for (const auto& [key, value] : kSavedValues) {
            ASSERT_NE(profile.WriteString("Option", key, value, paths[0].string()), 0);
        }

        const fs::path& ini = paths[1];
        const FileState before = StateOf(targets[1]);
        std::vector<std::string> oldValues;
        for (const auto& [key, value] : kSavedValues) {
            oldValues.push_back(profile.GetString("Option", key, "x", 512, ini.string()));
        }
        profile.BeginWrites(ini.string());
        for (const auto& [key, value] : kSavedValues) {
            SCOPED_TRACE(std::string(key));
            EXPECT_EQ(profile.WriteString("Option", key, value, ini.string()), 1);
            EXPECT_TRUE(StateOf(targets[1]) == before) << "the file changed before the end";
            if (fixture.before) {
                EXPECT_EQ(Entries(targets[1].parent_path()).size(), 1u);
            } else {
                EXPECT_FALSE(fs::exists(ini.parent_path())) << "the folder came before the end";
            }
            for (size_t k = 0; k < std::size(kSavedValues); ++k) {
                EXPECT_EQ(
                    profile.GetString("Option", kSavedValues[k].first, "x", 512, ini.string()),
                    oldValues[k]);
            }
        }
        EXPECT_TRUE(profile.EndWrites());

        EXPECT_EQ(Printable(ReadBytes(targets[1])), Printable(ReadBytes(targets[0])));
        EXPECT_NE(StateOf(targets[1]).inode, before.inode);
        if (fixture.linked) {
            EXPECT_EQ(Describe(ini), "symlink to ../../dotfiles/pendrel.ini");
        }
        EXPECT_EQ(Entries(targets[1].parent_path()), Entries(targets[0].parent_path()));
        EXPECT_EQ(Entries(ini.parent_path()), std::vector<std::string>{"Pendrel.ini"});
        if (!fixture.before) {
            EXPECT_EQ(fs::status(ini.parent_path()).permissions(), fs::perms::owner_all);
        }
    }
}

// A save that cannot land whole leaves the file exactly as it was and nothing beside it, and
// EndWrites says so. Once one write is refused the rest are refused too, even one that alone
// would have been taken: saving some of the values is the mix a save must never leave.
TEST_F(FileProfileTest, ASaveThatCannotLandWholeLeavesTheOldFile) {
    const std::string own = "[Option]\nMOVE_1=0\nMOVE_2=2\n[Foreign]\nkept=yes\n";
    using Writes = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        std::function<void(const fs::path& ini)> prepare;
        Writes writes;
        const char* results;  // each write's result, then EndWrites'
        bool dropRights = false;
    } cases[] = {
        {"a value that would cut the line",
         [&](const fs::path& ini) { WriteBytes(ini, own); },
         {{"MOVE_1", "1"}, {"MOVE_2", "3\n[Other]"}, {"BUTTON_1", "3"}},
         "1 0 0 | 0"},
        {"a write past the read limit",
         [](const fs::path& ini) { WriteBytes(ini, FileOfSize(kMaxProfileBytes - 4)); },
         {{"MOVE_2", "3"}, {"MOVE_1", "0"}, {"MOVE_2", "1"}},
         "1 0 0 | 0"},
        {"a folder at the path",
         [](const fs::path& ini) { fs::create_directory(ini); },
         {{"MOVE_1", "1"}, {"MOVE_2", "3"}},
         "0 0 | 0"},
        {"a read-only file",
         [&](const fs::path& ini) {
             WriteBytes(ini, own);
             fs::permissions(ini.parent_path(), fs::perms::all);
             fs::permissions(
                 ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         {{"MOVE_1", "1"}, {"MOVE_2", "3"}},
         "1 1 | 0",
         true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = folder / ("case-" + std::to_string(index++));
        fs::create_directory(in);
        const fs::path ini = in / "Pendrel.ini";
        c.prepare(ini);
        const FileState before = StateOf(ini);
        const std::vector<std::string> entries = Entries(in);

        const ChildRun run = RunInChild([&] {
            if (c.dropRights && !DropFileRights()) {
                return std::string("no drop");
            }
            FileProfile saving;
            std::string results;
            saving.BeginWrites(ini.string());
            for (const auto& [key, value] : c.writes) {
                results +=
                    std::to_string(saving.WriteString("Option", key, value, ini.string())) + " ";
            }
            return results + "| " + std::to_string(saving.EndWrites());
        });
        ASSERT_TRUE(run.output) << run.problem;
        EXPECT_EQ(*run.output, c.results);
        EXPECT_TRUE(StateOf(ini) == before) << "the file changed: " << StateOf(ini).what;
        EXPECT_EQ(Entries(in), entries);
    }
}

// A save that changes nothing writes nothing: the file keeps its inode and its time, also
// when a value was changed and changed back within the save; and a save with no writes makes
// no file and no folder.
TEST_F(FileProfileTest, ASaveThatChangesNothingWritesNothing) {
    const fs::path ini = folder / "Pendrel.ini";
    WriteBytes(ini, "[Option]\r\nMOVE_1=-1\r\nMOVE_2=4\r\nBUTTON_1=3\r\nBUTTON_2=0\r\n");
    const auto time = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    fs::last_write_time(ini, time);
    const FileState before = StateOf(ini);

    profile.BeginWrites(ini.string());
    EXPECT_EQ(profile.WriteString("Option", "MOVE_1", "2", ini.string()), 1);
    for (const auto& [key, value] : kSavedValues) {
        EXPECT_EQ(profile.WriteString("Option", key, value, ini.string()), 1);
    }
    EXPECT_TRUE(profile.EndWrites());
    EXPECT_TRUE(StateOf(ini) == before) << StateOf(ini).what;
    EXPECT_EQ(fs::last_write_time(ini), time);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"Pendrel.ini"});

    const fs::path none = folder / "config" / "pendrel" / "Pendrel.ini";
    profile.BeginWrites(none.string());
    EXPECT_TRUE(profile.EndWrites());
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"Pendrel.ini"});
}

// Whatever sits at the path, a read gives the fallback without hanging or crashing, and a
// write either edits a file of ours or leaves the thing exactly as it was.
TEST_F(FileProfileTest, DamagedOrHostileFilesGiveTheFallback) {
    enum class Write { kRefused, kAppended };
    const struct {
        const char* name;
        fs::path (*make)(const fs::path& in);  // makes the thing, returns the path to use
        Write write;
    } cases[] = {
        {"2 MB of text",
         [](const fs::path& in) {
             std::string text = "[Option]\nMOVE_2=4\n";
             while (text.size() < 2 * 1024 * 1024) {
                 text += "; a line of text that goes on and on and on\n";
             }
             WriteBytes(in / "Pendrel.ini", text);
             return in / "Pendrel.ini";
         },
         Write::kRefused},
        {"binary junk with NUL bytes",
         [](const fs::path& in) {
             // LF the only line end, not one at the very end, and no section in the first
             // line, so that the expected append is plain to see.
             std::mt19937 random(7);
             std::string junk(64 * 1024, '\0');
             for (char& c : junk) {
                 c = static_cast<char>(random() % 7 == 0 ? 0 : random() & 0xFF);
                 c = c == '\r' ? '\x01' : c;
             }
             junk.front() = '\x01';
             junk.back() = '\x02';
             WriteBytes(in / "Pendrel.ini", junk);
             return in / "Pendrel.ini";
         },
         Write::kAppended},
        {"nothing but NUL bytes",
         [](const fs::path& in) {
             WriteBytes(in / "Pendrel.ini", std::string(4096, '\0'));
             return in / "Pendrel.ini";
         },
         Write::kAppended},
        {"a folder",
         [](const fs::path& in) {
             fs::create_directory(in / "Pendrel.ini");
             return in / "Pendrel.ini";
         },
         Write::kRefused},
        {"a symlink loop",
         [](const fs::path& in) {
             fs::create_symlink("b", in / "Pendrel.ini");
             fs::create_symlink("Pendrel.ini", in / "b");
             return in / "Pendrel.ini";
         },
         Write::kRefused},
        {"a FIFO",
         [](const fs::path& in) {
             ::mkfifo((in / "Pendrel.ini").c_str(), 0600);
             return in / "Pendrel.ini";
         },
         Write::kRefused},
        {"a symlink to /dev/zero",
         [](const fs::path& in) {
             fs::create_symlink("/dev/zero", in / "Pendrel.ini");
             return in / "Pendrel.ini";
         },
         Write::kRefused},
        {"a symlink into a missing folder",
         [](const fs::path& in) {
             fs::create_symlink("gone/Pendrel.ini", in / "Pendrel.ini");
             return in / "Pendrel.ini";
         },
         Write::kRefused},
        {"a file where the folder should be",
         [](const fs::path& in) {
             WriteBytes(in / "config", "[Option]\nMOVE_2=4\n");
             return in / "config" / "Pendrel.ini";
         },
         Write::kRefused},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = folder / ("case-" + std::to_string(index++));
        fs::create_directory(in);
        const fs::path ini = c.make(in);
        const std::string thing = Describe(ini);
        const std::vector<std::string> entries = Entries(in);
        std::error_code error;
        const std::string before = fs::is_regular_file(ini, error) ? ReadBytes(ini) : std::string();

        const ChildRun run = RunInChild([&] {
            const std::string read = profile.GetString("Option", "MOVE_2", "2", 512, ini.string());
            const int32_t written = profile.WriteString("Option", "MOVE_2", "3", ini.string());
            return read + "|" + std::to_string(written);
        });
        ASSERT_TRUE(run.output) << run.problem;
        if (c.write == Write::kRefused) {
            EXPECT_EQ(*run.output, "2|0");
            EXPECT_EQ(Describe(ini), thing);
            EXPECT_EQ(Entries(in), entries);
        } else {
            // Kept byte for byte, with the section added behind.
            EXPECT_EQ(*run.output, "2|1");
            const std::string after = ReadBytes(ini);
            EXPECT_TRUE(after.starts_with(before)) << "the old bytes are not all there";
            EXPECT_EQ(Printable(after.substr(std::min(before.size(), after.size()))),
                      Printable("\n[Option]\nMOVE_2=3\n"));
            EXPECT_EQ(Entries(in), entries);
        }
    }
}

// A save that cannot happen returns 0, leaves the old file exactly as it was and no
// temporary file beside it; once the cause is gone, the same save goes through.
TEST_F(FileProfileTest, FailedSaveLeavesTheOldFileAndNothingElse) {
    const std::string old = "; mine\r\n[Option]\r\nMOVE_1=0\r\n";
    const std::string saved = "; mine\r\n[Option]\r\nMOVE_1=2\r\n";
    const auto save = [this](const fs::path& ini) {
        return std::to_string(profile.WriteString("Option", "MOVE_1", "2", ini.string()));
    };

    {
        SCOPED_TRACE("read-only folder");
        const fs::path in = folder / "read-only-folder";
        fs::create_directory(in);
        WriteBytes(in / "Pendrel.ini", old);
        // The file itself may be written: only the folder stands in the way.
        fs::permissions(in / "Pendrel.ini", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::group_write |
                                                fs::perms::others_read | fs::perms::others_write);
        fs::permissions(in, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
        const ChildRun run = RunInChild(
            [&] { return DropFileRights() ? save(in / "Pendrel.ini") : std::string("no drop"); });
        ASSERT_TRUE(run.output) << run.problem;
        EXPECT_EQ(*run.output, "0");
        EXPECT_EQ(Printable(ReadBytes(in / "Pendrel.ini")), Printable(old));
        EXPECT_EQ(Entries(in), std::vector<std::string>{"Pendrel.ini"});
        fs::permissions(in, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(save(in / "Pendrel.ini"), "1");
        EXPECT_EQ(Printable(ReadBytes(in / "Pendrel.ini")), Printable(saved));
    }
    {
        // The folder would let the new file be renamed over the old one: the file's own
        // read-only mark is what must stop the save.
        SCOPED_TRACE("read-only file");
        const fs::path in = folder / "read-only-file";
        fs::create_directory(in);
        fs::permissions(in, fs::perms::all);
        WriteBytes(in / "Pendrel.ini", old);
        fs::permissions(in / "Pendrel.ini",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const ChildRun run = RunInChild(
            [&] { return DropFileRights() ? save(in / "Pendrel.ini") : std::string("no drop"); });
        ASSERT_TRUE(run.output) << run.problem;
        EXPECT_EQ(*run.output, "0");
        EXPECT_EQ(Printable(ReadBytes(in / "Pendrel.ini")), Printable(old));
        EXPECT_EQ(Entries(in), std::vector<std::string>{"Pendrel.ini"});
    }

    // Mount-based cases run wholly in the child, whose mounts nobody else sees; it reports
    // what it saw as text.
    const fs::path mountPoint = folder / "mount";
    fs::create_directory(mountPoint);
    const fs::path ini = mountPoint / "Pendrel.ini";
    // The save, then what it left, as text.
    const auto saveAndReport = [&] {
        const std::string result = save(ini);
        std::string names;
        for (const std::string& name : Entries(mountPoint)) {
            names += name + " ";
        }
        return result + "|" + Printable(ReadBytes(ini)) + "|" + names;
    };
    {
        SCOPED_TRACE("read-only file system");
        const ChildRun run = RunInChild([&] {
            if (!EnterPrivateMounts() ||
                ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
                return std::string("no mount");
            }
            std::ofstream(ini, std::ios::binary) << old;
            if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) !=
                0) {
                return std::string("no remount");
            }
            return saveAndReport();
        });
        ASSERT_TRUE(run.output) << run.problem;
        if (*run.output == "no mount") {
            GTEST_SKIP()
                << "no private mounts here: the read-only and full file systems are untested";
        }
        EXPECT_EQ(*run.output, "0|" + Printable(old) + "|Pendrel.ini ");
    }
    {
        // A tmpfs of 64 KiB, filled up behind the old file: the new one cannot be written.
        SCOPED_TRACE("disk full");
        const ChildRun run = RunInChild([&] {
            if (!EnterPrivateMounts() ||
                ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
                return std::string("no mount");
            }
            std::ofstream(ini, std::ios::binary) << old;
            const fs::path filler = mountPoint / "filler";
            const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
            const std::string full = saveAndReport();
            fs::remove(filler);
            return full + "|" + saveAndReport();
        });
        ASSERT_TRUE(run.output) << run.problem;
        EXPECT_EQ(*run.output, "0|" + Printable(old) + "|Pendrel.ini filler |1|" +
                                   Printable(saved) + "|Pendrel.ini ");
    }
}

// What a save killed in the middle left behind goes with the next save, however fresh it is:
// nobody holds it any more. A temporary that a running save holds, however old, and anything
// that is not a temporary of ours stay.
TEST_F(FileProfileTest, ASaveRemovesTheTemporariesOfKilledSaves) {
    const fs::path ini = folder / "Pendrel.ini";
    WriteBytes(ini, "[Option]\nMOVE_1=0\n");
    const struct {
        const char* name;
        bool old;
        bool held;  // open and locked, as a save that is still writing it holds it
        bool removed;
    } files[] = {
        {".Pendrel.ini.0123456789abcdef.tmp", false, false, true},  // a kill just now
        {".Pendrel.ini.fedcba9876543210.tmp", true, false, true},
        {".Pendrel.ini.00112233445566ff.tmp", true, true, false},  // a stopped save
        {".Pendrel.ini.a0112233445566ff.tmp", false, true, false},
        {".Pendrel.ini.backup.tmp", true, false, false},
        {".Pendrel.ini.0123456789abcdeg.tmp", true, false, false},
        {".Other.ini.0123456789abcdef.tmp", true, false, false},
        {"notes.tmp", true, false, false},
    };
    std::vector<int> locks;
    for (const auto& f : files) {
        WriteBytes(folder / f.name, "half a file");
        if (f.old) {
            fs::last_write_time(folder / f.name,
                                fs::file_time_type::clock::now() - std::chrono::minutes(5));
        }
        if (f.held) {
            const int fd = ::open((folder / f.name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            locks.push_back(fd);
        }
    }

    ASSERT_NE(profile.WriteString("Option", "MOVE_1", "2", ini.string()), 0);
    for (const int fd : locks) {
        ::close(fd);
    }
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(fs::exists(folder / f.name), !f.removed);
    }
    EXPECT_EQ(ReadBytes(ini), "[Option]\nMOVE_1=2\n");
}

// Two copies of the program saving the same file at the same moment (two desktop sessions of
// one user) each clean up the other's leftovers, never the temporary the other is writing:
// no save fails for it, and none is left.
TEST_F(FileProfileTest, SavesAtTheSameTimeKeepTheirTemporaries) {
    const fs::path ini = folder / "Pendrel.ini";
    WriteBytes(ini, "[Option]\nMOVE_1=0\n");
    constexpr int kSaves = 150;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FileProfile own;
            int failed = 0;
            for (int i = 0; i < kSaves; ++i) {
                // Every save changes the value, so that each one replaces the file.
                const std::string value = std::to_string(child * 100000 + i);
                failed += own.WriteString("Option", "MOVE_1", value, ini.string()) == 0;
            }
            ::_exit(std::min(failed, 100));
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed";
    }
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"Pendrel.ini"});
    const std::string value = profile.GetString("Option", "MOVE_1", "x", 512, ini.string());
    EXPECT_TRUE(value == std::to_string(kSaves - 1) || value == std::to_string(100000 + kSaves - 1))
        << value;
}

// Killed at any moment of a save, the program leaves the old file or the new one, never a
// mix. A child saves two large values in turn, forever, and is killed after a random while,
// many times; the file must each time be exactly one of the two.
TEST_F(FileProfileTest, KillDuringSaveLeavesTheOldOrTheNewFile) {
    const fs::path ini = folder / "Pendrel.ini";
    const std::string values[2] = {std::string(200000, 'a'), std::string(200000, 'b')};
    const std::string files[2] = {"[Option]\nMOVE_1=" + values[0] + "\n",
                                  "[Option]\nMOVE_1=" + values[1] + "\n"};
    ASSERT_NE(profile.WriteString("Option", "MOVE_1", values[0], ini.string()), 0);

    struct Shared {
        std::atomic<int> saving;  // the value being saved, -1 between saves
        std::atomic<int> saves;
    };
    void* memory =
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};

    constexpr int kKills = 200;
    int killedMidSave = 0, oldFile = 0, newFile = 0, mixed = 0, temporariesLeft = 0;
    int totalSaves = 0;
    std::mt19937 random(11);
    for (int kill = 0; kill < kKills; ++kill) {
        shared->saving = -1;
        shared->saves = 0;
        // Every save in the child changes the value, so that a save is never a no-op.
        const int first = ReadBytes(ini) == files[0] ? 1 : 0;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FileProfile childProfile;
            for (int i = first;; ++i) {
                shared->saving = i % 2;
                childProfile.WriteString("Option", "MOVE_1", values[i % 2], ini.string());
                shared->saving = -1;
                ++shared->saves;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 50000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        const int saving = shared->saving;
        totalSaves += shared->saves;
        const std::string bytes = ReadBytes(ini);
        if (bytes != files[0] && bytes != files[1]) {
            ++mixed;
        } else if (saving >= 0) {
            ++killedMidSave;
            ++(bytes == files[saving] ? newFile : oldFile);
        }
        for (const std::string& name : Entries(folder)) {
            if (name != "Pendrel.ini") {
                ++temporariesLeft;
                fs::remove(folder / name);
            }
        }
    }
    ::munmap(memory, sizeof(Shared));

    std::cout << "[ kill loop ] " << kKills << " kills, " << totalSaves << " saves completed, "
              << killedMidSave << " killed mid-save (" << oldFile << " left the old file, "
              << newFile << " the new one), " << mixed << " mixed, " << temporariesLeft
              << " temporary files left behind\n";
    EXPECT_EQ(mixed, 0);
    // The loop proves something only if kills do land inside saves.
    EXPECT_GT(killedMidSave, kKills / 2);
    EXPECT_GT(oldFile, 0);
}

}  // namespace
}  // namespace pendrel
