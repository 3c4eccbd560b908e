// The profile rules over bytes in memory: what a save decides before it touches the disk.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/profile_file.h"
#include "profile_case_runner.h"

namespace pendrel {
namespace {

using namespace std::string_view_literals;
using profile_cases::Printable;

// A save that finds the value already there skips the disk, so writing the same value twice
// must leave the bytes of the first write: whatever stands around the value, even nothing.
TEST(WriteStringToText, TheSameWriteAgainChangesNothing) {
    const struct {
        const char* name;
        std::string_view file;
        std::string_view value;
        std::string_view once;  // the bytes after the first write
    } cases[] = {
        {"an empty value after blanks", "[a]\nk= M\n", "", "[a]\nk= \n"},
        {"an empty value into blanks", "[a]\r\nk=  \t\r\n", "", "[a]\r\nk=  \t\r\n"},
        {"a value into blanks", "[a]\nk=   \n", "5", "[a]\nk=   5\n"},
        {"blanks on both sides", "[a]\nk =  4  \n", "5", "[a]\nk =  5\n"},
        {"a value with blanks after it", "[a]\nk=4\n", "5 \t", "[a]\nk=5 \t\n"},
        {"no '=' yet", "[a]\nk\n", "", "[a]\nk=\n"},
        {"no line end", "[a]\nk=4", "", "[a]\nk="},
        {"a new key", "[a]\nj=1\n", "", "[a]\nj=1\nk=\n"},
        {"a new section", "[b]\r", " ", "[b]\r[a]\rk=\r"},
        {"quotes", "[a]\nk=\"\"\n", "''", "[a]\nk=''\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> once = WriteStringToText(c.file, "a", "k", c.value);
        ASSERT_TRUE(once.has_value());
        EXPECT_EQ(Printable(*once), Printable(c.once));
        const std::optional<std::string> twice = WriteStringToText(*once, "a", "k", c.value);
        ASSERT_TRUE(twice.has_value());
        EXPECT_EQ(Printable(*twice), Printable(*once));
    }
}

}  // namespace
}  // namespace pendrel
