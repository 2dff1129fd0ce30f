#include "core/actions/CopyLoop.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "core/actions/ProgressSteps.h"

namespace kalvento {

namespace {

// The writer, seen through what the output's last bytes are: every CR and LF of a conversion's
// output is a line break of its style, so the last byte tells whether the text ends with one.
// Taking them away, it holds back the line breaks written last until a byte follows them: the
// stretches then go through a room of its own, since the converter writes line breaks into them.
class TEndsSink {
public:
    TEndsSink(TTextFileWriter& writer, const TCopyEnds& ends) noexcept
        : FWriter(writer), FRemove(ends.FinalLineBreak == TFinalLineBreak::Remove) {
        const std::string_view lineBreak = LineBreakSequence(ends.Style);
        FBreakSize = lineBreak.size();
        std::memcpy(FBreak, lineBreak.data(), FBreakSize);
    }

    std::uint8_t* StretchRoom() noexcept { return FRemove ? FRoom : FWriter.StretchRoom(); }
    void CommitStretch(std::size_t size) {
        if (size == 0) {
            return;
        }
        const std::uint8_t* const room = FRemove ? FRoom : FWriter.StretchRoom();
        if (!FRemove) {
            FWriter.CommitStretch(size);
        } else {
            // The line breaks at the stretch's end wait; those before its last other byte go.
            std::size_t kept = size;
            while (kept > 0 && (room[kept - 1] == CR || room[kept - 1] == LF)) {
                --kept;
            }
            if (kept > 0) {
                WriteHeldBreaks();
                FWriter.AppendBytes(room, kept);
            }
            FHeldBreaks += static_cast<std::int64_t>((size - kept) / FBreakSize);
        }
        FWritten = true;
        FEndsWithBreak = room[size - 1] == CR || room[size - 1] == LF;
    }
    void AppendLineBreak(const std::uint8_t (&bytes)[2], std::size_t size) {
        if (FRemove) {
            ++FHeldBreaks;
        } else {
            FWriter.AppendLineBreak(bytes, size);
        }
        FWritten = true;
        FEndsWithBreak = true;
    }

    // The end of the text: the last line gets its line break, or those held back are dropped.
    void Finish(TFinalLineBreak finalLineBreak) {
        if (finalLineBreak == TFinalLineBreak::Add && FWritten && !FEndsWithBreak) {
            FWriter.AppendBytes(FBreak, FBreakSize);
        }
    }

private:
    void WriteHeldBreaks() {
        for (; FHeldBreaks > 0; --FHeldBreaks) {
            FWriter.AppendBytes(FBreak, FBreakSize);
        }
    }

    TTextFileWriter& FWriter;
    bool FRemove;
    std::uint8_t FBreak[2] = {};
    std::size_t FBreakSize = 0;
    bool FWritten = false;
    bool FEndsWithBreak = false;
    std::int64_t FHeldBreaks = 0;
    alignas(64) std::uint8_t FRoom[LongestStretch + ScanSlack] = {};
};

template <class TSink>
void CopyRuns(TConversionHost& host, TTextFileReader& reader, TSink& sink,
              TLineBreakConverter& converter, std::optional<std::int64_t> size,
              const TCopyWatches& watches, const TCopyEnds& ends) {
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
    if (ends.Mark == TByteOrderMark::Add) {
        // Converted as if the text began with it: a fold counts it as it counts a file's own.
        alignas(64) static constexpr std::uint8_t Mark[sizeof Utf8Mark + ScanSlack] = {
            Utf8Mark[0], Utf8Mark[1], Utf8Mark[2]};
        std::int64_t budget = sizeof Utf8Mark;
        converter.ConvertRun(Mark, Mark + sizeof Utf8Mark, budget, sink);
    }
    bool atStart = true;
    for (std::span<const std::uint8_t> run = reader.TakeRun(); !run.empty();
         run = reader.TakeRun()) {
        if (std::exchange(atStart, false) && ends.Mark == TByteOrderMark::Remove &&
            run.size() >= sizeof Utf8Mark &&
            std::memcmp(run.data(), Utf8Mark, sizeof Utf8Mark) == 0) {
            for (std::size_t byte = 0; byte < sizeof Utf8Mark; ++byte) {
                progress.Count(host);  // read, and never written
            }
            run = run.subspan(sizeof Utf8Mark);
        }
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
                converter.ConvertRun(next, limit, bytesBeforeEvents, sink);
            progress.Count(host, done - next);
            next = done;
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
    if (ends.FinalLineBreak == TFinalLineBreak::Keep) {
        CopyRuns(host, reader, writer, converter, size, watches, ends);
        return;
    }
    TEndsSink sink(writer, ends);
    CopyRuns(host, reader, sink, converter, size, watches, ends);
}

}  // namespace kalvento
