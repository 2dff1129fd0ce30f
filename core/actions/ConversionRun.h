#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/actions/ActionOutcome.h"
#include "core/actions/ConversionHost.h"
#include "core/actions/ProgressSteps.h"
#include "core/file/FolderEntry.h"
#include "core/replace/FileReplacement.h"
#include "core/replace/ReplacementGroup.h"
#include "core/text/CharacterRules.h"
#include "core/text/FoldWidth.h"
#include "core/text/TextBuffer.h"
#include "core/text/TextEncoding.h"
#include "core/text/TextEnds.h"

namespace kalvento {

// Where a run reads: the file the host names, or standard input (for kalvento-cli's "-"), which
// needs no name, always exists and is read from where it stands.
enum class TInputFrom { NamedFile, StandardInput };

// Where a run writes: the file the host names; standard output, which needs no name and is never
// asked about; a new file that replaces the input once it is complete and only then; or a new
// file that takes the output's name once it is complete, never through a dangling link.
enum class TOutputTo { NamedFile, StandardOutput, ReplacedInput, NewNamedFile };

// How a run moves its bytes. The window keeps every default.
struct TConversionSettings {
    // The most the run reads or writes with one system call. The window keeps the classic 128;
    // kalvento-cli takes larger blocks, which change nothing but the speed.
    std::size_t BlockSize = TextBufferSize;
    TInputFrom Input = TInputFrom::NamedFile;
    TOutputTo Output = TOutputTo::NamedFile;
    // Fold whole characters of this set, never splitting one; none folds bytes, as the window.
    std::optional<TCharacterSet> WholeCharacters = {};
    // Find the set per file instead: UTF-8 where the input is valid UTF-8, else Shift-JIS where
    // it is valid Shift-JIS, else WholeCharacters. A plain file is looked at whole: converted
    // into a file as UTF-8 and checked as it goes, that file written again where it is not; a
    // stream, whose bytes can be read once only, by its first block.
    bool FindCharacters = false;
    // Fold UTF-8 lines at terminal columns rather than bytes.
    bool Columns = false;
    // The bytes (or columns) a line holds at most before it is folded; 0: no line is folded.
    int FoldWidth = kalvento::FoldWidth;
    // The input's own most frequent line break instead of the host's (ties go to the one met
    // first): a plain file is counted whole first, a stream by its first block. An input without
    // a line break is copied as it is, unfolded.
    bool OwnStyle = false;
    // The line break after the last line, and a UTF-8 byte-order mark at the start; a mark is
    // written only before a plain file's text that is UTF-8 and not empty.
    TFinalLineBreak FinalLineBreak = TFinalLineBreak::Keep;
    TByteOrderMark Mark = TByteOrderMark::Keep;
    // An input that is replaced and that the conversion would give back byte for byte is left
    // as it is (Unchanged): its time, its inode, its place stay, and nothing is written.
    bool LeaveUnchanged = false;
    // Write the text in this encoding (kalvento-cli's --to-encoding), read in FromEncoding or,
    // without it, in the one found per file; the fold then keeps the characters of the written
    // encoding whole, and WholeCharacters and FindCharacters play no part. A text that cannot be
    // written without a loss is left alone, unless Replace writes each fault as U+FFFD or 〓.
    // An output that is not a whole file is first checked against the whole input where the
    // input is a plain file, so that nothing is written of a text that would be refused.
    std::optional<TCharacterSet> ToEncoding = {};
    std::optional<TTextEncoding> FromEncoding = {};
    bool Replace = false;
    // A named output (NamedFile) that exists already takes the conversion whole, in a new file
    // with its owner, group and rights that takes its name once complete, so that a full disk, a
    // size limit, a stop or a failure leave it as it was: where it is a plain file with no other
    // name that this user may replace so. Any other (a device, a FIFO, a file with hard links,
    // one whose owner a new file could not keep) is written into, as cp writes it.
    bool ReplaceExistingWhole = false;
    // A new named output (NewNamedFile) may be made from any input, a pipe or standard input too,
    // not only from a plain file, as --auto makes them.
    bool AnyInput = false;
    // Leaves a file alone that the conversion would damage rather than convert: one that holds a
    // NUL byte, begins with a UTF-16 or UTF-32 byte-order mark, or goes on after a Ctrl+Z that
    // is not its last byte. Decided from the bytes the run reads, with no second read.
    bool TextOnly = false;
    // The output takes the input's owner and group (where this user may), permission bits,
    // extended attributes and times, as cp -p gives them; set on the open output.
    bool Preserve = false;
    // What a replacement of a whole file may replace (ReplacedInput, NewNamedFile).
    TReplacementRules Rules = {};
    // Which symbolic links a named input and output are reached through: any, as the window
    // follows them, or only this user's own and the system's, as kalvento-cli follows them
    // when it may run as root over other users' folders. A whole-file output and an input that
    // is replaced always go by the second.
    TLinkTrust Links = TLinkTrust::Any;
    // Where a complete new file of those outputs waits, under the tag, to take its place with
    // others; the run then ends as Converted. Without a group it takes its place at once.
    TReplacementGroup* Group = nullptr;
    std::size_t GroupTag = 0;
    // Runs when every check is done and before any file is opened: where tests change the scene
    // between a check and the open that relies on it.
    std::function<void()> AfterTheChecks = {};
};

// The start button's whole job: check the names, ask before replacing an output, copy the input
// through the converter with progress and stop, and report. File failures are not caught here:
// the run closes its files, returns the window to idle and lets the failure go on unchanged.
// Otherwise it returns how it ended: refused (and by which check), declined, completed, stopped.
// The checks that concern a name apply to named files only; a stopped or failed replacement
// leaves the input as it was.
TRunOutcome RunConversion(TConversionHost& host, const TConversionSettings& settings = {});

// Whether the output is a whole file that takes its name once complete: the input replaced, or
// a new output that nothing has the name of (or that the user agreed to replace).
bool WritesWholeFile(TOutputTo output) noexcept;

}  // namespace kalvento
