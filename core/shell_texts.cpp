#include "core/shell_texts.h"

#include <array>
#include <utility>

namespace pendrel {
namespace {

constexpr std::array<std::pair<int32_t, std::string_view>, 13> kShellErrors{{
    {0, "メモリまたはリソースが足りません！"},
    {2, "ファイルが見つかりません！"},                           // SE_ERR_FNF
    {3, "パスが見つかりません！"},                               // SE_ERR_PNF
    {5, "アクセスは拒否されました！"},                           // SE_ERR_ACCESSDENIED
    {8, "処理を完了するのに十分なメモリがありません！"},         // SE_ERR_OOM
    {11, "不正な形式の実行ファイルです！"},                      // ERROR_BAD_FORMAT
    {26, "共有違反が発生！"},                                    // SE_ERR_SHARE
    {27, "関連付けが不完全です！"},                              // SE_ERR_ASSOCINCOMPLETE
    {28, "DDE通信でタイムアウトが発生！"},                       // SE_ERR_DDETIMEOUT
    {29, "DDE通信が失敗！"},                                     // SE_ERR_DDEFAIL
    {30, "他のDDEプロセスが通信中でDDE通信が完了出来ません！"},  // SE_ERR_DDEBUSY
    {31, "関連付けが指定されていません！"},                      // SE_ERR_NOASSOC
    {32, "指定したDLLファイルが見つかりません！"},               // SE_ERR_DLLNOTFOUND
}};

constexpr std::string_view kUnknownShellError = "原因不明のエラー！";

}  // namespace

std::string_view ShellErrorText(int32_t lngCode) {
    if (lngCode > kShellSuccessAbove) {
        return {};
    }
    for (const auto& [code, text] : kShellErrors) {
        if (code == lngCode) {
            return text;
        }
    }
    return kUnknownShellError;
}

std::string FindDialogText(int32_t code) {
    if (code > kShellSuccessAbove) {
        return {};
    }
    switch (code) {
        case 0:
            return "メモリ不足です。";
        case 2:
            return "ファイルが見つかりません。";
        case 3:
            return "ファイルのパスが見つかりません。";
        default:
            return SignedDecimal(code).append("その他のエラー");
    }
}

std::string SignedDecimal(int32_t number) {
    std::string text(number >= 0 ? " " : "");
    text += std::to_string(number);
    return text;
}

std::string ErrorText(int32_t number, std::string_view description) {
    std::string text = std::to_string(number);
    text += "\r\n";
    text += description;
    return text;
}

}  // namespace pendrel
