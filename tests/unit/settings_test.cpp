#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ini.h"

namespace pendrel {
namespace {

TEST(IniValueToIndex, StoredTextSelectsAnIndexOrKeepsTheSelection) {
    constexpr std::optional<int16_t> kKeep = std::nullopt;
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string text;
        ListId list;
        std::optional<int16_t> expected;
    } cases[] = {
        // Every index of a list, and the first number past its end.
        {"0", ListId::kDirection, 0},
        {"2", ListId::kDirection, 2},
        {"3", ListId::kDirection, kKeep},
        {"7", ListId::kDirection, kKeep},
        {"4", ListId::kSpeed, 4},
        {"5", ListId::kSpeed, kKeep},
        {"3", ListId::kStartKey, 3},
        {"4", ListId::kStartKey, kKeep},
        {"4", ListId::kStopKey, 4},
        {"9", ListId::kStopKey, kKeep},
        {"0002", ListId::kSpeed, 2},
        // Blanks around the number, spaces and tabs.
        {" 3 ", ListId::kSpeed, 3},
        {"\t4\t", ListId::kSpeed, 4},
        {" \t1\t ", ListId::kDirection, 1},
        {"\t4\t", ListId::kDirection, kKeep},
        // Nothing selected is -1 exactly, after rounding; other negatives keep the selection.
        {"-1", ListId::kDirection, kNoSelection},
        {"-1", ListId::kStopKey, kNoSelection},
        {" -1 ", ListId::kSpeed, kNoSelection},
        {"-1.0", ListId::kStartKey, kNoSelection},
        {"-0.6", ListId::kSpeed, kNoSelection},
        {"-1.4", ListId::kSpeed, kNoSelection},
        {"-1.5", ListId::kSpeed, kKeep},
        {"-2", ListId::kSpeed, kKeep},
        {"-0", ListId::kSpeed, 0},
        // Signs.
        {"+2", ListId::kDirection, 2},
        {"+", ListId::kDirection, kKeep},
        {"-", ListId::kDirection, kKeep},
        {"+-1", ListId::kDirection, kKeep},
        {"--1", ListId::kDirection, kKeep},
        // Rounding half to even; anything past an exact half rounds up.
        {"1.5", ListId::kSpeed, 2},
        {"2.5", ListId::kSpeed, 2},
        {"3.5", ListId::kSpeed, 4},
        {"0.5", ListId::kSpeed, 0},
        {"-0.5", ListId::kSpeed, 0},
        {".5", ListId::kSpeed, 0},
        {"2.50000", ListId::kSpeed, 2},
        {"2.500001", ListId::kSpeed, 3},
        {"0.51", ListId::kSpeed, 1},
        {"1.49999", ListId::kSpeed, 1},
        {"2.6", ListId::kSpeed, 3},
        {"3.", ListId::kSpeed, 3},
        {"4.5", ListId::kSpeed, 4},
        {"4.6", ListId::kSpeed, kKeep},
        // Outside the signed 16-bit range, including values that would wrap to an index.
        {"99999", ListId::kDirection, kKeep},
        {"32767", ListId::kSpeed, kKeep},
        {"32768", ListId::kSpeed, kKeep},
        {"-32769", ListId::kSpeed, kKeep},
        {"65536", ListId::kSpeed, kKeep},
        {"65538", ListId::kSpeed, kKeep},
        {"-65535", ListId::kSpeed, kKeep},
        {"4294967297", ListId::kSpeed, kKeep},
        {"1" + std::string(599, '0'), ListId::kSpeed, kKeep},  // 10^599: 0 mod 2^64
        {std::string(600, '9'), ListId::kSpeed, kKeep},
        {"2." + std::string(598, '0'), ListId::kSpeed, 2},
        {std::string(599, '0') + "3", ListId::kSpeed, 3},
        // Not a number.
        {"", ListId::kDirection, kKeep},
        {"  ", ListId::kDirection, kKeep},
        {"\t", ListId::kDirection, kKeep},
        {".", ListId::kDirection, kKeep},
        {"-.", ListId::kDirection, kKeep},
        {"abc", ListId::kDirection, kKeep},
        {"1a", ListId::kDirection, kKeep},
        {"0x2", ListId::kDirection, kKeep},
        {"1e1", ListId::kSpeed, kKeep},
        {"1e0", ListId::kSpeed, kKeep},
        {"1 2", ListId::kSpeed, kKeep},
        {"- 1", ListId::kSpeed, kKeep},
        {"1.2.3", ListId::kSpeed, kKeep},
        {"1,5", ListId::kSpeed, kKeep},
        {"2-", ListId::kSpeed, kKeep},
        {"\r2\n", ListId::kSpeed, kKeep},
        {"１", ListId::kSpeed, kKeep},  // a full-width digit
        {bom + "1", ListId::kSpeed, kKeep},
        {std::string("2\0", 2), ListId::kSpeed, kKeep},
        {std::string("\x01\xFF\x00\x80\x7F", 5), ListId::kSpeed, kKeep},
        {"\xC3\x28\xA0\xA1", ListId::kSpeed, kKeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text.substr(0, 40) << "\" (" << c.text.size()
                                        << " bytes) list " << static_cast<int>(c.list));
        EXPECT_EQ(IniValueToIndex(c.text, c.list), c.expected);
    }
}

// What the file stores for an index reads back as that index, in every list.
TEST(IndexToIniValue, PlainDecimalThatReadsBackAsTheSameIndex) {
    const struct {
        int16_t index;
        const char* text;
    } cases[] = {{0, "0"}, {4, "4"}, {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(IndexToIniValue(c.index), c.text);
    }
    for (const ListId list : kAllLists) {
        const auto count = static_cast<int16_t>(ListItems(list).size());
        for (int16_t index = kNoSelection; index < count; ++index) {
            SCOPED_TRACE(testing::Message()
                         << "list " << static_cast<int>(list) << " index " << index);
            EXPECT_EQ(IniValueToIndex(IndexToIniValue(index), list), index);
        }
    }
}

TEST(SettingKeys, OneKeyPerListInFileOrderWithItsDefault) {
    std::vector<std::tuple<ListId, std::string_view, std::string_view>> actual;
    for (const SettingKey& key : SettingKeys()) {
        actual.emplace_back(key.list, key.key, key.fallback);
    }
    const std::vector<std::tuple<ListId, std::string_view, std::string_view>> expected{
        {ListId::kDirection, "MOVE_1", "0"},
        {ListId::kSpeed, "MOVE_2", "2"},
        {ListId::kStartKey, "BUTTON_1", "0"},
        {ListId::kStopKey, "BUTTON_2", "0"},
    };
    EXPECT_EQ(actual, expected);
}

// Profile functions over a map, cutting values to the buffer as the platform does, and
// remembering what they were asked.
class FakeProfile final : public ProfileFunctions {
public:
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::vector<std::string> calls;
    size_t requestedChars = 0;
    int32_t writeResult = 1;

    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t bufferChars, std::string_view fileName) override {
        requestedChars = bufferChars;
        calls.push_back(Call("get", section, key, fallback, fileName));
        const auto found = values.find({std::string(section), std::string(key)});
        std::string value = found == values.end() ? std::string(fallback) : found->second;
        if (bufferChars == 0) {
            return {};
        }
        return value.substr(0, bufferChars - 1);
    }

    int32_t WriteString(std::string_view section, std::string_view key, std::string_view value,
                        std::string_view fileName) override {
        calls.push_back(Call("write", section, key, value, fileName));
        values[{std::string(section), std::string(key)}] = std::string(value);
        return writeResult;
    }

private:
    static std::string Call(std::string_view what, std::string_view a, std::string_view b,
                            std::string_view c, std::string_view d) {
        return std::string(what) + "|" + std::string(a) + "|" + std::string(b) + "|" +
               std::string(c) + "|" + std::string(d);
    }
};

TEST(F_ReadIni, AsksWithA512CharBufferAndTrimsSpacesOnly) {
    const struct {
        std::string stored;
        std::string expected;
    } cases[] = {
        {"3", "3"},
        {"  3  ", "3"},
        {" a b ", "a b"},
        {"   ", ""},
        {"", ""},
        {"\t3\t", "\t3\t"},  // tabs belong to the value; the conversion deals with them
        {std::string(600, '7'), std::string(511, '7')},
        {" " + std::string(600, '7'), std::string(510, '7')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.stored.substr(0, 20) << "\"");
        FakeProfile profile;
        profile.values[{"Option", "MOVE_2"}] = c.stored;
        EXPECT_EQ(F_ReadIni(profile, "Option", "MOVE_2", "2", R"(C:\P\Pendrel.ini)"), c.expected);
        EXPECT_EQ(profile.requestedChars, kIniBufferChars);
        EXPECT_EQ(profile.calls,
                  std::vector<std::string>{R"(get|Option|MOVE_2|2|C:\P\Pendrel.ini)"});
    }
    EXPECT_EQ(kIniBufferChars, 512u);
}

TEST(F_ReadIni, MissingKeyGivesTheDefaultTrimmed) {
    FakeProfile profile;
    profile.values[{"Option", "MOVE_1"}] = "1";
    EXPECT_EQ(F_ReadIni(profile, "Option", "MOVE_2", "2", "Pendrel.ini"), "2");
    EXPECT_EQ(F_ReadIni(profile, "Other", "MOVE_1", " 0 ", "Pendrel.ini"), "0");
    EXPECT_EQ(F_ReadIni(profile, "Option", "MOVE_1", "0", "Pendrel.ini"), "1");
}

TEST(F_WriteIni, PassesTheValueThroughAndReturnsThePlatformResult) {
    for (const int32_t result : {1, 0, -5}) {
        SCOPED_TRACE(result);
        FakeProfile profile;
        profile.writeResult = result;
        EXPECT_EQ(F_WriteIni(profile, "Option", "BUTTON_2", " -1 ", "a.ini"), result);
        EXPECT_EQ(profile.calls, std::vector<std::string>{"write|Option|BUTTON_2| -1 |a.ini"});
    }
}

}  // namespace
}  // namespace pendrel
