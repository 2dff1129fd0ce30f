#include "core/actions/ConversionRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/actions/CoreTexts.h"
#include "core/convert/EncodingScan.h"
#include "core/convert/LineBreakConverter.h"
#include "core/file/FileErrors.h"
#include "core/file/FileQueries.h"
#include "core/file/TextFileReader.h"
#include "core/file/TextFileWriter.h"
#include "core/file/WaitHandler.h"
#include "core/replace/FileRights.h"
#include "core/replace/HiddenNames.h"
#include "core/replace/OutputFile.h"
#include "core/replace/TextCheck.h"

namespace kalvento {

namespace {

__extension__ using TWideCount = unsigned __int128;  // counts times 100 need more than 64 bits

// The first count whose percentage is at least the given one.
std::int64_t FirstCountShowing(int percent, std::int64_t size) noexcept {
    const TWideCount scaled = static_cast<TWideCount>(percent) * static_cast<TWideCount>(size);
    return static_cast<std::int64_t>((scaled + 99) / 100);
}

// Counts the bytes read and tells the host each new percentage once; a countdown to the next
// step, so that no byte pays for a division.
class TProgressSteps {
public:
    // The run has shown 0 already; the first step is the first byte whose share is above it.
    // Without a size there are no steps: nobody knows how far the run has come.
    explicit TProgressSteps(std::optional<std::int64_t> size) noexcept
        : FSize(size.value_or(0)),
          FNextStep(!size       ? std::numeric_limits<std::int64_t>::max()
                    : *size > 0 ? std::max<std::int64_t>(1, FirstCountShowing(1, *size))
                                : 1),
          FUntilNextStep(FNextStep) {}

    // How many more bytes may be read before the next percentage is due.
    std::int64_t BytesBeforeStep() const noexcept { return FUntilNextStep; }

    // Counts bytes read, at most BytesBeforeStep() of them.
    void Count(TConversionHost& host, std::int64_t bytes = 1) {
        FUntilNextStep -= bytes;
        if (FUntilNextStep == 0) [[unlikely]] {
            Step(host);
        }
    }

private:
    // Out of line: a hundred calls a run.
    [[gnu::noinline]] void Step(TConversionHost& host) {
        const std::int64_t bytesRead = FNextStep;
        const int percent = ProgressPercent(bytesRead, FSize);
        host.ShowProgress(percent);
        FNextStep = percent >= 100 ? std::numeric_limits<std::int64_t>::max()
                                   : FirstCountShowing(percent + 1, FSize);
        FUntilNextStep = FNextStep - bytesRead;
    }

    std::int64_t FSize;
    std::int64_t FNextStep;
    std::int64_t FUntilNextStep;
};

// What the checks found, for the run that follows them.
struct TCheckedRun {
    std::string InputName;
    std::string OutputName;
    // A named output, found where it was checked and asked about; none where its folder could
    // not be reached then, which the open tells as it always has.
    std::optional<TOutputFile> Output = {};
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

// The copy, stretch by stretch of each buffered run of input bytes. Its effects are those of
// converting byte by byte: every new percentage is shown once, at the byte that reaches it; the
// host's events are let through after every PendingEventsInterval bytes with output; a stop can
// only arrive while events are handled, so the flag is read after each round of them, and the
// byte at which a stop is seen is read and counted, but neither converted nor written. The
// watches look at every run first; the copy ends as soon as the text check has a reason to leave
// the file alone.
struct TCopyWatches {
    TTextCheck* Text = nullptr;
    TEncodingScan* Encoding = nullptr;
};

void CopyBytes(TConversionHost& host, TTextFileReader& reader, TTextFileWriter& writer,
               TLineBreakConverter& converter, std::optional<std::int64_t> size,
               const TCopyWatches& watches) {
    TProgressSteps progress(size);
    const auto countStoppingByte = [&](bool anotherInRun) {
        if (anotherInRun || !reader.AtEnd()) {
            progress.Count(host);
        }
    };
    if (host.StopRequested()) {
        countStoppingByte(false);
        return;
    }
    const std::int64_t eventsInterval = std::max(1, host.PendingEventsInterval());
    std::int64_t bytesBeforeEvents = eventsInterval;
    for (std::span<const std::uint8_t> run = reader.TakeRun(); !run.empty();
         run = reader.TakeRun()) {
        if (watches.Encoding != nullptr) [[unlikely]] {
            watches.Encoding->Look(run.data(), run.size());
        }
        if (watches.Text != nullptr) [[unlikely]] {
            watches.Text->Look(run.data(), run.size());
            if (watches.Text->Reason(false)) {
                return;
            }
        }
        const std::uint8_t* next = run.data();
        const std::uint8_t* const end = next + run.size();
        while (next != end) {
            const std::uint8_t* const limit =
                next + std::min<std::int64_t>(end - next, progress.BytesBeforeStep());
            const std::uint8_t* const done =
                converter.ConvertRun(next, limit, bytesBeforeEvents, writer);
            progress.Count(host, done - next);
            next = done;
            if (bytesBeforeEvents == 0) [[unlikely]] {
                bytesBeforeEvents = eventsInterval;
                host.ProcessPendingEvents();
                if (host.StopRequested()) {
                    countStoppingByte(next != end);
                    converter.Finish(writer);  // what was converted before the stop goes out
                    return;
                }
            }
        }
    }
    converter.Finish(writer);
    if (!size && !reader.WaitEnded()) {
        host.ShowProgress(100);  // the end of a stream of unknown length: all of it is read
    }
}

// While a read or a write waits for a pipe, a terminal or a socket, the window goes on handling
// its events as it does between blocks, and a stop ends the wait.
class TEventsWhileWaiting final : public TWaitHandler {
public:
    explicit TEventsWhileWaiting(TConversionHost& host) : FHost(host) {}

    bool KeepWaiting() override {
        FHost.ProcessPendingEvents();
        return !FHost.StopRequested();
    }

private:
    TConversionHost& FHost;
};

// Cleaning up after a failure: the first failure is the one the user must see.
void CloseQuietly(TTextFileReader& reader) noexcept {
    try {
        reader.CloseReader();
    } catch (...) {
    }
}

void CloseQuietly(TTextFileWriter& writer) noexcept {
    try {
        writer.CloseWriter();  // what converted before the failure still reaches the file
    } catch (...) {
    }
}

bool WritesWholeFile(const TConversionSettings& settings) noexcept {
    return settings.Output == TOutputTo::ReplacedInput ||
           settings.Output == TOutputTo::NewNamedFile;
}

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

// -p: the input's owner, group, bits, extended attributes and ACL on the output, before a byte
// of it is written, so that no right is ever wider than the input's for a moment.
int PreserveRights(const struct stat& input, int inputFile, int output) noexcept {
    struct stat target {};
    if (::fstat(output, &target) != 0 || !S_ISREG(target.st_mode)) {
        return 0;  // a device or a pipe keeps its own
    }
    return CopyRights(inputFile, input, output).Error;
}

// -p: the input's times, once the output's last byte is written.
int PreserveTimes(const struct stat& input, int output) noexcept {
    struct stat target {};
    if (::fstat(output, &target) != 0 || !S_ISREG(target.st_mode)) {
        return 0;
    }
    return CopyTimes(input, output);
}

// Opens the output; why it is left alone, where it is: a named output that is no longer what
// the checks found.
std::optional<TLeftAlone> OpenOutput(TTextFileWriter& writer, const TTextFileReader& reader,
                                     TCheckedRun& run, const TConversionSettings& settings,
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
            const struct stat* input = nullptr;
            struct stat inputState {};
            if (::fstat(reader.Descriptor(), &inputState) == 0) {
                input = &inputState;
            }
            std::variant<TFileDescriptor, TLeftAlone> opened =
                ConcerningFile(TFileRole::Output, [&] { return run.Output->Open(input); });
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
                throw EInOutError(SharingViolationCode, InOutErrorMessage(SharingViolationCode))
                    .About(TFileRole::Output);
            }
            [[fallthrough]];
        case TOutputTo::ReplacedInput:
            writer.OpenNewFile(replacement->TakeNewFile());
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<struct stat> StateOf(int descriptor) {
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
                                                const TFileReplacement* replacement) {
    if (check != nullptr) {
        if (const std::optional<TLeftAlone> reason = check->Reason(reader.AtEnd())) {
            return reason;
        }
        if (reader.AtEnd() && reader.HasBytesAfterEndMark()) {
            return TLeftAlone::DataAfterEndMark;
        }
    }
    if (replacement != nullptr && replacement->WrittenMeanwhile()) {
        return TLeftAlone::ChangedDuringTheRun;
    }
    if (atStart && !SameFileState(*atStart, *StateOf(reader.Descriptor()))) {
        return TLeftAlone::ChangedDuringTheRun;
    }
    return std::nullopt;
}

// How a copy ended, when no failure ended it.
struct TCopyEnd {
    bool Stopped = false;
    std::optional<TLeftAlone> LeftAlone = {};
    TFileRole Concerns = TFileRole::Unknown;  // the file LeftAlone is about, where it is known
    int PreserveError = 0;
    std::optional<TCharacterSet> Characters = {};
    std::int64_t InvalidBytes = 0;
};

// A plain file's text from where it stands to its first Ctrl+Z, looked at without moving it on.
void ScanPlainFile(int file, TEncodingScan& scan) {
    off_t offset = ::lseek(file, 0, SEEK_CUR);
    std::uint8_t block[64 * 1024];
    for (;;) {
        const ssize_t count = ::pread(file, block, sizeof block, offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw InOutErrorFromSystem(errno).About(TFileRole::Input);
        }
        const void* const mark = std::memchr(block, EndMark, static_cast<std::size_t>(count));
        const std::size_t text =
            mark != nullptr
                ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - block)
                : static_cast<std::size_t>(count);
        scan.Look(block, text);
        if (count == 0 || mark != nullptr) {
            break;
        }
        offset += count;
    }
    scan.Finish();
}

// The characters the copy folds by: those of the settings, or those found in the input. What is
// found whole is in the scan; otherwise the scan is to go on over the copy.
std::optional<TCharacterSet> FoldingCharacters(TTextFileReader& reader,
                                               const TConversionSettings& settings,
                                               TEncodingScan& scan, bool& scanned) {
    scanned = false;
    if (!settings.WholeCharacters || !settings.FindCharacters) {
        return settings.WholeCharacters;
    }
    if (reader.Identity().Kind() == TFileIdentity::TKind::Plain) {
        // UTF-8 first, Shift-JIS only where UTF-8 fails: most files are looked at once.
        scanned = true;
        scan = TEncodingScan(TCharacterSet::Utf8);
        ScanPlainFile(reader.Descriptor(), scan);
        if (scan.Valid(TCharacterSet::Utf8)) {
            return TCharacterSet::Utf8;
        }
        TEncodingScan shiftJis(TCharacterSet::ShiftJis);
        ScanPlainFile(reader.Descriptor(), shiftJis);
        if (shiftJis.Valid(TCharacterSet::ShiftJis) ||
            settings.WholeCharacters == TCharacterSet::ShiftJis) {
            scan = shiftJis;
            return shiftJis.Valid(TCharacterSet::ShiftJis) ? TCharacterSet::ShiftJis
                                                           : *settings.WholeCharacters;
        }
        return *settings.WholeCharacters;
    }
    TEncodingScan first;
    const std::span<const std::uint8_t> block = reader.PeekRun();
    first.Look(block.data(), block.size());
    if (block.empty()) {
        first.Finish();
    }
    return ChooseCharacterSet(first, *settings.WholeCharacters);
}

// A complete new file: its rights, then its place, now or with its group.
TCopyEnd PlaceNewFile(TConversionHost& host, std::unique_ptr<TFileReplacement>& replacement,
                      TTextFileWriter& writer, const TTextFileReader& reader,
                      const std::optional<struct stat>& input, const TConversionSettings& settings,
                      bool& waitsInGroup) {
    TCopyEnd end;
    end.LeftAlone = ConcerningFile(replacement->Role(), [&] {
        return replacement->Keep(writer.Release(), input ? &*input : nullptr);
    });
    if (end.LeftAlone) {
        return end;
    }
    if (settings.Preserve && input) {
        const int rights = PreserveRights(*input, reader.Descriptor(), replacement->NewFile());
        const int times = PreserveTimes(*input, replacement->NewFile());
        end.PreserveError = rights != 0 ? rights : times;
    }
    if (settings.Group != nullptr) {
        settings.Group->Add(std::move(replacement), settings.GroupTag);
        waitsInGroup = true;
        return end;
    }
    TReplacementGroup alone;
    alone.Add(std::move(replacement), 0);
    const TReplacementGroup::TResult result =
        alone.Commit([&] { return host.StopRequested(); }).front();
    switch (result.End) {
        case TReplacementGroup::TEnd::Committed:
            break;
        case TReplacementGroup::TEnd::Stopped:
            end.Stopped = true;
            break;
        case TReplacementGroup::TEnd::Changed:
            end.LeftAlone = TLeftAlone::ChangedDuringTheRun;
            break;
        case TReplacementGroup::TEnd::Failed:
            throw *result.Failure;
    }
    return end;
}

// The copy from opening to closing. A new file of a whole-file output takes its place only when
// the run was neither stopped nor had reason to leave the file alone, decided once, before it
// does.
TCopyEnd CopyFile(TConversionHost& host, TCheckedRun& run, TFileDescriptor openedInput,
                  TLineBreakStyle style, const TConversionSettings& settings,
                  std::unique_ptr<TFileReplacement>& replacement, bool& waitsInGroup) {
    TTextFileReader reader(settings.BlockSize);
    TTextFileWriter writer(settings.BlockSize);
    TEventsWhileWaiting events(host);
    reader.SetWaitHandler(&events);
    writer.SetWaitHandler(&events);
    const bool whole = WritesWholeFile(settings);
    TTextCheck check;
    int preserveError = 0;
    try {
        const std::optional<std::int64_t> size = OpenInput(
            host, reader, run.InputName, std::move(openedInput), settings, replacement.get());
        // What the input was when the copy began: to see it change, and for -p.
        std::optional<struct stat> input;
        if (reader.Identity().Kind() == TFileIdentity::TKind::Plain) {
            input = StateOf(reader.Descriptor());
        }
        TEncodingScan found;
        bool scanned = false;
        const std::optional<TCharacterSet> characters =
            FoldingCharacters(reader, settings, found, scanned);
        // Over the copy, the bytes of no character are counted of the folding set alone, by the
        // converter itself where it looks at every character.
        TLineBreakConverter converter(style, characters, settings.Columns);
        const bool scanCounts = characters && !scanned && !converter.CountsInvalidBytes();
        TEncodingScan scan = scanned ? found : TEncodingScan(characters);
        if (const std::optional<TLeftAlone> refusal =
                OpenOutput(writer, reader, run, settings, replacement.get())) {
            reader.CloseReader();
            return {.LeftAlone = refusal, .Concerns = TFileRole::Output};
        }
        if (settings.Preserve && input && !whole) {
            preserveError = PreserveRights(*input, reader.Descriptor(), writer.Descriptor());
        }
        host.SetStatusText(texts::StatusConverting);
        CopyBytes(host, reader, writer, converter, size,
                  {.Text = settings.TextOnly ? &check : nullptr,
                   .Encoding = scanCounts ? &scan : nullptr});
        if (scanCounts) {
            scan.Finish();
        }
        TCopyEnd end;
        end.Characters = characters;
        end.InvalidBytes = !characters             ? 0
                           : scanned || scanCounts ? scan.InvalidBytes(*characters)
                                                   : converter.InvalidBytes();
        if (whole) {
            end.LeftAlone = LeftAloneAfterReading(reader, settings.TextOnly ? &check : nullptr,
                                                  input, replacement.get());
            if (end.LeftAlone || host.StopRequested()) {
                end.Stopped = !end.LeftAlone;
                writer.Abandon();  // the new file goes, and the old one stays as it was
                reader.CloseReader();
                return end;
            }
            const TCopyEnd placed =
                PlaceNewFile(host, replacement, writer, reader, input, settings, waitsInGroup);
            end.Stopped = placed.Stopped;
            end.LeftAlone = placed.LeftAlone;
            end.PreserveError = placed.PreserveError;
            reader.CloseReader();
            return end;
        }
        if (settings.Preserve && input) {
            writer.Flush();
            const int times = PreserveTimes(*input, writer.Descriptor());
            end.PreserveError = preserveError != 0 ? preserveError : times;
        }
        reader.CloseReader();
        writer.CloseWriter();
        // Also a stop in the events after the last byte, or during the wait for the output's room.
        end.Stopped = host.StopRequested();
        return end;
    } catch (...) {
        if (reader.IsOpen()) {
            CloseQuietly(reader);
        }
        if (whole) {
            writer.Abandon();  // the old file stays as it was
        } else if (writer.IsOpen()) {
            CloseQuietly(writer);
        }
        throw;
    }
}

TRunOutcome ConvertAndReport(TConversionHost& host, const TConversionSettings& settings) {
    std::variant<TRunOutcome, TCheckedRun> checked = CheckNames(host, settings);
    if (const TRunOutcome* refused = std::get_if<TRunOutcome>(&checked)) {
        return *refused;
    }
    TCheckedRun& run = std::get<TCheckedRun>(checked);
    if (settings.AfterTheChecks) {
        settings.AfterTheChecks();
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
        if (settings.Output == TOutputTo::NewNamedFile && !S_ISREG(StateOf(input.Get())->st_mode)) {
            return TRunOutcome::Left(TLeftAlone::NotAPlainFile, 0, TFileRole::Input);
        }
    }
    // The file that a whole-file output replaces, and what its rules say, before anything shows.
    std::unique_ptr<TFileReplacement> replacement;
    if (WritesWholeFile(settings)) {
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
        // What a killed run left in this folder goes, once a run.
        if (settings.Group != nullptr) {
            settings.Group->ClearLeftoversIn(replacement->Folder());
        } else {
            ClearLeftovers(replacement->Folder());
        }
    }
    host.SetRunning(true);
    const TLineBreakStyle style = host.GetOutputStyle();
    bool waitsInGroup = false;
    const TCopyEnd copy =
        CopyFile(host, run, std::move(input), style, settings, replacement, waitsInGroup);
    if (copy.LeftAlone) {
        host.ShowProgress(0);
        return TRunOutcome::Left(*copy.LeftAlone, 0, copy.Concerns);
    }
    if (copy.Stopped) {
        host.MakeSound(TBeepKind::Information);
        host.ShowProgress(0);
        host.SetStatusText(texts::StatusStopped);
        return {TRunEnd::Stopped};
    }
    host.SetStatusText(texts::StatusComplete);
    host.MakeSound(TBeepKind::Information);
    host.ShowNotice(texts::RunComplete);
    TRunOutcome outcome{waitsInGroup ? TRunEnd::Converted : TRunEnd::Completed};
    outcome.PreserveError = copy.PreserveError;
    outcome.Characters = copy.Characters;
    outcome.InvalidBytes = copy.InvalidBytes;
    return outcome;
}

}  // namespace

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

int ProgressPercent(std::int64_t bytesRead, std::int64_t size) noexcept {
    if (size <= 0) {
        return 100;  // the input grew after it was measured empty
    }
    if (bytesRead <= 0) {
        return 0;
    }
    const TWideCount percent =
        static_cast<TWideCount>(bytesRead) * 100 / static_cast<TWideCount>(size);
    return percent > static_cast<TWideCount>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(percent);
}

}  // namespace kalvento
