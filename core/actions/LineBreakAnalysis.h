#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/actions/ActionOutcome.h"
#include "core/actions/ConversionHost.h"
#include "core/file/FileDescriptor.h"
#include "core/file/TextFileReader.h"
#include "core/text/LeadByteSet.h"
#include "core/text/LineBreakStyle.h"

namespace kalvento {

// The analysis always makes this many reads, whatever the file's size.
inline constexpr std::size_t AnalysisSampleSize = 83;

// The convention of the sample's text up to its first zero byte: MS-DOS if a CR LF occurs,
// else Macintosh if a CR does, else UNIX if an LF does, else none. A CR or LF that is the second
// byte of a double-byte character does not count.
std::optional<TLineBreakStyle> DetectLineBreakStyle(
    std::string_view sample, const TLeadByteSet& leadBytes = SystemLeadByteSet());

// The sample of an open input: exactly 83 reads, whatever the input holds; past its end every
// read gives EndMark.
std::string ReadAnalysisSample(TTextFileReader& reader);

// The analysis without its feedback: checks the input name, reads the file's first 83 bytes and
// returns the refusal or the verdict. Changes nothing. A file failure is not caught here.
TAnalysisOutcome AnalyseInputFile(std::string_view inputName,
                                  const TLeadByteSet& leadBytes = SystemLeadByteSet());

// The verdict of a named file opened already (reached by the links the caller trusts), from its
// first 83 bytes. A file failure is not caught here.
std::optional<TLineBreakStyle> AnalyseOpenedFile(
    TFileDescriptor file, const TLeadByteSet& leadBytes = SystemLeadByteSet());

// The same of what standard input holds first (kalvento-cli's "-"), as this process holds it.
TAnalysisOutcome AnalyseStandardInput(const TLeadByteSet& leadBytes = SystemLeadByteSet());

// The analyse button's job: the analysis, then the information sound and the verdict's box.
TAnalysisOutcome AnalyseLineBreaks(TConversionHost& host,
                                   const TLeadByteSet& leadBytes = SystemLeadByteSet());

}  // namespace kalvento
