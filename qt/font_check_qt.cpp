#include "qt/font_check_qt.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/main_layout.h"
#include "core/shown_texts.h"
#include "qt/text_qt.h"

namespace pendrel {
namespace {

struct CharSetDeleter {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};

}  // namespace

std::u32string CharactersWithoutFont(std::span<const std::string_view> texts, FcConfig* config) {
    std::u32string wanted;
    for (std::string_view text : texts) {
        for (char32_t c : ToQString(text).toUcs4()) {
            if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control &&
                wanted.find(c) == std::u32string::npos) {
                wanted.push_back(c);
            }
        }
    }
    if (wanted.empty()) {
        return {};
    }

    const std::unique_ptr<FcCharSet, CharSetDeleter> charset(FcCharSetCreate());
    for (char32_t c : wanted) {
        FcCharSetAddChar(charset.get(), c);
    }
    const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset.get());
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    // Every font of the configuration, trimmed to those that add characters: `covered` is
    // what all of them together can draw, the set the toolkit falls back through.
    FcCharSet* covered = nullptr;
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
        FcFontSort(config, pattern.get(), FcTrue, &covered, &result));
    const std::unique_ptr<FcCharSet, CharSetDeleter> ownedCovered(covered);

    std::u32string missing;
    for (char32_t c : wanted) {
        if (!covered || !FcCharSetHasChar(covered, c)) {
            missing.push_back(c);
        }
    }
    return missing;
}

void WarnWithoutJapaneseFont(QWidget& window) {
    const std::vector<std::string_view> texts = ShownTexts();
    const std::u32string missing = CharactersWithoutFont(texts);
    if (missing.empty()) {
        return;
    }
    // Also for whoever reads the session's log or started the program from a terminal.
    std::fprintf(stderr,
                 "pendrel: no font can show %zu of the characters in the window; install a "
                 "Japanese font (sudo apt install fonts-ipafont-gothic)\n",
                 missing.size());
    const QString text =
        QStringLiteral(
            "日本語を表示できるフォントが見つかりません。画面の文字は四角で表示されます。\n"
            "日本語のフォント（fonts-ipafont-gothic など）を入れてから、"
            "起動し直してください。\n\n"
            "No font can show the Japanese text of this program (%1 characters have none): "
            "its labels and menus will show as boxes.\n"
            "Install a Japanese font, for example:\n"
            "    sudo apt install fonts-ipafont-gothic\n"
            "and start Pendrel again.")
            .arg(missing.size());
    // Over the window once it is on the screen, so that the box stands in front of what it
    // explains and the start goes on in the meantime exactly as it always does.
    QTimer::singleShot(
        0, &window, [&window, text] { QMessageBox::warning(&window, ToQString(kAppTitle), text); });
}

}  // namespace pendrel
