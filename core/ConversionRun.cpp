#include "ConversionRun.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "CoreTexts.h"
#include "FileQueries.h"
#include "LineBreakConverter.h"
#include "TextFileReader.h"
#include "TextFileWriter.h"

namespace kalvento {

namespace {

__extension__ using TWideCount = unsigned __int128;  // counts times 100 need more than 64 bits

// The first count whose percentage is at least the given one.
std::int64_t FirstCountShowing(int percent, std::int64_t size) noexcept {
    const TWideCount scaled = static_cast<TWideCount>(percent) * static_cast<TWideCount>(size);
    return static_cast<std::int64_t>((scaled + 99) / 100);
}

// Tells the per-byte path with one comparison when the percentage shown has to change, so the
// host hears each value once and no byte pays for a division.
class TProgressSteps {
public:
    explicit TProgressSteps(std::int64_t size) noexcept : FSize(size) {}

    bool Reached(std::int64_t bytesRead) const noexcept { return bytesRead >= FNext; }

    // Out of line: a hundred calls a run, and inlined it would take registers from every byte.
    [[gnu::noinline]] int Advance(std::int64_t bytesRead) noexcept {
        const int percent = ProgressPercent(bytesRead, FSize);
        FNext = percent >= 100 ? std::numeric_limits<std::int64_t>::max()
                               : FirstCountShowing(percent + 1, FSize);
        return percent;
    }

private:
    std::int64_t FSize;
    std::int64_t FNext = 1;
};

void Refuse(TConversionHost& host, TBeepKind sound, std::string_view text) {
    host.MakeSound(sound);
    host.ShowNotice(text);
}

// The checks before anything changes, in their order; false when the run ends here.
bool NamesAccepted(TConversionHost& host, std::string& inputName, std::string& outputName) {
    inputName = host.GetInputName();
    if (inputName.empty()) {
        Refuse(host, TBeepKind::Warning, texts::InputNameMissing);
        return false;
    }
    outputName = host.GetOutputName();
    if (outputName.empty()) {
        Refuse(host, TBeepKind::Question, texts::OutputNameMissing);
        return false;
    }
    if (inputName == outputName) {
        Refuse(host, TBeepKind::Question, texts::SameNames);
        return false;
    }
    if (!IsExistingFile(inputName)) {
        Refuse(host, TBeepKind::Question, texts::InputFileMissing);
        return false;
    }
    if (IsExistingFile(outputName)) {
        host.MakeSound(TBeepKind::Question);
        // A box closed without an answer is no consent to replace the file.
        return host.AskYesNo(texts::OutputExistsQuestion(outputName)) == TQuestionAnswer::Yes;
    }
    return true;
}

// The per-byte path. A stop can only arrive while events are handled, so the flag is read
// after each round of events rather than asked for on every byte.
void CopyBytes(TConversionHost& host, TTextFileReader& reader, TTextFileWriter& writer,
               TLineBreakConverter converter, std::int64_t size) {
    TProgressSteps progress(size);
    std::int64_t bytesRead = 0;
    bool stopRequested = host.StopRequested();
    const int eventsInterval = std::max(1, host.PendingEventsInterval());
    int bytesBeforeEvents = eventsInterval;
    std::uint8_t byte = 0;
    while (reader.ReadNext(byte)) {
        ++bytesRead;
        if (progress.Reached(bytesRead)) [[unlikely]] {
            host.ShowProgress(progress.Advance(bytesRead));
        }
        if (stopRequested) {
            break;  // the byte is counted but not written
        }
        const TConvertedBytes converted = converter.ConvertByte(byte);
        if (converted.Empty()) {
            continue;
        }
        writer.AppendPacked(converted.Packed(), converted.Size());
        if (--bytesBeforeEvents == 0) [[unlikely]] {
            bytesBeforeEvents = eventsInterval;
            host.ProcessPendingEvents();
            stopRequested = host.StopRequested();
        }
    }
}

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

void CopyFile(TConversionHost& host, const std::string& inputName, const std::string& outputName,
              const TLineBreakConverter& converter) {
    TTextFileReader reader;
    TTextFileWriter writer;
    try {
        reader.OpenForReading(inputName);
        const std::int64_t size = QueryFileSize(inputName);
        reader.CloseReader();
        host.ShowProgress(0);
        reader.OpenForReading(inputName);
        writer.CreateForWriting(outputName);
        host.SetStatusText(texts::StatusConverting);
        CopyBytes(host, reader, writer, converter, size);
        reader.CloseReader();
        writer.CloseWriter();
    } catch (...) {
        if (reader.IsOpen()) {
            CloseQuietly(reader);
        }
        if (writer.IsOpen()) {
            CloseQuietly(writer);
        }
        throw;
    }
}

void ConvertAndReport(TConversionHost& host) {
    std::string inputName;
    std::string outputName;
    if (!NamesAccepted(host, inputName, outputName)) {
        return;
    }
    host.SetRunning(true);
    const TLineBreakConverter converter(host.GetOutputStyle());
    CopyFile(host, inputName, outputName, converter);
    if (host.StopRequested()) {
        host.MakeSound(TBeepKind::Information);
        host.ShowProgress(0);
        host.SetStatusText(texts::StatusStopped);
    } else {
        host.SetStatusText(texts::StatusComplete);
        host.MakeSound(TBeepKind::Information);
        host.ShowNotice(texts::RunComplete);
    }
}

}  // namespace

void RunConversion(TConversionHost& host) {
    host.ClearStopRequest();
    try {
        ConvertAndReport(host);
    } catch (...) {
        host.SetRunning(false);  // a failed run leaves the window usable
        throw;
    }
    host.SetRunning(false);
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
