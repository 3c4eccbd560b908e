// Which of the program's characters a set of fonts cannot draw, with real font files: the
// installed IPA Gothic and DejaVu Sans, and IPA Gothic cut into its kana (with ASCII and the
// full-width forms) and its kanji at build time.
#include "qt/font_check_qt.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/shown_texts.h"

namespace pendrel {
namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

// A configuration that knows these fonts and no other.
Config ConfigWith(const std::vector<std::filesystem::path>& fonts) {
    Config config(FcConfigCreate());
    for (const auto& font : fonts) {
        EXPECT_TRUE(
            FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(font.c_str())))
            << font;
    }
    return config;
}

// The program's characters that pass `keep`, each once, in the order they first appear.
template <typename Keep>
std::u32string ShownCharacters(Keep keep) {
    std::u32string found;
    for (std::string_view text : ShownTexts()) {
        for (char32_t c :
             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
            if (c != U' ' && keep(c) && found.find(c) == std::u32string::npos) {
                found.push_back(c);
            }
        }
    }
    return found;
}

// As code points, which a failure prints legibly.
std::string Spelled(const std::u32string& characters) {
    std::string spelled;
    for (char32_t c : characters) {
        spelled += QStringLiteral("U+%1 ")
                       .arg(static_cast<uint>(c), 4, 16, QChar(u'0'))
                       .toUpper()
                       .toStdString();
    }
    return spelled;
}

TEST(FontCheckTest, CharactersNoFontOfTheConfigurationCanDraw) {
    const std::filesystem::path fixtures = PENDREL_FONT_FIXTURES;
    const auto kanji = [](char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; };
    const auto notAscii = [](char32_t c) { return c > 0x7F; };
    const auto nothing = [](char32_t) { return false; };
    struct Row {
        const char* what;
        std::vector<std::filesystem::path> fonts;
        std::u32string missing;
    };
    const Row rows[] = {
        {"a Latin font: every Japanese character, no ASCII one",
         {PENDREL_LATIN_FONT},
         ShownCharacters(notAscii)},
        {"a Japanese gothic: none", {PENDREL_JAPANESE_FONT}, ShownCharacters(nothing)},
        {"kana and ASCII only: the kanji", {fixtures / "kana.ttf"}, ShownCharacters(kanji)},
        {"kana in one font, kanji in another: none, as the fallback draws them",
         {fixtures / "kana.ttf", fixtures / "kanji.ttf"},
         ShownCharacters(nothing)},
    };
    const std::vector<std::string_view> texts = ShownTexts();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Config config = ConfigWith(row.fonts);
        EXPECT_EQ(Spelled(CharactersWithoutFont(texts, config.get())), Spelled(row.missing));
    }
    // The table holds Japanese at all: a list of texts without it would pass every row.
    EXPECT_FALSE(ShownCharacters(kanji).empty());
    EXPECT_NE(ShownCharacters(notAscii).size(), ShownCharacters(kanji).size());
}

}  // namespace
}  // namespace pendrel
