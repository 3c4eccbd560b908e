// The profile (INI) file rules as one table of cases. The Win32 tests run it against the
// system's own functions under Wine, the unit tests against FileProfile: both readers must
// give the same texts, and where the two writers leave different bytes, the row says both.
// Portable on purpose: no platform headers, only the standard library.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace pendrel::profile_cases {

using namespace std::string_view_literals;

enum class Op { kRead, kWrite };

// What one implementation does with a case.
struct Outcome {
    // A read: the text returned. A write: the file's bytes afterwards.
    std::string_view text;
    // A write: whether it reported success (non-zero).
    bool written = true;
    // A write: what reading the same section and key gives afterwards (fallback "<none>").
    std::string_view readBack = {};
};

struct ProfileCase {
    const char* name;
    std::optional<std::string_view> before;  // the file's bytes; no file at all when empty
    Op op;
    std::string_view section;
    std::string_view key;
    std::string_view text;  // a read's fallback, a write's value
    size_t bufferChars;     // reads only
    Outcome ours;           // FileProfile, and the system's functions unless `system` says else
    std::optional<Outcome> system = std::nullopt;  // Win32 under Wine, where it differs
};

inline constexpr size_t kBuffer = 512;  // what F_ReadIni asks for
inline constexpr std::string_view kNone = "<none>";

// A value of 600 characters, past the 511 that the buffer holds.
inline constexpr auto kLongFileBytes = [] {
    constexpr std::string_view head = "[Option]\r\nMOVE_2=12345";
    std::array<char, head.size() + 595 + 2> bytes{};
    size_t i = 0;
    for (const char c : head) {
        bytes[i++] = c;
    }
    while (i < bytes.size() - 2) {
        bytes[i++] = '9';
    }
    bytes[i++] = '\r';
    bytes[i++] = '\n';
    return bytes;
}();
inline constexpr std::string_view kLongFile{kLongFileBytes.data(), kLongFileBytes.size()};
inline constexpr std::string_view kLongValue511 = kLongFile.substr(17, 511);

// A file saved by a Windows editor as UTF-16 (little-endian, with its byte-order mark).
inline constexpr std::string_view kUtf16File =
    "\xFF\xFE[\0O\0p\0t\0i\0o\0n\0]\0\r\0\n\0M\0O\0V\0E\0_\0"
    "1\0=\0"
    "4\0\r\0\n\0"sv;

constexpr ProfileCase Read(const char* name, std::optional<std::string_view> before,
                           std::string_view section, std::string_view key,
                           std::string_view fallback, std::string_view expected,
                           size_t bufferChars = kBuffer) {
    return {name, before, Op::kRead, section, key, fallback, bufferChars, {expected}};
}

constexpr ProfileCase ReadDiffers(const char* name, std::optional<std::string_view> before,
                                  std::string_view section, std::string_view key,
                                  std::string_view fallback, std::string_view ours,
                                  std::string_view system, size_t bufferChars = kBuffer) {
    return {name, before, Op::kRead, section, key, fallback, bufferChars, {ours}, Outcome{system}};
}

// Writes "MOVE_1" of "Option" unless the row names others.
constexpr ProfileCase Write(const char* name, std::optional<std::string_view> before,
                            std::string_view value, Outcome ours,
                            std::optional<Outcome> system = std::nullopt,
                            std::string_view section = "Option", std::string_view key = "MOVE_1") {
    return {name, before, Op::kWrite, section, key, value, 0, ours, system};
}

// Reads MOVE_2 of [Option] with the fallback "2" unless the row says otherwise.
inline constexpr ProfileCase kCases[] = {
    // Where the value is found.
    Read("section name in any letter case", "[oPTION]\r\nMOVE_2=4\r\n", "Option", "MOVE_2", "2",
         "4"),
    Read("key name in any letter case", "[Option]\r\nmove_2=4\r\n", "OPTION", "Move_2", "2", "4"),
    Read("only ASCII letters fold", "\xEF\xBB\xBF[Option]\r\n\xC3\xA9=4\r\n", "Option", "\xC3\x89",
         "2", "2"),
    Read("first of duplicate keys wins", "[Option]\r\nMOVE_2=4\r\nMOVE_2=1\r\n", "Option", "MOVE_2",
         "2", "4"),
    Read("a line without '=' is the first occurrence, with no value",
         "[Option]\r\nMOVE_2\r\nMOVE_2=4\r\n", "Option", "MOVE_2", "2", "2"),
    Read("only the first of two same-named sections is searched",
         "[Option]\r\nMOVE_1=1\r\n[Other]\r\n[Option]\r\nMOVE_2=4\r\n", "Option", "MOVE_2", "2",
         "2"),
    Read("the first same-named section wins", "[Option]\r\nMOVE_2=3\r\n[option]\r\nMOVE_2=4\r\n",
         "Option", "MOVE_2", "2", "3"),
    Read("keys before any section belong to none", "MOVE_2=4\r\n[Option]\r\n", "Option", "MOVE_2",
         "2", "2"),
    Read("keys before any section, asked for with no section", "MOVE_2=4\r\n[Option]\r\n", "",
         "MOVE_2", "2", "4"),
    Read("another section's key", "[Options]\r\nMOVE_2=4\r\n", "Option", "MOVE_2", "2", "2"),

    // Blanks: spaces, tabs, the other ASCII controls up to CR, and ^Z.
    Read("blanks around names, brackets and values",
         "  [ Option ]  \r\n \t MOVE_2 \t = \t 4 \t \r\n", "Option", "MOVE_2", "2", "4"),
    Read("blanks around the asked names", "[Option]\r\nMOVE_2=4\r\n", " Option\t", " MOVE_2 ", "2",
         "4"),
    Read("a blank inside a section name is part of it", "[Op tion]\r\nMOVE_2=4\r\n", "Op tion",
         "MOVE_2", "2", "4"),
    Read("control blanks and ^Z", "[Option]\r\nMOVE_2=\t\v4\f\x1A\r\n", "Option", "MOVE_2", "2",
         "4"),
    Read("a no-break space is not a blank",
         "\xEF\xBB\xBF[Option]\r\nMOVE_2=\xC2\xA0"
         "4\r\n",
         "Option", "MOVE_2", "2",
         "\xC2\xA0"
         "4"),

    // Quotes: one matching pair around the whole value goes.
    Read("double quotes", "[Option]\r\nMOVE_2=\"4\"\r\n", "Option", "MOVE_2", "2", "4"),
    Read("single quotes", "[Option]\r\nMOVE_2='4'\r\n", "Option", "MOVE_2", "2", "4"),
    Read("quotes keep the blanks inside", "[Option]\r\nMOVE_2=\" 4 \"\r\n", "Option", "MOVE_2", "2",
         " 4 "),
    Read("quotes and then blanks", "[Option]\r\nMOVE_2=\"4\" \r\n", "Option", "MOVE_2", "2", "4"),
    Read("quotes that do not match", "[Option]\r\nMOVE_2=\"4'\r\n", "Option", "MOVE_2", "2",
         "\"4'"),
    Read("a lone quote", "[Option]\r\nMOVE_2=\"\r\n", "Option", "MOVE_2", "2", "\""),
    Read("two quotes", "[Option]\r\nMOVE_2=\"\"\r\n", "Option", "MOVE_2", "2", ""),
    Read("an opening quote only", "[Option]\r\nMOVE_2=\"4\r\n", "Option", "MOVE_2", "2", "\"4"),
    Read("a closing quote only", "[Option]\r\nMOVE_2=4\"\r\n", "Option", "MOVE_2", "2", "4\""),
    Read("a quote inside", "[Option]\r\nMOVE_2=\"a\"b\"\r\n", "Option", "MOVE_2", "2", "a\"b"),

    // Values.
    Read("empty value", "[Option]\r\nMOVE_2=\r\n", "Option", "MOVE_2", "2", ""),
    Read("blank value", "[Option]\r\nMOVE_2=   \r\n", "Option", "MOVE_2", "2", ""),
    Read("'=' inside the value", "[Option]\r\nMOVE_2=a=b\r\n", "Option", "MOVE_2", "2", "a=b"),
    Read("a comment after the value is part of it", "[Option]\r\nMOVE_2=4 ; four\r\n", "Option",
         "MOVE_2", "2", "4 ; four"),
    Read("a 40-digit number as it stands",
         "[Option]\r\nMOVE_2=1234567890123456789012345678901234567890\r\n", "Option", "MOVE_2", "2",
         "1234567890123456789012345678901234567890"),
    Read("control characters as they stand", "[Option]\r\nMOVE_2=\x01\x02\x7F\r\n", "Option",
         "MOVE_2", "2", "\x01\x02\x7F"),
    Read("UTF-8 behind a byte-order mark",
         "\xEF\xBB\xBF[Option]\r\nMOVE_2=\xE9\x80\x9F\xE3\x81\x84\r\n", "Option", "MOVE_2", "2",
         "\xE9\x80\x9F\xE3\x81\x84"),
    Read("a NUL ends the value",
         "[Option]\r\nMOVE_2=4\0"
         "5\r\n"sv,
         "Option", "MOVE_2", "2", "4"),
    Read("a NUL inside a key name", "[Option]\r\nMO\0VE_2=4\r\nMOVE_2=5\r\n"sv, "Option", "MOVE_2",
         "2", "5"),
    Read("a NUL ends a section name", "[Option\0x]\r\nMOVE_2=4\r\n"sv, "Option", "MOVE_2", "2",
         "4"),
    Read("a NUL cuts a section name short", "[Opt\0ion]\r\nMOVE_2=4\r\n"sv, "Option", "MOVE_2", "2",
         "2"),
    Read("binary junk", "\x01\xFF\xFE\x00\x80[Opt\x00ion]\r\n\x7F\x90="sv, "Option", "MOVE_2", "2",
         "2"),

    // Comments and other lines.
    Read("';' starts a comment", "[Option]\r\n;MOVE_2=4\r\n", "Option", "MOVE_2", "2", "2"),
    Read("'#' starts nothing", "[Option]\r\n#MOVE_2=4\r\n", "Option", "#MOVE_2", "2", "4"),
    Read("text after the closing bracket", "[Option] ; options\r\nMOVE_2=4\r\n", "Option", "MOVE_2",
         "2", "4"),
    Read("the last ']' closes the name", "[Option]x]\r\nMOVE_2=4\r\n", "Option]x", "MOVE_2", "2",
         "4"),
    Read("no closing bracket: no section", "[Option\r\nMOVE_2=4\r\n", "Option", "MOVE_2", "2", "2"),
    Read("text before the bracket: no section", "x[Option]\r\nMOVE_2=4\r\n", "Option", "MOVE_2",
         "2", "2"),

    // The shape of the file.
    Read("blank lines anywhere", "\r\n\r\n[Option]\r\n\r\n\r\nMOVE_2=4\r\n\r\n", "Option", "MOVE_2",
         "2", "4"),
    Read("byte-order mark", "\xEF\xBB\xBF[Option]\r\nMOVE_2=4\r\n", "Option", "MOVE_2", "2", "4"),
    Read("LF line ends", "[Option]\nMOVE_1=1\nMOVE_2=4\n", "Option", "MOVE_2", "2", "4"),
    Read("CR line ends", "[Option]\rMOVE_2=4\r", "Option", "MOVE_2", "2", "4"),
    Read("mixed line ends", "[Option]\nMOVE_1=1\r\nMOVE_2=4\r", "Option", "MOVE_2", "2", "4"),
    Read("no final line end", "[Option]\r\nMOVE_2=1", "Option", "MOVE_2", "2", "1"),
    Read("empty file", "", "Option", "MOVE_2", "2", "2"),
    Read("no file", std::nullopt, "Option", "MOVE_2", "2", "2"),
    ReadDiffers("UTF-16 is not read here", kUtf16File, "Option", "MOVE_1", "0", "0", "4"),

    // The fallback.
    Read("fallback loses trailing spaces only", "", "Option", "MOVE_2", " 2 \t  ", " 2 \t"),
    Read("fallback loses its quotes", "", "Option", "MOVE_2", "\"2\"", "2"),
    Read("fallback loses its quotes with no file", std::nullopt, "Option", "MOVE_2", "'2'", "2"),

    // The buffer: bufferChars - 1 characters (UTF-16 code units) and the NUL.
    Read("long value cut to the buffer", kLongFile, "Option", "MOVE_2", "2", kLongValue511),
    Read("value cut to a 4-character buffer", "[Option]\r\nMOVE_2=123456\r\n", "Option", "MOVE_2",
         "2", "123", 4),
    Read("fallback cut to the buffer", "", "Option", "MOVE_2", "123456", "123", 4),
    Read("a 1-character buffer holds only the NUL", "[Option]\r\nMOVE_2=123456\r\n", "Option",
         "MOVE_2", "2", "", 1),
    Read("cut between characters, not inside one",
         "\xEF\xBB\xBF[Option]\r\nMOVE_2=\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\r\n", "Option",
         "MOVE_2", "2", "\xE3\x81\x82\xE3\x81\x84", 3),
    Read("quoted value one short of the buffer", "[Option]\r\nMOVE_2=\"abc\"\r\n", "Option",
         "MOVE_2", "2", "abc", 5),
    // The system drops a character too many when the closing quote just misses the buffer.
    ReadDiffers("quoted value that just fits", "[Option]\r\nMOVE_2=\"abc\"\r\n", "Option", "MOVE_2",
                "2", "abc", "ab", 4),

    // Writes. The system rewrites the whole file from what it parsed: CRLF line ends, no
    // blank lines, no blanks around names and '=', nothing after a section's ']', nothing
    // after a NUL in a line. FileProfile changes only the bytes of the one value (or adds
    // one line, or one section) and keeps the rest of the file byte for byte.
    Write("into no file", std::nullopt, "1", {"[Option]\nMOVE_1=1\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("into an empty file", "", "1", {"[Option]\nMOVE_1=1\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("into a file of only a byte-order mark", "\xEF\xBB\xBF", "1",
          {"\xEF\xBB\xBF[Option]\nMOVE_1=1\n", true, "1"},
          Outcome{"\xEF\xBB\xBF[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("replaces the value where it stands", "[Option]\r\nMOVE_1=2\r\nMOVE_2=4\r\n", "1",
          {"[Option]\r\nMOVE_1=1\r\nMOVE_2=4\r\n", true, "1"}),
    Write("keeps the file's spelling of the names", "[oPTION]\r\nmove_1=2\r\n", "1",
          {"[oPTION]\r\nmove_1=1\r\n", true, "1"}),
    Write("replaces the first of duplicate keys", "[Option]\r\nMOVE_1=2\r\nMOVE_1=3\r\n", "1",
          {"[Option]\r\nMOVE_1=1\r\nMOVE_1=3\r\n", true, "1"}),
    Write("gives a line without '=' its value", "[Option]\r\nMOVE_1\r\nMOVE_1=4\r\n", "1",
          {"[Option]\r\nMOVE_1=1\r\nMOVE_1=4\r\n", true, "1"}),
    Write("replaces a quoted value", "[Option]\r\nMOVE_1=\"4\"\r\n", "1",
          {"[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("replaces a value holding '='", "[Option]\r\nMOVE_1=a=b\r\n", "1",
          {"[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("adds the key at the end of its section", "[Option]\r\nMOVE_2=4\r\n[Other]\r\na=b\r\n",
          "1", {"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n[Other]\r\na=b\r\n", true, "1"}),
    Write("adds the key to the first of two same-named sections",
          "[Option]\r\nMOVE_2=4\r\n[Other]\r\n[Option]\r\nMOVE_1=4\r\n", "1",
          {"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n[Other]\r\n[Option]\r\nMOVE_1=4\r\n", true, "1"}),
    Write("adds the key to an empty section at the end", "[Other]\r\na=b\r\n[Option]\r\n", "1",
          {"[Other]\r\na=b\r\n[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("appends a missing section", "[Other]\r\na=b\r\n", "1",
          {"[Other]\r\na=b\r\n[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("keys before any section stay there", "a=1\r\n[Option]\r\nMOVE_1=4\r\n", "1",
          {"a=1\r\n[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("keeps the byte-order mark", "\xEF\xBB\xBF[Option]\r\nMOVE_1=4\r\n", "1",
          {"\xEF\xBB\xBF[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("keeps UTF-8 text behind a byte-order mark",
          "\xEF\xBB\xBF[Option]\r\nNAME=\xE9\x80\x9F\r\nMOVE_1=4\r\n", "1",
          {"\xEF\xBB\xBF[Option]\r\nNAME=\xE9\x80\x9F\r\nMOVE_1=1\r\n", true, "1"}),
    Write("the same value leaves the file alone", "[Option]\r\nMOVE_1 = 1\r\n\r\n", "1",
          {"[Option]\r\nMOVE_1 = 1\r\n\r\n", true, "1"}),
    Write("the same value leaves an LF file without a final line end alone", "[Option]\nMOVE_1=1",
          "1", {"[Option]\nMOVE_1=1", true, "1"}),
    Write("empty value", "[Option]\r\nMOVE_1=4\r\n", "", {"[Option]\r\nMOVE_1=\r\n", true, ""}),
    Write("blanks before the value go, blanks after it stay", "[Option]\r\nMOVE_1=4\r\n", " \t1  ",
          {"[Option]\r\nMOVE_1=1  \r\n", true, "1"}),
    Write("quotes are written as given", "[Option]\r\nMOVE_1=4\r\n", "\"x\"",
          {"[Option]\r\nMOVE_1=\"x\"\r\n", true, "x"}),
    Write("blanks around the given names", "[Option]\r\nMOVE_1=4\r\n", "1",
          {"[Option]\r\nMOVE_1=1\r\n", true, "1"}, std::nullopt, " Option ", " MOVE_1\t"),
    Write("no final line end, key added", "[Option]\r\nMOVE_2=4", "1",
          {"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n", true, "1"}),
    Write("no final line end, section added", "[Other]\r\na=b", "1",
          {"[Other]\r\na=b\r\n[Option]\r\nMOVE_1=1\r\n", true, "1"}),

    // Writes that leave different bytes.
    Write("no final line end, value replaced", "[Option]\r\nMOVE_1=4", "1",
          {"[Option]\r\nMOVE_1=1", true, "1"}, Outcome{"[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("LF file, value replaced", "[Option]\nMOVE_1=4\nMOVE_2=4\n", "1",
          {"[Option]\nMOVE_1=1\nMOVE_2=4\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_1=1\r\nMOVE_2=4\r\n", true, "1"}),
    Write("LF file, key added", "[Option]\nMOVE_2=4\n", "1",
          {"[Option]\nMOVE_2=4\nMOVE_1=1\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n", true, "1"}),
    Write("LF file behind a byte-order mark, key added", "\xEF\xBB\xBF[Option]\nMOVE_2=4\n", "1",
          {"\xEF\xBB\xBF[Option]\nMOVE_2=4\nMOVE_1=1\n", true, "1"},
          Outcome{"\xEF\xBB\xBF[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n", true, "1"}),
    Write("CR file, key added", "[Option]\rMOVE_2=4\r", "1",
          {"[Option]\rMOVE_2=4\rMOVE_1=1\r", true, "1"},
          Outcome{"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n", true, "1"}),
    Write("mixed line ends: a new line takes the first one's", "[Option]\nMOVE_2=4\r\n", "1",
          {"[Option]\nMOVE_2=4\r\nMOVE_1=1\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n", true, "1"}),
    Write("blank lines and comments stay",
          "; top\r\n\r\n\r\n[Other]\r\na=b\r\n\r\n[Option]\r\nMOVE_1=4\r\n", "1",
          {"; top\r\n\r\n\r\n[Other]\r\na=b\r\n\r\n[Option]\r\nMOVE_1=1\r\n", true, "1"},
          Outcome{"; top\r\n[Other]\r\na=b\r\n[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("a new key goes before the blank line that ends its section",
          "[Option]\r\nMOVE_2=4\r\n\r\n[Other]\r\na=b\r\n", "1",
          {"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n\r\n[Other]\r\na=b\r\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n[Other]\r\na=b\r\n", true, "1"}),
    Write(
        "a new key goes before comments that lead into the next section",
        "[Option]\r\nMOVE_2=4\r\n; about Other\r\n# and more\r\n[Other]\r\na=b\r\n", "1",
        {"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n; about Other\r\n# and more\r\n[Other]\r\na=b\r\n",
         true, "1"},
        Outcome{
            "[Option]\r\nMOVE_2=4\r\n; about Other\r\n# and more\r\nMOVE_1=1\r\n[Other]\r\na=b\r\n",
            true, "1"}),
    Write("a new key goes before a closing comment", "[Option]\r\nMOVE_2=4\r\n; end\r\n", "1",
          {"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n; end\r\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_2=4\r\n; end\r\nMOVE_1=1\r\n", true, "1"}),
    Write("blanks in the line stay", "  [ Option ]  \r\n  MOVE_1  =  4  \r\n", "1",
          {"  [ Option ]  \r\n  MOVE_1  =  1\r\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("text after a section's bracket stays", "[Option] ; mine\r\nMOVE_1=4\r\n", "1",
          {"[Option] ; mine\r\nMOVE_1=1\r\n", true, "1"},
          Outcome{"[Option]\r\nMOVE_1=1\r\n", true, "1"}),
    Write("NUL bytes elsewhere stay", "[Option]\r\nX=a\0b\r\nMOVE_1=4\r\n"sv, "1",
          {"[Option]\r\nX=a\0b\r\nMOVE_1=1\r\n"sv, true, "1"},
          Outcome{"[Option]\r\nX=a\r\nMOVE_1=1\r\n", true, "1"}),
    Write("a ^Z at the end stays", "[Option]\r\nMOVE_2=4\r\n\x1A", "1",
          {"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n\x1A", true, "1"},
          Outcome{"[Option]\r\nMOVE_2=4\r\nMOVE_1=1\r\n", true, "1"}),
    Write("a new key is written without the blanks around its name", "[Option]\r\n", "1",
          {"[Option]\r\nMOVE_1=1\r\n", true, "1"}, Outcome{"[Option]\r\nMOVE_1 =1\r\n", true, "1"},
          "Option", " MOVE_1 "),
    Write("a new section is written without the blanks around its name", "", "1",
          {"[Option]\nMOVE_1=1\n", true, "1"}, Outcome{"[Option ]\r\nMOVE_1=1\r\n", true, "1"},
          " Option ", "MOVE_1"),

    // Writes that could not be read back as written: FileProfile refuses them and leaves the
    // file alone; the system writes them and the file then says something else.
    Write("a value with a line break", "[Option]\r\nMOVE_1=4\r\n", "1\r\n[Evil]\r\nx=y",
          {"[Option]\r\nMOVE_1=4\r\n", false, "4"},
          Outcome{"[Option]\r\nMOVE_1=1\r\n[Evil]\r\nx=y\r\n", true, "1"}),
    Write("a key with '='", "[Option]\r\n", "1", {"[Option]\r\n", false, kNone},
          Outcome{"[Option]\r\na=b=1\r\n", true, kNone}, "Option", "a=b"),
    Write("a key that reads as a section", "[Option]\r\n", "1", {"[Option]\r\n", false, kNone},
          Outcome{"[Option]\r\n[x]=1\r\n", true, kNone}, "Option", "[x]"),
    Write("a UTF-16 file", kUtf16File, "1", {kUtf16File, false, kNone},
          Outcome{"\xFF\xFE[\0O\0p\0t\0i\0o\0n\0]\0\r\0\n\0M\0O\0V\0E\0_\0"
                  "1\0=\0"
                  "1\0\r\0\n\0"sv,
                  true, "1"}),
};

inline std::span<const ProfileCase> ProfileCases() {
    return kCases;
}

}  // namespace pendrel::profile_cases
