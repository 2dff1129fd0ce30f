/*
 * Decides a file's line-break convention from a fixed-size sample of its first bytes. Each entry
 * opens a reader, takes the sample, closes the reader and passes the sample to
 * DetectLineBreakStyle. The window's entry first checks the input name and afterwards tells the
 * verdict.
 */
#include "core/actions/LineBreakAnalysis.h"

#include <string>

#include "core/actions/CoreTexts.h"
#include "core/actions/InputFileCheck.h"
#include "core/file/TextFileReader.h"

namespace kalvento {

namespace {

// Whether the pattern occurs at a position that is not the second byte of a character.
bool OccursOutsideCharacters(std::string_view text, std::string_view pattern,
                             const TLeadByteSet& leadBytes) {
    // Every occurrence is tried, each search starting one past the last. So a pattern found first
    // inside a double-byte character can still count at a later place.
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
    // With no zero byte, find gives npos and the whole sample is kept.
    const std::string_view text = sample.substr(0, sample.find('\0'));
    const bool lf = OccursOutsideCharacters(text, "\n", leadBytes);
    const bool cr = OccursOutsideCharacters(text, "\r", leadBytes);
    const bool crLf = OccursOutsideCharacters(text, "\r\n", leadBytes);
    // CR LF is tested first because every CR LF also makes cr true. Example: "a\nb\r\n" is MS-DOS,
    // while "a\rb\n" has a lone CR and is Macintosh.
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

std::string ReadAnalysisSample(TTextFileReader& reader) {
    std::string sample;
    // No end test: past the end the reader yields EndMark, which is no line break.
    for (std::size_t i = 0; i < AnalysisSampleSize; ++i) {
        sample += static_cast<char>(reader.ReadByte());
    }
    return sample;
}

namespace {

std::optional<TLineBreakStyle> VerdictOf(std::string_view inputName,
                                         const TLeadByteSet& leadBytes) {
    // The reader is closed before the sample is judged.
    TTextFileReader reader;
    reader.OpenForReading(inputName);
    const std::string sample = ReadAnalysisSample(reader);
    reader.CloseReader();
    return DetectLineBreakStyle(sample, leadBytes);
}

}  // namespace

TAnalysisOutcome AnalyseInputFile(std::string_view inputName, const TLeadByteSet& leadBytes) {
    // A refused name is returned without opening anything.
    if (const std::optional<TRefusal> refusal = CheckInputName(inputName)) {
        return {refusal, std::nullopt};
    }
    return {std::nullopt, VerdictOf(inputName, leadBytes)};
}

std::optional<TLineBreakStyle> AnalyseOpenedFile(TFileDescriptor file,
                                                 const TLeadByteSet& leadBytes) {
    TTextFileReader reader;
    reader.OpenDescriptor(std::move(file));
    const std::string sample = ReadAnalysisSample(reader);
    reader.CloseReader();
    return DetectLineBreakStyle(sample, leadBytes);
}

TAnalysisOutcome AnalyseStandardInput(const TLeadByteSet& leadBytes) {
    TTextFileReader reader;
    reader.OpenStandardInput();
    const std::string sample = ReadAnalysisSample(reader);
    reader.CloseReader();
    // Standard input has no name to check, so this entry never refuses.
    return {std::nullopt, DetectLineBreakStyle(sample, leadBytes)};
}

TAnalysisOutcome AnalyseLineBreaks(TConversionHost& host, const TLeadByteSet& leadBytes) {
    const TCheckedInput input = CheckInputFile(host);
    if (input.Refusal) {
        return {input.Refusal, std::nullopt};
    }
    const TAnalysisOutcome outcome{std::nullopt, VerdictOf(input.Name, leadBytes)};
    // Only a verdict gets the information sound; a refusal has already been told by
    // CheckInputFile.
    host.MakeSound(TBeepKind::Information);
    host.ShowNotice(texts::AnalysisVerdict(outcome.Verdict));
    return outcome;
}

}  // namespace kalvento
