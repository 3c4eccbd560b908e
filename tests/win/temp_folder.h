// A private folder per test for the Win32 tests that touch files.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace pendrel {

// A new folder under the user's temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const wchar_t* stem) {
        wchar_t temp[MAX_PATH + 1]{};
        GetTempPathW(MAX_PATH + 1, temp);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::path(temp) /
                (std::wstring(stem) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = candidate;
                break;
            }
        }
    }
    ~TempFolder() {
        if (!path_.empty()) {
            RemoveTree(path_.native());
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    // With the W calls themselves, which take the paths past MAX_PATH that the tests make,
    // and with read-only files cleared first.
    static void RemoveTree(const std::wstring& path) {
        WIN32_FIND_DATAW entry{};
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring child = path + L"\\" + name;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(child);
                } else {
                    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(child.c_str());
                }
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        RemoveDirectoryW(path.c_str());
    }

    std::filesystem::path path_;
};

}  // namespace pendrel
