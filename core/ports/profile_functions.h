#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pendrel {

// The platform's profile (INI) file functions. Texts and file names are UTF-8 on this side.
class ProfileFunctions {
public:
    virtual ~ProfileFunctions() = default;

    // Reads one value, or `fallback` when the file, section or key is missing, into a
    // buffer of `bufferChars` characters that starts out as blanks; the value is cut to fit
    // and ended with a NUL. Returns the buffer's text before its first NUL, or the empty
    // text when the buffer holds none.
    virtual std::string GetString(std::string_view section, std::string_view key,
                                  std::string_view fallback, size_t bufferChars,
                                  std::string_view fileName) = 0;

    // Writes one value, creating the file, section and key as needed; non-zero on success.
    virtual int32_t WriteString(std::string_view section, std::string_view key,
                                std::string_view value, std::string_view fileName) = 0;

    // The writes to `fileName` from BeginWrites to EndWrites make one save: where each write
    // would rewrite or replace the whole file, they go to a copy or to the file's bytes in
    // memory, which replace the file in one step at the end, so that a save cut short leaves
    // the old file. Once a write in between is refused, the rest are refused too and the file
    // keeps all of its old values. EndWrites tells whether the save reached the file. Reads in
    // between see the file as it was.
    virtual void BeginWrites(std::string_view fileName) { (void)fileName; }
    virtual bool EndWrites() { return true; }
};

// One save, for the lifetime of the object.
class IniWriteBatch {
public:
    IniWriteBatch(ProfileFunctions& profile, std::string_view fileName) : m_profile(profile) {
        m_profile.BeginWrites(fileName);
    }
    ~IniWriteBatch() { m_profile.EndWrites(); }
    IniWriteBatch(const IniWriteBatch&) = delete;
    IniWriteBatch& operator=(const IniWriteBatch&) = delete;

private:
    ProfileFunctions& m_profile;
};

}  // namespace pendrel
