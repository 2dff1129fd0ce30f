#include "core/actions/ConversionRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/actions/CharacterChoice.h"
#include "core/actions/CopyLoop.h"
#include "core/actions/CoreTexts.h"
#include "core/actions/InputEncodingChoice.h"
#include "core/actions/TranscodingCopy.h"
#include "core/convert/EncodingScan.h"
#include "core/convert/LineBreakConverter.h"
#include "core/convert/LineBreakCounts.h"
#include "core/file/FileErrors.h"
#include "core/file/FileQueries.h"
#include "core/file/TextAhead.h"
#include "core/file/TextFileReader.h"
#include "core/file/TextFileWriter.h"
#include "core/replace/FileRights.h"
#include "core/replace/HiddenNames.h"
#include "core/replace/NewFilePlacement.h"
#include "core/replace/OutputFile.h"
#include "core/replace/TextCheck.h"

namespace kalvento {

namespace {

// What the checks found, for the run that follows them.
struct TCheckedRun {
    std::string InputName;
    std::string OutputName;
    // A named output, found where it was checked and asked about; none where its folder could
    // not be reached then, which the open tells as it always has.
    std::optional<TOutputFile> Output = {};
    // That output exists and is replaced whole, by a new file that takes its name once complete.
    bool ReplacedWhole = false;
};

// The checks before anything changes, in their order: the outcome when the run ends here. A check
// of a name applies where the run has a name: standard input and output have none, and a
// replacement is the input's own file.
std::variant<TRunOutcome, TCheckedRun> CheckNames(TConversionHost& host,
                                                  const TConversionSettings& settings) {
    const auto refuse = [&](TBeepKind sound, TRefusal refusal) {
        host.MakeSound(sound);
        host.ShowNotice(texts::RefusalText(refusal));
        return TRunOutcome::Refused(refusal);
    };
    const bool namedInput = settings.Input == TInputFrom::NamedFile;
    const bool namedOutput =
        settings.Output == TOutputTo::NamedFile || settings.Output == TOutputTo::NewNamedFile;
    TCheckedRun run;
    run.InputName = host.GetInputName();
    if (namedInput && run.InputName.empty()) {
        return refuse(TBeepKind::Warning, TRefusal::InputNameMissing);
    }
    run.OutputName = host.GetOutputName();
    if (namedOutput && run.OutputName.empty()) {
        return refuse(TBeepKind::Question, TRefusal::OutputNameMissing);
    }
    if (namedInput && namedOutput && run.InputName == run.OutputName) {
        return refuse(TBeepKind::Question, TRefusal::SameNames);
    }
    if (namedInput && !IsExistingFile(run.InputName)) {
        return refuse(TBeepKind::Question, TRefusal::InputFileMissing);
    }
    bool exists = false;
    if (settings.Output == TOutputTo::NamedFile) {
        try {
            run.Output.emplace(run.OutputName, settings.Links);
        } catch (const EInOutError&) {
            // Its folder is missing or closed: no file to ask about; the open says why.
        }
        if (run.Output && run.Output->Refusal()) {
            return TRunOutcome::Left(*run.Output->Refusal(), 0, TFileRole::Output);
        }
        exists = run.Output && run.Output->Exists();
    } else if (settings.Output == TOutputTo::NewNamedFile) {
        exists = IsExistingFile(run.OutputName);
    }
    if (exists) {
        host.MakeSound(TBeepKind::Question);
        // A box closed without an answer is no consent to replace the file.
        if (host.AskYesNo(texts::OutputExistsQuestion(run.OutputName)) != TQuestionAnswer::Yes) {
            return TRunOutcome{TRunEnd::Declined, std::nullopt};
        }
    }
    return run;
}

// The reader and the writer of one run, closed whichever way the run ends, as Qt's QSaveFile
// closes its file: an output written where it is named keeps what was converted before a
// failure, a whole-file output is discarded unless it was given away to take its place.
class TRunFiles {
public:
    TRunFiles(TConversionHost& host, const TConversionSettings& settings)
        : Reader(settings.BlockSize),
          Writer(settings.BlockSize),
          FEvents(host),
          FWhole(WritesWholeFile(settings.Output)) {
        Reader.SetWaitHandler(&FEvents);
        Writer.SetWaitHandler(&FEvents);
    }
    ~TRunFiles() {
        if (Reader.IsOpen()) {
            try {
                Reader.CloseReader();
            } catch (...) {  // the first failure is the one the user must see
            }
        }
        if (FWhole) {
            Writer.Abandon();  // the old file stays as it was
        } else if (Writer.IsOpen()) {
            try {
                Writer.CloseWriter();  // what converted before the failure still reaches the file
            } catch (...) {
            }
        }
    }
    TRunFiles(const TRunFiles&) = delete;
    TRunFiles& operator=(const TRunFiles&) = delete;

    // A named output, complete or stopped: both closed, their failures raised.
    void Close() {
        Reader.CloseReader();
        Writer.CloseWriter();
    }

    TTextFileReader Reader;
    TTextFileWriter Writer;

private:
    TEventsWhileWaiting FEvents;
    bool FWhole;
};

// Opens the input, measures it where it can be measured, and shows 0. The input that is replaced
// is the file the replacement found; an input opened by its name's trusted links comes open.
std::optional<std::int64_t> OpenInput(TConversionHost& host, TTextFileReader& reader,
                                      const std::string& inputName, TFileDescriptor opened,
                                      const TConversionSettings& settings,
                                      TFileReplacement* replacement) {
    std::optional<std::int64_t> size;
    if (settings.Output == TOutputTo::ReplacedInput) {
        reader.OpenDescriptor(replacement->OpenInput());
        size = reader.BytesToEnd();
    } else if (settings.Input == TInputFrom::StandardInput) {
        reader.OpenStandardInput();  // it cannot be opened again: measured as it stands
        size = reader.BytesToEnd();
    } else if (opened.IsOpen()) {
        reader.OpenDescriptor(std::move(opened));
        size = reader.BytesToEnd();
    } else {
        reader.OpenForReading(inputName);
        if (reader.Identity().HoldsItsData()) {
            // A file keeps its bytes: measured, then read again from its start.
            size = QueryFileSize(inputName);
            reader.CloseReader();
            host.ShowProgress(0);
            reader.OpenForReading(inputName);
            return size;
        }
        // What a pipe, a terminal or a socket has delivered is gone from it: such an input is
        // opened once, and its length is known only at its end.
    }
    host.ShowProgress(0);
    return size;
}

// Opens the output; why it is left alone, where it is: a named output that is no longer what
// the checks found.
std::optional<TLeftAlone> OpenOutput(TTextFileWriter& writer, const TTextFileReader& reader,
                                     const struct stat* input, TCheckedRun& run,
                                     const TConversionSettings& settings,
                                     TFileReplacement* replacement) {
    switch (settings.Output) {
        case TOutputTo::NamedFile: {
            if (!run.Output) {
                // Unreachable when checked: found now, or the failure that tells why.
                ConcerningFile(TFileRole::Output,
                               [&] { run.Output.emplace(run.OutputName, settings.Links); });
                if (run.Output->Refusal()) {
                    return run.Output->Refusal();
                }
            }
            std::variant<TFileDescriptor, TLeftAlone> opened = ConcerningFile(
                TFileRole::Output, [&] { return run.Output->Open(input, settings.Preserve); });
            if (const TLeftAlone* refusal = std::get_if<TLeftAlone>(&opened)) {
                return *refusal;
            }
            writer.OpenForWriting(std::get<TFileDescriptor>(std::move(opened)), &reader.Identity());
            return std::nullopt;
        }
        case TOutputTo::StandardOutput:
            writer.OpenStandardOutput(&reader.Identity());
            return std::nullopt;
        case TOutputTo::NewNamedFile:
            if (replacement->Replaces() &&
                TFileIdentity::Of(replacement->Original()).SharesDataWith(reader.Identity())) {
                // The output is the input under another name: it would replace what it reads.
                throw NumberedError(SharingViolationCode).About(TFileRole::Output);
            }
            [[fallthrough]];
        case TOutputTo::ReplacedInput:
            writer.OpenNewFile(replacement->TakeNewFile());
            return std::nullopt;
    }
    return std::nullopt;
}

// Whether a write failed for want of room: on the disk, in the quota, under the size limit.
bool OutOfRoomToWrite(const EInOutError& failure) noexcept {
    const int error = failure.SystemError();
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

struct stat StateOf(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    return info;
}

// Why a file read to its end is left alone, if it is: what the text check found, bytes behind
// its first Ctrl+Z, or a file that was written to while it was read: opened to write, as the
// lease tells, or changed in its size or times.
std::optional<TLeftAlone> LeftAloneAfterReading(TTextFileReader& reader, const TTextCheck* check,
                                                const std::optional<struct stat>& atStart,
                                                const TFileReplacement* replacement,
                                                const TTranscodingPass* pass) {
    if (check != nullptr) {
        if (const std::optional<TLeftAlone> reason = check->Reason(reader.AtEnd())) {
            return reason;
        }
        if (reader.AtEnd() && reader.HasBytesAfterEndMark()) {
            return TLeftAlone::DataAfterEndMark;
        }
        if (pass != nullptr && pass->Transcoder().BytesAfterEndMark()) {
            return TLeftAlone::DataAfterEndMark;  // a UTF-16 text's Ctrl+Z
        }
    }
    if (pass != nullptr && pass->Refused()) {
        return TLeftAlone::NotConvertible;
    }
    if (replacement != nullptr && replacement->WrittenMeanwhile()) {
        return TLeftAlone::ChangedDuringTheRun;
    }
    if (atStart && !SameFileState(*atStart, StateOf(reader.Descriptor()))) {
        return TLeftAlone::ChangedDuringTheRun;
    }
    return std::nullopt;
}

// What a look at the whole text before the copy found: its counts at the conversion's width,
// why it is no text (where the copy would leave it alone), whether it is UTF-8, and whether the
// look saw all of it (a stream shows its first block alone, and a look may stop as soon as the
// text would change).
struct TTextLook {
    TLineBreakCounts Counts;
    std::optional<TLeftAlone> NotText;
    bool Utf8 = false;
    bool Whole = false;
    bool WouldChange = false;  // found before the end, where the look stopped early
};

struct TLookSettings {
    // Where the text is written in another encoding: counted as it would be written.
    std::optional<TTranscodingPass> Written;
    std::optional<TCharacterSet> Characters;
    bool Columns = false;
    int Width = FoldWidth;
    bool CheckText = false;                         // look for what makes the file no text
    bool ReadUtf8 = false;                          // tell whether the text is UTF-8
    std::optional<TLineBreakStyle> StopAtChangeTo;  // stop once a conversion to it would change
};

TTextLook LookAtTheText(TTextFileReader& reader, TLookSettings settings) {
    TTextLook look;
    // The bytes as the conversion sees them: the input's own, or as the transcoder writes them.
    const auto countText = [&](TLineBreakCounter& counter, const std::uint8_t* data,
                               std::size_t size) {
        if (!settings.Written) {
            counter.Count(data, size);
            return;
        }
        settings.Written->Look(data, size, [&](const std::uint8_t* written, std::size_t length) {
            counter.Count(written, length);
            return true;
        });
    };
    TLineBreakCounter counter(settings.Characters, 64 * 1024, settings.Columns, ChosenKernel(),
                              settings.Width);
    if (reader.Identity().Kind() != TFileIdentity::TKind::Plain) {
        const std::span<const std::uint8_t> block = reader.PeekRun();
        countText(counter, block.data(), block.size());
        look.Counts = counter.Finish();
        return look;
    }
    std::optional<TEncodingScan> utf8;
    if (settings.ReadUtf8) {
        utf8.emplace(TCharacterSet::Utf8);
    }
    TTextCheck check;
    bool textEnded = false;  // at the first Ctrl+Z: the bytes behind it are no text
    std::int64_t read = 0;
    std::int64_t endMark = -1;
    off_t offset = ::lseek(reader.Descriptor(), 0, SEEK_CUR);
    const TBlockBuffer block(64 * 1024, 0);
    for (;;) {
        const ssize_t count = ::pread(reader.Descriptor(), const_cast<std::uint8_t*>(block.Data()),
                                      block.BlockSize(), offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw InOutErrorFromSystem(errno).About(TFileRole::Input);
        }
        if (count == 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(count);
        if (!textEnded) {
            const void* mark = std::memchr(block.Data(), EndMark, size);
            const std::size_t text =
                mark != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) -
                                                           block.Data())
                                : size;
            if (utf8) {
                utf8->Look(block.Data(), text);
            }
            if (settings.CheckText) {
                check.Look(block.Data(), text);
            }
            if (mark != nullptr) {
                textEnded = true;
                endMark = read + static_cast<std::int64_t>(text);
            }
        }
        countText(counter, block.Data(), size);
        read += count;
        offset += count;
        if (settings.StopAtChangeTo && !settings.CheckText &&
            ConversionWouldChange(counter.SoFar(), *settings.StopAtChangeTo)) {
            look.WouldChange = true;
            look.Counts = counter.Finish();
            return look;
        }
    }
    if (settings.Written) {
        settings.Written->Finish([&](const std::uint8_t* written, std::size_t length) {
            counter.Count(written, length);
            return true;
        });
    }
    look.Counts = counter.Finish();
    look.Whole = true;
    if (utf8) {
        utf8->Finish();
        look.Utf8 = utf8->Valid(TCharacterSet::Utf8);
    }
    if (settings.CheckText) {
        look.NotText = check.Reason(true);
        if (!look.NotText && endMark >= 0 && read > endMark + 1) {
            look.NotText = TLeftAlone::DataAfterEndMark;
        }
    }
    return look;
}

// The whole of a plain input read through a transcoder of its own before anything is written:
// the report, where the text cannot be written without a loss. The file stays where it stands.
std::optional<TTranscodingReport> CheckAhead(const TTextFileReader& reader,
                                             const TTranscodingPass& pass,
                                             const TConversionSettings& settings) {
    const TTextEncoding from = pass.Transcoder().From();
    TTranscodingPass ahead(from, *settings.ToEncoding, settings.Mark, false);
    const auto ignore = [](const std::uint8_t*, std::size_t) { return true; };
    const bool utf16 = from == TTextEncoding::Utf16Le || from == TTextEncoding::Utf16Be;
    LookAheadAtText(
        reader.Descriptor(),
        [&](const std::uint8_t* data, std::size_t size) { ahead.Look(data, size, ignore); },
        !utf16);
    ahead.Finish(ignore);
    if (!ahead.Refused()) {
        return std::nullopt;
    }
    return ahead.Report();
}

// The copy from opening to closing, and how it ended: completed, or converted into a new file
// that waits for its group, stopped, or left alone. A new file of a whole-file output takes its
// place only when the run was neither stopped nor had reason to leave the file alone, decided
// once, before it does.
TRunOutcome CopyFile(TConversionHost& host, TCheckedRun& run, TFileDescriptor openedInput,
                     TLineBreakStyle style, const TConversionSettings& settings,
                     std::unique_ptr<TFileReplacement> replacement) {
    TRunFiles files(host, settings);
    TTextFileReader& reader = files.Reader;
    TTextFileWriter& writer = files.Writer;
    const std::optional<std::int64_t> size =
        OpenInput(host, reader, run.InputName, std::move(openedInput), settings, replacement.get());
    // What the input was when the copy began: to see it change, for a new output's rights, -p.
    std::optional<struct stat> input;
    if (reader.Identity().Kind() == TFileIdentity::TKind::Plain) {
        input = StateOf(reader.Descriptor());
    }
    // Written in another encoding, the text is folded by the characters of that encoding, which
    // the transcoder writes whole and valid.
    std::optional<TTranscodingPass> pass;
    if (settings.ToEncoding) {
        pass.emplace(ChooseInputEncoding(reader, settings.FromEncoding), *settings.ToEncoding,
                     settings.Mark, settings.Replace);
    }
    // What the text is decides its line break, its ends, and whether there is anything to do.
    int width = settings.FoldWidth;
    // The transcoder writes the mark of a text in another encoding.
    TCopyEnds ends{.Mark = pass ? TByteOrderMark::Keep : settings.Mark,
                   .FinalLineBreak = settings.FinalLineBreak,
                   .Style = style};
    const bool plain = reader.Identity().Kind() == TFileIdentity::TKind::Plain;
    if (ends.Mark == TByteOrderMark::Add && !plain) {
        ends.Mark = TByteOrderMark::Keep;  // a stream's text cannot be looked at whole first
    }
    // A text written in another encoding is never the same bytes; one written in its own
    // encoding, its mark kept, is the same where its line breaks and lines are.
    // (Valid UTF-8, that is: the look tells.)
    const bool sameEncoding = pass && settings.Mark == TByteOrderMark::Keep &&
                              pass->Transcoder().From() == TTextEncoding::Utf8 &&
                              *settings.ToEncoding == TCharacterSet::Utf8;
    const bool unchangedCounts = settings.LeaveUnchanged && plain && (!pass || sameEncoding);
    const bool looksFirst =
        settings.OwnStyle || unchangedCounts || ends.Mark == TByteOrderMark::Add;
    // Characters found per file: a plain file is converted as UTF-8 and checked as it goes, so
    // that it is read once, and converted again by the other set only where the check fails.
    bool guessed = !pass && !looksFirst && plain && settings.FindCharacters &&
                   settings.WholeCharacters && !settings.Columns &&
                   settings.Output != TOutputTo::StandardOutput;
    const std::int64_t textStart = guessed ? reader.TextOffset() : 0;
    TFoldingCharacters folding =
        pass ? TFoldingCharacters{settings.ToEncoding, std::nullopt}
        : guessed
            ? TFoldingCharacters{TCharacterSet::Utf8, std::nullopt}
            : ChooseFoldingCharacters(reader, settings.WholeCharacters, settings.FindCharacters);
    std::optional<TCharacterSet> characters = folding.Characters;
    if (looksFirst) {
        std::optional<TTranscodingPass> written;
        if (pass && !sameEncoding) {
            written.emplace(pass->Transcoder().From(), *settings.ToEncoding, settings.Mark, true);
        }
        const TTextLook look = LookAtTheText(
            reader, {.Written = std::move(written),
                     .Characters = characters,
                     .Columns = settings.Columns,
                     .Width = width,
                     .CheckText = settings.TextOnly && unchangedCounts,
                     .ReadUtf8 = ends.Mark == TByteOrderMark::Add || sameEncoding,
                     .StopAtChangeTo = settings.OwnStyle || ends.Mark == TByteOrderMark::Add
                                           ? std::nullopt
                                           : std::optional(style)});
        if (look.NotText) {
            return TRunOutcome::Left(*look.NotText);  // as the copy would have found
        }
        if (settings.OwnStyle) {
            if (const std::optional<TLineBreakStyle> own = MostFrequentLineBreak(look.Counts)) {
                style = *own;
            } else {
                width = NoFold;  // nothing to choose by: the text stays as it is
                ends.FinalLineBreak = TFinalLineBreak::Keep;
            }
        }
        ends.Style = style;
        if (ends.Mark == TByteOrderMark::Add &&
            (!look.Utf8 || look.Counts.StartsWithUtf8Mark || look.Counts.Lines == 0)) {
            ends.Mark = TByteOrderMark::Keep;
        }
        if (unchangedCounts && look.Whole && !look.WouldChange && (!sameEncoding || look.Utf8) &&
            !ConversionWouldChange(look.Counts, style,
                                   {.FinalLineBreak = ends.FinalLineBreak, .Mark = ends.Mark})) {
            return {TRunEnd::Unchanged};
        }
    }
    // Over the copy, the bytes of no character are counted of the folding set alone, by the
    // converter itself where it looks at every character.
    std::optional<TLineBreakConverter> converter;
    converter.emplace(style, characters, settings.Columns, width);
    bool scanned = folding.Scanned.has_value();
    bool scanCounts = characters && !scanned && !converter->CountsInvalidBytes() && !pass;
    TEncodingScan scan = scanned ? *folding.Scanned : TEncodingScan(characters);
    const struct stat* const inputState = input ? &*input : nullptr;
    if (pass && !WritesWholeFile(settings.Output) && input && !settings.Replace) {
        // What is written where it is named cannot be taken back: the whole text first.
        if (std::optional<TTranscodingReport> refused = CheckAhead(reader, *pass, settings)) {
            TRunOutcome outcome =
                TRunOutcome::Left(TLeftAlone::NotConvertible, 0, TFileRole::Input);
            outcome.Transcoding = refused;
            return outcome;
        }
    }
    if (const std::optional<TLeftAlone> refusal =
            OpenOutput(writer, reader, inputState, run, settings, replacement.get())) {
        return TRunOutcome::Left(*refusal, 0, TFileRole::Output);
    }
    // A device or a pipe at a named output cannot be written again: the whole text looked at
    // first, then.
    const auto foldBy = [&](const TFoldingCharacters& chosen) {
        characters = chosen.Characters;
        converter.emplace(style, characters, settings.Columns, width);
        scanned = chosen.Scanned.has_value();
        scanCounts = characters && !scanned && !converter->CountsInvalidBytes();
        scan = scanned ? *chosen.Scanned : TEncodingScan(characters);
    };
    if (guessed && !writer.CanStartOver()) {
        guessed = false;
        foldBy(ChooseFoldingCharacters(reader, settings.WholeCharacters, true));
    }
    const bool whole = WritesWholeFile(settings.Output);
    int preserveError = 0;
    if (settings.Preserve && input && !whole) {
        preserveError = PreserveRights(*input, reader.Descriptor(), writer.Descriptor());
    }
    host.SetStatusText(texts::StatusConverting);
    TTextCheck check;
    const auto copy = [&](bool endAtNoUtf8) {
        CopyBytes(host, reader, writer, *converter, size,
                  {.Text = settings.TextOnly ? &check : nullptr,
                   .Encoding = scanCounts ? &scan : nullptr,
                   .EndAtNoUtf8 = endAtNoUtf8},
                  ends);
        if (scanCounts) {
            scan.Finish();
        }
    };
    // By what the text is, looked at whole from its start.
    const auto foundWhole = [&] {
        return ChooseFoldingCharactersOfText(reader.Descriptor(), textStart,
                                             *settings.WholeCharacters);
    };
    if (pass) {
        if (const std::optional<TLeftAlone> reason =
                CopyTranscoding(host, reader, writer, *pass, *converter, size,
                                settings.TextOnly ? &check : nullptr, ends);
            reason && whole) {
            return TRunOutcome::Left(*reason);  // the new file goes, the old one stays as it was
        }
    } else if (!guessed) {
        copy(false);
    } else {
        // Converted as UTF-8 on the guess that it is; at the first byte of no UTF-8 character the
        // copy ends, and the text is converted again from its start by what it is.
        std::optional<TFoldingCharacters> again;
        try {
            copy(true);  // the scan counts: the text is taken for UTF-8
            if (!scan.Valid(TCharacterSet::Utf8) && !host.StopRequested() &&
                !check.Reason(reader.AtEnd())) {
                again = ChooseFoldingCharactersBeyondUtf8(reader.Descriptor(), textStart,
                                                          *settings.WholeCharacters, scan);
                if (again->Characters == TCharacterSet::Utf8) {
                    again->Scanned.reset();  // a count of the text's beginning alone
                }
            }
        } catch (const EInOutError& failure) {
            // Folded as UTF-8, a text of the other set may take more room than it needs.
            if (failure.Role() != TFileRole::Output || !OutOfRoomToWrite(failure)) {
                throw;
            }
            again = foundWhole();
            if (again->Characters == TCharacterSet::Utf8) {
                throw;  // the same text again would fail the same way
            }
        }
        if (!again && host.StopRequested() && !whole &&
            foundWhole().Characters != TCharacterSet::Utf8) {
            // A stop keeps what was converted, where it is the beginning of the conversion.
            writer.StartOver();
        }
        if (again) {
            foldBy(*again);
            reader.ReadAgainFrom(textStart);
            writer.StartOver();
            check = TTextCheck();
            copy(false);
        }
    }
    TRunOutcome outcome;
    outcome.Characters = pass ? std::nullopt : characters;
    outcome.InvalidBytes = !characters || pass     ? 0
                           : scanned || scanCounts ? scan.InvalidBytes(*characters)
                                                   : converter->InvalidBytes();
    if (pass) {
        outcome.Transcoding = pass->Report();
    }
    if (!whole) {
        if (settings.Preserve && input) {
            writer.Flush();
            const int times = PreserveTimes(*input, writer.Descriptor());
            outcome.PreserveError = preserveError != 0 ? preserveError : times;
        }
        files.Close();
        // Also a stop in the events after the last byte, or during the wait for the output's room.
        outcome.End = host.StopRequested() ? TRunEnd::Stopped : TRunEnd::Completed;
        if (outcome.End == TRunEnd::Completed && pass && pass->Refused()) {
            // A stream: what came before the first fault is written, nothing after it.
            outcome.End = TRunEnd::LeftAlone;
            outcome.LeftAlone = TLeftAlone::NotConvertible;
            outcome.Concerns = TFileRole::Output;
        }
        return outcome;
    }
    if (const std::optional<TLeftAlone> reason =
            LeftAloneAfterReading(reader, settings.TextOnly ? &check : nullptr, input,
                                  replacement.get(), pass ? &*pass : nullptr)) {
        // The new file goes, the old one stays as it was.
        TRunOutcome left = TRunOutcome::Left(*reason);
        if (*reason == TLeftAlone::NotConvertible) {
            left.Concerns = TFileRole::Input;
            left.Transcoding = outcome.Transcoding;
        }
        return left;
    }
    if (host.StopRequested()) {
        return {TRunEnd::Stopped};
    }
    const TPlacement placement = PlaceNewFile(std::move(replacement), writer.Release(),
                                              {.Input = inputState,
                                               .InputFile = reader.Descriptor(),
                                               .Preserve = settings.Preserve,
                                               .Group = settings.Group,
                                               .GroupTag = settings.GroupTag,
                                               .Durable = !run.ReplacedWhole},
                                              [&] { return host.StopRequested(); });
    outcome.PreserveError = placement.PreserveError;
    switch (placement.End) {
        case TPlacement::TEnd::Placed:
            outcome.End = TRunEnd::Completed;
            break;
        case TPlacement::TEnd::Waits:
            outcome.End = TRunEnd::Converted;
            break;
        case TPlacement::TEnd::Stopped:
            return {TRunEnd::Stopped};
        case TPlacement::TEnd::LeftAlone:
            return TRunOutcome::Left(*placement.LeftAlone);
    }
    return outcome;
}

// An existing named output that a new file can replace as it is, with its own owner, group and
// rights: a plain file with no other name, in a folder that takes a new file, that this user may
// replace and that no other program holds open for writing. The replacement, or none, where the
// output is written into as it is named.
std::unique_ptr<TFileReplacement> WholeReplacementOf(const TCheckedRun& run) {
    if (!run.Output || !run.Output->Exists()) {
        return nullptr;
    }
    std::unique_ptr<TFileReplacement> replacement;
    try {
        replacement = std::make_unique<TFileReplacement>(
            run.OutputName, TFileReplacement::TTarget::Output, TReplacementRules{});
    } catch (const EInOutError&) {
        return nullptr;  // a folder that takes no new file: written into, as cp writes
    }
    const std::optional<struct stat>& asked = run.Output->Found();
    // Only a plain file is opened to be replaced: a device is never opened but to be written.
    if (!asked || !S_ISREG(asked->st_mode) || asked->st_nlink != 1) {
        return nullptr;
    }
    if (replacement->Refusal() || !replacement->CanGiveItsRights() || !asked ||
        asked->st_dev != replacement->Original().st_dev ||
        asked->st_ino != replacement->Original().st_ino) {
        return nullptr;
    }
    return replacement;
}

TRunOutcome ConvertAndReport(TConversionHost& host, const TConversionSettings& asGiven) {
    std::variant<TRunOutcome, TCheckedRun> checked = CheckNames(host, asGiven);
    if (const TRunOutcome* refused = std::get_if<TRunOutcome>(&checked)) {
        return *refused;
    }
    TCheckedRun& run = std::get<TCheckedRun>(checked);
    if (asGiven.AfterTheChecks) {
        asGiven.AfterTheChecks();
    }
    // An existing output that the user named, replaced whole where it can be, as --auto's is.
    std::unique_ptr<TFileReplacement> replacement;
    TConversionSettings settings = asGiven;
    if (settings.Output == TOutputTo::NamedFile && settings.ReplaceExistingWhole) {
        replacement = WholeReplacementOf(run);
        if (replacement) {
            settings.Output = TOutputTo::NewNamedFile;
            settings.AnyInput = true;
            run.ReplacedWhole = true;
        }
    }
    // An input that is not replaced, reached by its name's trusted links alone: for a new whole
    // output (which only a plain file gets), and wherever the caller trusts no other links.
    TFileDescriptor input;
    if (settings.Input == TInputFrom::NamedFile && settings.Output != TOutputTo::ReplacedInput &&
        (settings.Links == TLinkTrust::OwnAndSystem ||
         settings.Output == TOutputTo::NewNamedFile)) {
        std::variant<TFileDescriptor, TLeftAlone> opened = ConcerningFile(TFileRole::Input, [&] {
            return OpenInputFile(run.InputName, TLinkTrust::OwnAndSystem);
        });
        if (const TLeftAlone* refusal = std::get_if<TLeftAlone>(&opened)) {
            return TRunOutcome::Left(*refusal, 0, TFileRole::Input);
        }
        input = std::get<TFileDescriptor>(std::move(opened));
        if (settings.Output == TOutputTo::NewNamedFile && !settings.AnyInput &&
            !S_ISREG(StateOf(input.Get()).st_mode)) {
            return TRunOutcome::Left(TLeftAlone::NotAPlainFile, 0, TFileRole::Input);
        }
    }
    // The file that a whole-file output replaces, and what its rules say, before anything shows.
    if (WritesWholeFile(settings.Output) && !replacement) {
        const bool inPlace = settings.Output == TOutputTo::ReplacedInput;
        const TFileRole role = inPlace ? TFileRole::Input : TFileRole::Output;
        replacement = ConcerningFile(role, [&] {
            return std::make_unique<TFileReplacement>(
                inPlace ? run.InputName : run.OutputName,
                inPlace ? TFileReplacement::TTarget::Input : TFileReplacement::TTarget::Output,
                settings.Rules);
        });
        if (const std::optional<TLeftAlone> refusal = replacement->Refusal()) {
            return TRunOutcome::Left(*refusal, replacement->Links(), role);
        }
    }
    // What a killed run left in this folder goes, once a run.
    if (replacement && settings.Group != nullptr) {
        settings.Group->ClearLeftoversIn(replacement->Folder());
    } else if (replacement) {
        ClearLeftovers(replacement->Folder());
    }
    host.SetRunning(true);
    const TLineBreakStyle style = host.GetOutputStyle();
    TRunOutcome outcome =
        CopyFile(host, run, std::move(input), style, settings, std::move(replacement));
    switch (outcome.End) {
        case TRunEnd::LeftAlone:
            host.ShowProgress(0);
            break;
        case TRunEnd::Unchanged:
            host.ShowProgress(0);
            break;
        case TRunEnd::Stopped:
            host.MakeSound(TBeepKind::Information);
            host.ShowProgress(0);
            host.SetStatusText(texts::StatusStopped);
            break;
        default:
            host.SetStatusText(texts::StatusComplete);
            host.MakeSound(TBeepKind::Information);
            host.ShowNotice(texts::RunComplete);
            break;
    }
    return outcome;
}

}  // namespace

bool WritesWholeFile(TOutputTo output) noexcept {
    return output == TOutputTo::ReplacedInput || output == TOutputTo::NewNamedFile;
}

TRunOutcome RunConversion(TConversionHost& host, const TConversionSettings& settings) {
    host.ClearStopRequest();
    TRunOutcome outcome;
    try {
        outcome = ConvertAndReport(host, settings);
    } catch (...) {
        host.SetRunning(false);  // a failed run leaves the window usable
        throw;
    }
    host.SetRunning(false);
    return outcome;
}

}  // namespace kalvento
