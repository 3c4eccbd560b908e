#pragma once

#include <span>
#include <string>
#include <string_view>

#include <fontconfig/fontconfig.h>

class QWidget;

namespace pendrel {

// The characters of `texts` that no font of `config` can draw, each once, in the order they
// first appear; blanks and control characters do not count. Every character is asked for
// itself: a font that fontconfig files under Japanese may still lack one of them, and one
// that is filed under no language may supply the rest, as the toolkit's fallback does.
// A null `config` is the program's own (FONTCONFIG_FILE and the system's files).
std::u32string CharactersWithoutFont(std::span<const std::string_view> texts,
                                     FcConfig* config = nullptr);

// Where the fonts cannot draw every text the program shows (ShownTexts), says so in a
// warning box over `window` once the event loop runs, in Japanese and in English (the
// English part is what such a system can draw), and names the package that brings a font.
// The program then goes on as usual.
void WarnWithoutJapaneseFont(QWidget& window);

}  // namespace pendrel
