#include "win/profile_win.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win/handles_win.h"
#include "win/text_win.h"

namespace pendrel {

namespace {

UniqueHandle OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Where the file's own name starts: past the last separator, or past the drive of a
// drive-relative name ("C:Pendrel.ini"); 0 for a bare name.
size_t NameStart(std::wstring_view file) {
    const size_t separator = file.find_last_of(L"\\/");
    if (separator != std::wstring_view::npos) {
        return separator + 1;
    }
    return file.size() >= 2 && file[1] == L':' ? 2 : 0;
}

// The file's folder as the file names it, with the separator that ends it: what a name
// in the same folder goes after.
std::wstring FolderOf(std::wstring_view file) {
    return std::wstring(file.substr(0, NameStart(file)));
}

// ".Pendrel.ini.": our copies start with the file's own name, dotted like a hidden file
// elsewhere, so that whoever finds one left behind sees whose it is.
std::wstring CopyPrefix(std::wstring_view file) {
    return L"." + std::wstring(file.substr(NameStart(file))) + L".";
}

constexpr size_t kNameDigits = 16;
constexpr std::wstring_view kCopySuffix = L".tmp";

// Sixteen hex digits from the process, the clock and a counter; CREATE_NEW catches the rest.
std::wstring UniqueDigits() {
    static std::atomic<uint64_t> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    uint64_t bits = static_cast<uint64_t>(now.QuadPart) ^
                    (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
                    (++counter * 0x9E3779B97F4A7C15u);
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring digits(kNameDigits, L'0');
    for (wchar_t& digit : digits) {
        digit = kHex[bits & 0xF];
        bits >>= 4;
    }
    return digits;
}

bool CopyBytes(HANDLE from, HANDLE to) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        DWORD written = 0;
        if (!WriteFile(to, buffer.data(), got, &written, nullptr) || written != got) {
            return false;
        }
    }
}

// A new file beside `file` with the same bytes (empty when there is no file yet), or an
// empty path when there is nothing we may save over or no copy could be made.
std::wstring MakeCopy(const std::wstring& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    UniqueHandle source;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return {};
        }
    } else {
        // A read-only file is one the user wants kept as it is; the system's own write
        // would refuse it too, and a replace must not go around that.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
            return {};
        }
        source = OpenFile(file, GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
        if (!source) {
            return {};
        }
    }

    const std::wstring folder = FolderOf(file);
    const std::wstring prefix = CopyPrefix(file);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::wstring copy = folder + prefix + UniqueDigits() + std::wstring(kCopySuffix);
        UniqueHandle target = OpenFile(copy, GENERIC_WRITE, 0, CREATE_NEW);
        if (!target) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return {};
        }
        const bool copied = !source || CopyBytes(source.get(), target.get());
        target.reset();
        if (!copied) {
            DeleteFileW(copy.c_str());
            return {};
        }
        return copy;
    }
    return {};
}

// The profile functions close the file after every write; what they wrote may still sit in
// the system's cache, and the replace must not reach the disk before the bytes do.
bool FlushToDisk(const std::wstring& path) {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str());
    const UniqueHandle handle =
        OpenFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    return handle && FlushFileBuffers(handle.get());
}

enum class PutResult { kReplaced, kUntouched, kOnlyTheCopyLeft };

PutResult PutInPlace(const std::wstring& file, const std::wstring& copy) {
    constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return PutResult::kUntouched;
        }
        return MoveFileExW(copy.c_str(), file.c_str(), kMove) ? PutResult::kReplaced
                                                              : PutResult::kUntouched;
    }
    // The replace opens the old file for removal. When another program holds it open and
    // will not share that, the save fails here, before anything has moved: Wine's replace
    // moves the old file aside first and leaves an empty file of its own behind.
    if (!OpenFile(file, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING)) {
        return PutResult::kUntouched;
    }
    // Set only now: the profile functions may refuse to rewrite a hidden or system file.
    // Windows' replace carries these over by itself, Wine's does not.
    const DWORD carried = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                        FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (carried != 0) {
        SetFileAttributesW(copy.c_str(), carried);
    }
    // ReplaceFileW keeps the old file's identity (creation time, ACL, short name) where a
    // move would give the file the copy's.
    if (ReplaceFileW(file.c_str(), copy.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
        return PutResult::kReplaced;
    }
    if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        // The old file is already gone: the copy is all that is left of the settings.
        return MoveFileExW(copy.c_str(), file.c_str(), kMove) ? PutResult::kReplaced
                                                              : PutResult::kOnlyTheCopyLeft;
    }
    return PutResult::kUntouched;
}

// A save takes milliseconds; a copy of ours older than this was left by a save that never
// finished (the program killed, the power gone).
constexpr uint64_t kStaleAfter100ns = 60ull * 10'000'000;

uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void RemoveStaleCopies(const std::wstring& file) {
    const std::wstring prefix = CopyPrefix(file);
    const std::wstring folder = FolderOf(file);
    WIN32_FIND_DATAW found{};
    HANDLE find =
        FindFirstFileW((folder + prefix + L"*" + std::wstring(kCopySuffix)).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const uint64_t now = Ticks(nowTime);
    do {
        // The pattern also matches short (8.3) names: the whole long name is checked.
        const std::wstring_view name = found.cFileName;
        if (name.size() != prefix.size() + kNameDigits + kCopySuffix.size() ||
            !name.starts_with(prefix) || !name.ends_with(kCopySuffix) ||
            name.substr(prefix.size(), kNameDigits).find_first_not_of(L"0123456789abcdef") !=
                std::wstring_view::npos ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            continue;
        }
        const uint64_t written = Ticks(found.ftLastWriteTime);
        if (now > written && now - written > kStaleAfter100ns) {
            DeleteFileW((folder + found.cFileName).c_str());
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

}  // namespace

Win32Profile::~Win32Profile() {
    // A save never ended is a save abandoned: the file stays as it was.
    if (m_save && !m_save->temporary.empty()) {
        DeleteFileW(m_save->temporary.c_str());
    }
}

std::string Win32Profile::GetString(std::string_view section, std::string_view key,
                                    std::string_view fallback, size_t bufferChars,
                                    std::string_view fileName) {
    // Blanks, not NULs: when nothing ends the text there is no value to return.
    std::wstring buffer(bufferChars, L' ');
    const DWORD size = static_cast<DWORD>(std::min<size_t>(bufferChars, MAXDWORD));
    GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(fallback).c_str(),
                             buffer.data(), size, Widen(fileName).c_str());
    const size_t end = buffer.find(L'\0');
    if (end == std::wstring::npos) {
        return {};
    }
    return Narrow(std::wstring_view(buffer).substr(0, end));
}

int32_t Win32Profile::WriteString(std::string_view section, std::string_view key,
                                  std::string_view value, std::string_view fileName) {
    const std::wstring file = Widen(fileName);
    std::wstring target = file;
    const bool inSave = m_save && m_save->file == file;
    if (inSave) {
        // Once one write of a save has failed the save cannot land whole: the rest are
        // refused rather than written past it into the file.
        if (m_save->temporary.empty() || m_save->failed) {
            return 0;
        }
        target = m_save->temporary;
    }
    const int32_t written = WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                                       Widen(value).c_str(), target.c_str());
    if (written == 0 && inSave) {
        m_save->failed = true;
    }
    return written;
}

void Win32Profile::BeginWrites(std::string_view fileName) {
    EndWrites();
    // A bare name means the Windows folder to the profile functions; there is no "same
    // folder" to copy into, so such a file is written as before.
    std::wstring file = Widen(fileName);
    if (NameStart(file) == 0) {
        return;
    }
    std::wstring copy = MakeCopy(file);
    m_save = Save{std::move(file), std::move(copy)};
}

bool Win32Profile::EndWrites() {
    if (!m_save) {
        return true;
    }
    const Save save = std::move(*m_save);
    m_save.reset();
    if (save.temporary.empty()) {
        return false;
    }
    PutResult result = PutResult::kUntouched;
    if (!save.failed && FlushToDisk(save.temporary)) {
        result = PutInPlace(save.file, save.temporary);
    }
    switch (result) {
        case PutResult::kReplaced:
            RemoveStaleCopies(save.file);
            return true;
        case PutResult::kUntouched:
            DeleteFileW(save.temporary.c_str());
            return false;
        case PutResult::kOnlyTheCopyLeft:
            return false;
    }
    return false;
}

}  // namespace pendrel
