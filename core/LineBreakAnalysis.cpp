/*
 * Guesses a file's line-break style from its first AnalysisSampleSize bytes. The sample is cut at
 * its first NUL and searched for CR LF, CR and LF outside double-byte characters, and the verdict
 * comes with an information beep.
 */
#include "LineBreakAnalysis.h"

#include <string>

#include "CoreTexts.h"
#include "InputFileCheck.h"
#include "TextFileReader.h"

namespace kalvento {

namespace {

// Whether the pattern occurs at a position that is not the second byte of a character.
bool OccursOutsideCharacters(std::string_view text, std::string_view pattern,
                             const TLeadByteSet& leadBytes) {
    // Searching again from at + 1 tries every occurrence, so a match that is a trail byte does not
    // hide a later one.
    for (std::size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern, at + 1)) {
        if (!IsTrailByte(text, at, leadBytes)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<TLineBreakStyle> DetectLineBreakStyle(std::string_view sample,
                                                    const TLeadByteSet& leadBytes) {
    // Bytes after the first NUL are never looked at: "a\r\n\0b\n" is judged on "a\r\n" alone.
    const std::string_view text = sample.substr(0, sample.find('\0'));
    const bool lf = OccursOutsideCharacters(text, "\n", leadBytes);
    const bool cr = OccursOutsideCharacters(text, "\r", leadBytes);
    const bool crLf = OccursOutsideCharacters(text, "\r\n", leadBytes);
    // A CR LF also sets cr and lf, so it must be tested first, and CR before LF; a sample mixing
    // CR LF with lone LFs is MsDos.
    if (crLf) {
        return TLineBreakStyle::MsDos;
    }
    if (cr) {
        return TLineBreakStyle::Macintosh;
    }
    if (lf) {
        return TLineBreakStyle::Unix;
    }
    return std::nullopt;
}

void AnalyseLineBreaks(TConversionHost& host, const TLeadByteSet& leadBytes) {
    const std::optional<std::string> inputName = CheckedInputFile(host);
    if (!inputName) {
        return;
    }
    TTextFileReader reader;
    reader.OpenForReading(*inputName);
    std::string sample;
    // No end test: past the end the reader yields EndMark, which is no line break.
    for (std::size_t i = 0; i < AnalysisSampleSize; ++i) {
        sample += static_cast<char>(reader.ReadByte());
    }
    reader.CloseReader();
    const std::optional<TLineBreakStyle> verdict = DetectLineBreakStyle(sample, leadBytes);
    host.MakeSound(TBeepKind::Information);
    host.ShowNotice(texts::AnalysisVerdict(verdict));
}

}  // namespace kalvento
