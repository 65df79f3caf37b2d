// The message boxes of the windows: every title and text in one place, and
// one way of telling the user that something cannot be done (a beep, then
// the box with the title, the text and OK).
#pragma once

#include <QString>

#include <string_view>

#include "decode/decode_run.h"
#include "shell/ui/ui_services.h"

namespace mrv::ui {

namespace msg {
// Titles: the program's name, and the line graph window's own spelling.
inline constexpr std::string_view kTitle = kAppTitle;  // "moruvex2"
inline constexpr std::string_view kLineGraphTitle = "moruVex2";

// The decode run refused the file (the text moruvex2-cli prints too).
inline constexpr std::string_view kNotTelemetry = kRefusalText;
// A recording refused: the refusal, then why (the reader's reason follows
// kRecordingUnreadable on a line of its own: the name, then the reason, the
// system's or the decoder's).
inline constexpr std::string_view kNoBeacon =
    "データが正しくありません。\n録音からビーコンのフレームを聞き取れませんでした。";
inline constexpr std::string_view kRecordingUnreadable = "データが正しくありません。\n録音を最後まで読めませんでした。";
// A recording read to its end that is not whole (it ends before its header
// says, it is still being written): what is odd follows, a line each.
inline constexpr std::string_view kRecordingNotWhole = "録音ファイルについて:";
// The results window's "保存", "印刷", "グラフ" before anything was decoded.
inline constexpr std::string_view kNoReport = "開始ボタンを先に押して下さい。";
// The file chooser.
inline constexpr std::string_view kOverwrite = "上書き保存しますか？";
inline constexpr std::string_view kSaveFailed = "ファイルを保存できませんでした。";
// The bar graph window.
inline constexpr std::string_view kAskLineGraph = "折れ線グラフ表示をしますか？";
inline constexpr std::string_view kNeedTwoFrames = "データ数が２個以上のファイルを選択して下さい。";
inline constexpr std::string_view kChooseItemFirst = "項目別の選択を先にして下さい。";
inline constexpr std::string_view kChooseGraph = "項目選択をして下さい。";
// The line graph window's "保存".
inline constexpr std::string_view kBmpNotice = "BMP画像形式で保存します。ファイル名の拡張子を BMPにして下さい。";
}  // namespace msg

// UTF-8 text of the windowless code as a window text.
QString FromUtf8(std::string_view text);

// A box of `title` and `text` with `buttons`, without a beep.
Answer Tell(UiServices& ui, std::string_view title, std::string_view text, Buttons buttons = Buttons::Ok);

// Beeps, then shows a box of `title` and `text` with one OK button; returns
// once the box has been closed.
void Refuse(UiServices& ui, std::string_view title, std::string_view text);

// The refusal of a file whose bytes are not telemetry.
void RefuseTelemetry(UiServices& ui);

}  // namespace mrv::ui
