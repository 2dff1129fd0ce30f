/*
 * Turns the core's outcomes into the texts shown to the user: a refusal into its box, an analysis
 * verdict into a sentence framed by CR LF, and an output name into the overwrite question.
 */
#include "core/actions/CoreTexts.h"

namespace kalvento::texts {

std::string_view RefusalText(TRefusal refusal) {
    // Each of the four refusals has its own box. A value outside them falls through to the missing
    // input name's box.
    switch (refusal) {
        case TRefusal::InputNameMissing:
            return InputNameMissing;
        case TRefusal::OutputNameMissing:
            return OutputNameMissing;
        case TRefusal::SameNames:
            return SameNames;
        case TRefusal::InputFileMissing:
            return InputFileMissing;
    }
    return InputNameMissing;
}

std::string AnalysisVerdict(std::optional<TLineBreakStyle> verdict) {
    std::string_view text = "改行されていません。";
    if (verdict == TLineBreakStyle::MsDos) {
        text = "MS-DOS (Windows) 形式で改行されています。";
    } else if (verdict == TLineBreakStyle::Macintosh) {
        text = "Macintosh 形式で改行されています。";
    } else if (verdict == TLineBreakStyle::Unix) {
        text = "UNIX 形式で改行されています。";
    }
    return "\r\n" + std::string(text) + "\r\n";
}

std::string OutputExistsQuestion(std::string_view outputName) {
    std::string question(outputName);
    question += " は既に存在します。\r\n上書きしますか？";
    return question;
}

}  // namespace kalvento::texts
