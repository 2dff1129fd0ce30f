#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/actions/ActionOutcome.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento {

// What the core says to the user. The boxes' texts are framed by CR LF with an ideographic
// space just inside each end, so they stand clear of the box's edges.
namespace texts {

inline constexpr std::string_view InputNameMissing =
    "\r\n　変換元ファイルが指定されていません。　\r\n";
inline constexpr std::string_view OutputNameMissing =
    "\r\n　変換後ファイルが指定されていません。　\r\n";
inline constexpr std::string_view SameNames =
    "\r\n　変換元ファイル名と同じ変換後ファイル名は指定できません。　\r\n";
inline constexpr std::string_view InputFileMissing =
    "\r\n　指定された変換元ファイルがみつかりません。　\r\n";
inline constexpr std::string_view RunComplete = "\r\n　　変換が終了しました。　　\r\n ";

inline constexpr std::string_view StatusConverting = "変換中　";
inline constexpr std::string_view StatusComplete = "変換終了";
inline constexpr std::string_view StatusStopped = "変換を中止しました。";

// The box that tells the user why an action was refused.
std::string_view RefusalText(TRefusal refusal);

// The analysis's answer, framed by CR LF.
std::string AnalysisVerdict(std::optional<TLineBreakStyle> verdict);

// "<name> は既に存在します。" CR LF "上書きしますか？"
std::string OutputExistsQuestion(std::string_view outputName);

}  // namespace texts
}  // namespace kalvento
