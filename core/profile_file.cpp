#include "core/profile_file.h"

#include <optional>
#include <vector>

#include "core/paths.h"
#include "core/ports/atomic_file.h"
#include "core/settings_file.h"

namespace pendrel {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// What the Windows functions skip around names and values: ASCII controls from tab to
// carriage return, the space, and ^Z (the old end-of-file mark).
bool IsBlank(char c) {
    return (c >= '\t' && c <= '\r') || c == '\x1A' || c == ' ';
}

std::string_view TrimStart(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Trim(std::string_view text) {
    return TrimEnd(TrimStart(text));
}

// Names and values are C strings on Windows: a NUL ends them.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letter case is ignored for ASCII letters only, as the system's functions do.
bool SameName(std::string_view inFile, std::string_view asked) {
    inFile = UpToNul(inFile);
    asked = UpToNul(asked);
    if (inFile.size() != asked.size()) {
        return false;
    }
    for (size_t i = 0; i < inFile.size(); ++i) {
        if (AsciiLower(inFile[i]) != AsciiLower(asked[i])) {
            return false;
        }
    }
    return true;
}

// One line of the file, by byte offsets into it.
struct Line {
    enum class Kind { kBlank, kSection, kEntry };

    size_t begin = 0;
    size_t end = 0;   // where the text stops, before the line end
    size_t next = 0;  // past the line end; equal to `end` on a last line without one
    Kind kind = Kind::kBlank;
    std::string_view name;              // section or key, trimmed
    size_t nameEnd = 0;                 // an entry: just past its name
    size_t equals = std::string::npos;  // an entry: its '=', if it has one
    size_t valueBegin = 0;              // an entry with '=': its value, trimmed
    std::string_view value;

    // Comments are entries to the reading rules (";x=1" is the key ";x"); they only matter
    // for where a new key goes.
    bool IsComment() const {
        return kind == Kind::kEntry && (name.starts_with(';') || name.starts_with('#'));
    }
};

Line ParseLine(std::string_view file, size_t begin, size_t end, size_t next) {
    Line line;
    line.begin = begin;
    line.end = end;
    line.next = next;
    const std::string_view raw = file.substr(begin, end - begin);
    const std::string_view text = Trim(raw);
    if (text.empty()) {
        return line;
    }
    const size_t textBegin = begin + static_cast<size_t>(text.data() - raw.data());
    const size_t close = text.rfind(']');
    if (text.front() == '[' && close != std::string_view::npos && close > 0) {
        line.kind = Line::Kind::kSection;
        line.name = Trim(text.substr(1, close - 1));
        return line;
    }
    line.kind = Line::Kind::kEntry;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        line.name = text;
    } else {
        line.name = TrimEnd(text.substr(0, equals));
        line.equals = textBegin + equals;
        line.value = TrimStart(text.substr(equals + 1));
        // An empty value starts past the blanks after '=', as any other value does: a write
        // keeps them, so writing the same value again finds nothing to change.
        line.valueBegin =
            line.value.empty() ? end : static_cast<size_t>(line.value.data() - file.data());
    }
    line.nameEnd = textBegin + line.name.size();
    return line;
}

// A line ends at CR LF, at a lone CR or at a lone LF.
std::vector<Line> ParseFile(std::string_view file) {
    std::vector<Line> lines;
    size_t begin = file.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
    while (begin < file.size()) {
        const size_t stop = file.find_first_of("\r\n", begin);
        const size_t end = stop == std::string_view::npos ? file.size() : stop;
        size_t next = end;
        if (next < file.size()) {
            next += file.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        }
        lines.push_back(ParseLine(file, begin, end, next));
        begin = next;
    }
    return lines;
}

// The lines of the first section of that name: [first, last) past its header, and the header.
struct SectionRange {
    std::optional<size_t> header;  // none for the keys before any section
    size_t first = 0;
    size_t last = 0;
};

std::optional<SectionRange> FindSection(const std::vector<Line>& lines, std::string_view section) {
    section = Trim(section);
    std::optional<SectionRange> range;
    // Keys before any section header are found with an empty section name.
    if (section.empty()) {
        range = SectionRange{};
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::kSection) {
            continue;
        }
        if (range) {
            range->last = i;
            return range;
        }
        if (SameName(lines[i].name, section)) {
            range = SectionRange{i, i + 1, lines.size()};
        }
    }
    if (range) {
        range->last = lines.size();
    }
    return range;
}

// The first line with that key in the first section of that name.
const Line* FindKey(const std::vector<Line>& lines, const SectionRange& range,
                    std::string_view key) {
    key = Trim(key);
    for (size_t i = range.first; i < range.last; ++i) {
        if (lines[i].kind == Line::Kind::kEntry && SameName(lines[i].name, key)) {
            return &lines[i];
        }
    }
    return nullptr;
}

bool IsUtf16(std::string_view file) {
    return file.starts_with("\xFF\xFE"sv) || file.starts_with("\xFE\xFF"sv);
}

// The value as stored; nothing when the section, the key or its '=' is missing.
std::optional<std::string_view> FindValue(std::string_view file, std::string_view section,
                                          std::string_view key) {
    if (IsUtf16(file)) {
        return std::nullopt;
    }
    const std::vector<Line> lines = ParseFile(file);
    const std::optional<SectionRange> range = FindSection(lines, section);
    if (!range) {
        return std::nullopt;
    }
    const Line* line = FindKey(lines, *range, key);
    if (line == nullptr || line->equals == std::string::npos) {
        return std::nullopt;
    }
    return line->value;
}

// One pair of the same quote around the whole text goes.
std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// The buffer holds bufferChars - 1 UTF-16 code units and the NUL; a character that does not
// fit whole is left out whole.
std::string CutToBuffer(std::string_view text, size_t bufferChars) {
    if (bufferChars == 0) {
        return {};
    }
    const size_t room = bufferChars - 1;
    size_t units = 0;
    size_t bytes = 0;
    while (bytes < text.size()) {
        const auto lead = static_cast<unsigned char>(text[bytes]);
        size_t length = 1;
        size_t width = 1;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            width = 2;  // a surrogate pair
        }
        for (size_t i = 1; i < length; ++i) {
            const size_t at = bytes + i;
            if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
                length = 1;  // not UTF-8: one byte, one unit
                width = 1;
                break;
            }
        }
        if (units + width > room) {
            break;
        }
        units += width;
        bytes += length;
    }
    return std::string(text.substr(0, bytes));
}

// The line end the file already uses (its first), LF for a file that has none yet.
std::string_view LineEndOf(std::string_view file) {
    const size_t at = file.find_first_of("\r\n");
    if (at == std::string_view::npos || file[at] == '\n') {
        return "\n";
    }
    return file.compare(at, 2, "\r\n") == 0 ? "\r\n"sv : "\r"sv;
}

// The file with `key` set to `value` in `section`: the first occurrence's value replaced in
// place, else a line added after the section's last entry, else the section appended.
std::string SetValue(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view value) {
    const std::vector<Line> lines = ParseFile(file);
    const std::string_view lineEnd = LineEndOf(file);
    std::string entry(key);
    entry += '=';
    entry += value;
    std::string result;

    const std::optional<SectionRange> range = FindSection(lines, section);
    if (!range) {
        result = file;
        const bool empty = result.size() == (file.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0);
        if (!empty && result.back() != '\n' && result.back() != '\r') {
            result += lineEnd;
        }
        result += '[';
        result += section;
        result += ']';
        result += lineEnd;
        result += entry;
        result += lineEnd;
        return result;
    }

    if (const Line* line = FindKey(lines, *range, key)) {
        const bool hasEquals = line->equals != std::string::npos;
        const size_t from = hasEquals ? line->valueBegin : line->nameEnd;
        result = file.substr(0, from);
        if (!hasEquals) {
            result += '=';
        }
        result += value;
        result += file.substr(line->end);
        return result;
    }

    // After the section's last entry, so that blank lines and comments that lead into the
    // next section stay with it.
    size_t anchor = *range->header;
    for (size_t i = range->first; i < range->last; ++i) {
        if (lines[i].kind == Line::Kind::kEntry && !lines[i].IsComment()) {
            anchor = i;
        }
    }
    const Line& after = lines[anchor];
    result = file.substr(0, after.next);
    if (after.next == after.end) {
        result += lineEnd;  // the last line had no line end of its own
    }
    result += entry;
    result += lineEnd;
    result += file.substr(after.next);
    return result;
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of("\r\n\0"sv) != std::string_view::npos;
}

}  // namespace

std::string GetStringFromText(std::string_view fileBytes, std::string_view section,
                              std::string_view key, std::string_view fallback, size_t bufferChars) {
    std::optional<std::string_view> value = FindValue(fileBytes, section, key);
    if (!value) {
        // The fallback loses its trailing spaces (spaces only), as the Windows functions do.
        fallback = UpToNul(fallback);
        while (fallback.ends_with(' ')) {
            fallback.remove_suffix(1);
        }
        value = fallback;
    }
    return CutToBuffer(Unquote(UpToNul(*value)), bufferChars);
}

std::optional<std::string> WriteStringToText(std::string_view fileBytes, std::string_view section,
                                             std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    value = TrimStart(value);
    // What would not read back as written is refused rather than written: a line break or NUL
    // would cut the file's lines anew, '=' would end the key early, '[' would make it a section.
    if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key) ||
        HasLineBreakOrNul(value) || key.find('=') != std::string_view::npos || key.front() == '[') {
        return std::nullopt;
    }
    // Whatever is there and is not a settings file we can edit stays as it is.
    if (IsUtf16(fileBytes)) {
        return std::nullopt;
    }
    std::string updated = SetValue(fileBytes, section, key, value);
    // A file we grew past the read limit would from then on read as missing and never be
    // written again: the settings lost for good by our own hand. Refused instead, with the old
    // file kept, which stays readable and writable. One limit for both, not a read limit with
    // room for one more save: any room is crossed by a long enough value, a limit of its own
    // for writes only moves the edge, and a file of a megabyte is someone else's data that
    // happens to hold our section, not a settings file that needs to grow.
    if (updated.size() > kMaxProfileBytes) {
        return std::nullopt;
    }
    return updated;
}

std::string FileProfile::GetString(std::string_view section, std::string_view key,
                                   std::string_view fallback, size_t bufferChars,
                                   std::string_view fileName) {
    const FileRead file = ReadSmallFile(fileName, kMaxProfileBytes);
    return GetStringFromText(file.status == FileReadStatus::kRead ? file.bytes : std::string(),
                             section, key, fallback, bufferChars);
}

FileProfile::Save FileProfile::StartSave(std::string_view fileName) {
    Save save;
    save.file = fileName;
    // A settings file kept elsewhere and linked in (a dotfiles folder) must stay where its
    // owner put it: the save goes to the end of the chain of links.
    std::optional<std::string> target = FollowLinks(fileName, save.linked);
    if (!target) {
        save.failed = true;
        return save;
    }
    save.target = std::move(*target);
    FileRead old = ReadSmallFile(save.target, kMaxProfileBytes);
    if (old.status == FileReadStatus::kUnusable) {
        save.failed = true;
        return save;
    }
    save.existed = old.status == FileReadStatus::kRead;
    save.old = std::move(old.bytes);
    save.bytes = save.old;
    return save;
}

// Once one write of a save is refused the save cannot land whole: the rest are refused too,
// and the file keeps all of its old values rather than some.
bool FileProfile::Apply(Save& save, std::string_view section, std::string_view key,
                        std::string_view value) {
    if (save.failed) {
        return false;
    }
    std::optional<std::string> updated = WriteStringToText(save.bytes, section, key, value);
    if (!updated) {
        save.failed = true;
        return false;
    }
    save.bytes = std::move(*updated);
    return true;
}

bool FileProfile::FinishSave(const Save& save) {
    if (save.failed) {
        return false;
    }
    // Nothing changed, nothing written: the file keeps its time, and a missing file is not
    // made for a save that wrote nothing.
    if (save.bytes == save.old) {
        return true;
    }
    // The settings folder is made on the first save; the folder a symlink points into is the
    // link owner's business.
    const std::string folder = ParentFolder(save.target);
    if (!save.existed && !save.linked && !folder.empty() && !MakeFolders(folder)) {
        return false;
    }
    return ReplaceFile(save.target, save.bytes);
}

int32_t FileProfile::WriteString(std::string_view section, std::string_view key,
                                 std::string_view value, std::string_view fileName) {
    if (m_save && m_save->file == fileName) {
        return Apply(*m_save, section, key, value) ? 1 : 0;
    }
    Save save = StartSave(fileName);
    return Apply(save, section, key, value) && FinishSave(save) ? 1 : 0;
}

void FileProfile::BeginWrites(std::string_view fileName) {
    EndWrites();
    m_save = StartSave(fileName);
}

bool FileProfile::EndWrites() {
    if (!m_save) {
        return true;
    }
    const Save save = std::move(*m_save);
    m_save.reset();
    return FinishSave(save);
}

}  // namespace pendrel
