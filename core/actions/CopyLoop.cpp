/*
 * Copies a reader's input through the line-break converter into a writer, adding or removing a
 * UTF-8 byte-order mark and counting progress in steps. Pending events are processed every few
 * bytes, and the copy stops at a request. When the final line break is not kept, a TEndsSink sits
 * between the converter and the writer. Optional watches look at each run first and can end the
 * copy before that run is converted.
 */
#include "core/actions/CopyLoop.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "core/actions/ProgressSteps.h"
#include "core/actions/TextEndsSink.h"

namespace kalvento {

namespace {

// Templated on the sink so that the plain writer and the TEndsSink share one loop.
template <class TSink>
void CopyRuns(TConversionHost& host, TTextFileReader& reader, TSink& sink,
              TLineBreakConverter& converter, std::optional<std::int64_t> size,
              const TCopyWatches& watches, const TCopyEnds& ends) {
    TProgressSteps progress(size);
    // Counts the byte a stop interrupts only when input remains, in this run or in the reader.
    const auto countStoppingByte = [&](bool anotherInRun) {
        if (anotherInRun || !reader.AtEnd()) {
            progress.Count(host);
        }
    };
    if (host.StopRequested()) {
        countStoppingByte(false);
        return;
    }
    // An interval of at least 1 keeps the events budget above zero at its start.
    const std::int64_t eventsInterval = std::max(1, host.PendingEventsInterval());
    std::int64_t bytesBeforeEvents = eventsInterval;
    if (ends.Mark == TByteOrderMark::Add) {
        // Converted as if the text began with it: a fold counts it as it counts a file's own.
        alignas(64) static constexpr std::uint8_t Mark[sizeof Utf8Mark + ScanSlack] = {
            Utf8Mark[0], Utf8Mark[1], Utf8Mark[2]};
        // A separate budget, so the mark never uses up bytes of the events interval.
        std::int64_t budget = sizeof Utf8Mark;
        converter.ConvertRun(Mark, Mark + sizeof Utf8Mark, budget, sink);
    }
    bool atStart = true;
    for (std::span<const std::uint8_t> run = reader.TakeRun(); !run.empty();
         run = reader.TakeRun()) {
        // Only the first run is checked, so only a mark lying wholly inside it is removed.
        if (std::exchange(atStart, false) && ends.Mark == TByteOrderMark::Remove &&
            run.size() >= sizeof Utf8Mark &&
            std::memcmp(run.data(), Utf8Mark, sizeof Utf8Mark) == 0) {
            for (std::size_t byte = 0; byte < sizeof Utf8Mark; ++byte) {
                progress.Count(host);  // read, and never written
            }
            run = run.subspan(sizeof Utf8Mark);
        }
        // With EndAtNoUtf8, the first run that shows the input is not UTF-8 ends the copy
        // unconverted.
        if (watches.Encoding != nullptr) [[unlikely]] {
            watches.Encoding->Look(run.data(), run.size());
            if (watches.EndAtNoUtf8 && !watches.Encoding->Valid(TCharacterSet::Utf8)) {
                return;
            }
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
            // Bounding each conversion by the bytes left in the current step lets every progress
            // step be counted exactly.
            const std::uint8_t* const limit =
                next + std::min<std::int64_t>(end - next, progress.BytesBeforeStep());
            const std::uint8_t* const done =
                converter.ConvertRun(next, limit, bytesBeforeEvents, sink);
            progress.Count(host, done - next);
            next = done;
            // ConvertRun lowers the budget as it consumes bytes and returns early when it reaches
            // zero.
            if (bytesBeforeEvents == 0) [[unlikely]] {
                bytesBeforeEvents = eventsInterval;
                host.ProcessPendingEvents();
                if (host.StopRequested()) {
                    countStoppingByte(next != end);
                    converter.Finish(sink);  // what was converted before the stop goes out
                    return;
                }
            }
        }
    }
    converter.Finish(sink);
    // The writer itself takes no final-line-break handling; only the TEndsSink applies it.
    if constexpr (!std::is_same_v<TSink, TTextFileWriter>) {
        sink.Finish(ends.FinalLineBreak);
    }
    if (!size && !reader.WaitEnded()) {
        host.ShowProgress(100);  // the end of a stream of unknown length: all of it is read
    }
}

}  // namespace

void CopyBytes(TConversionHost& host, TTextFileReader& reader, TTextFileWriter& writer,
               TLineBreakConverter& converter, std::optional<std::int64_t> size,
               const TCopyWatches& watches, const TCopyEnds& ends) {
    // Keeping the final line break needs no sink between the converter and the writer.
    if (ends.FinalLineBreak == TFinalLineBreak::Keep) {
        CopyRuns(host, reader, writer, converter, size, watches, ends);
        return;
    }
    TEndsSink sink(writer, ends.FinalLineBreak, ends.Style);
    CopyRuns(host, reader, sink, converter, size, watches, ends);
}

}  // namespace kalvento
