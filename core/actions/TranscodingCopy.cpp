/*
 * Drives the one-pass transcoding copy. Input runs go through the transcoding pass, whose output
 * the convert callback hands to the text check and then to the line-break converter. The converter
 * writes into the file writer, directly or through a TEndsSink when the last line break is to
 * change. Progress, the host's events and stop requests are all handled inside that flow.
 */
#include "core/actions/TranscodingCopy.h"

#include <algorithm>
#include <span>
#include <type_traits>

#include "core/actions/ProgressSteps.h"
#include "core/actions/TextEndsSink.h"

namespace kalvento {

namespace {

template <class TSink>
std::optional<TLeftAlone> CopyInto(TConversionHost& host, TTextFileReader& reader, TSink& writer,
                                   TTranscodingPass& pass, TLineBreakConverter& converter,
                                   std::optional<std::int64_t> size, TTextCheck* text,
                                   const TCopyEnds& ends) {
    TProgressSteps progress(size);
    // Count takes at most BytesBeforeStep() bytes at a time, so each run is split at every step it
    // crosses.
    const auto countRead = [&](std::int64_t bytes) {
        while (bytes > 0) {
            const std::int64_t step = std::min(bytes, progress.BytesBeforeStep());
            progress.Count(host, step);
            bytes -= step;
        }
    };
    if (host.StopRequested()) {
        return std::nullopt;
    }
    // The input's first four bytes, for a UTF-32 mark.
    TTextCheck start;
    std::size_t startSeen = 0;
    // Kept at 1 or more, so the countdown always starts positive whatever the host gives.
    const std::int64_t eventsInterval = std::max(1, host.PendingEventsInterval());
    std::int64_t bytesBeforeEvents = eventsInterval;
    bool ended = false;  // by a stop, or by the text check
    // Returning false stops the pass. ConvertRun lowers bytesBeforeEvents as it writes; at 0 the
    // events run and the countdown restarts.
    const auto convert = [&](const std::uint8_t* data, std::size_t count) {
        if (text != nullptr) [[unlikely]] {
            text->Look(data, count);
            if (text->Reason(false)) {
                ended = true;
                return false;
            }
        }
        const std::uint8_t* next = data;
        const std::uint8_t* const end = data + count;
        while (next != end) {
            next = converter.ConvertRun(next, end, bytesBeforeEvents, writer);
            if (bytesBeforeEvents == 0) [[unlikely]] {
                bytesBeforeEvents = eventsInterval;
                host.ProcessPendingEvents();
                if (host.StopRequested()) {
                    ended = true;
                    return false;
                }
            }
        }
        return true;
    };
    for (std::span<const std::uint8_t> run = reader.TakeRun(); !run.empty() && !ended;
         run = reader.TakeRun()) {
        if (text != nullptr && startSeen < 4) [[unlikely]] {
            const std::size_t taken = std::min<std::size_t>(4 - startSeen, run.size());
            start.Look(run.data(), taken);
            startSeen += taken;
            // Reason is told the start is complete only once four bytes were seen, so a mark split
            // over several runs is still found. The copy then returns before anything more is
            // converted.
            if (start.Reason(startSeen == 4) == TLeftAlone::Utf32) {
                return TLeftAlone::Utf32;
            }
        }
        if (!pass.Look(run.data(), run.size(), convert)) {
            break;
        }
        countRead(static_cast<std::int64_t>(run.size()));
        if (pass.Refused()) [[unlikely]] {
            // Nothing is converted any more, so the events come here.
            host.ProcessPendingEvents();
            if (host.StopRequested()) {
                return std::nullopt;
            }
        }
    }
    if (!ended) {
        pass.Finish(convert);
    }
    // Ended without a stop means the text check found its reason. The converter's held output is
    // dropped, and the reason stays with the check rather than in the return value.
    if (ended && !host.StopRequested()) {
        return std::nullopt;  // left alone: nothing more is written
    }
    converter.Finish(writer);  // what was converted before the end or the stop goes out
    // Only a TEndsSink has an end to finish. A stopped copy skips it and keeps the output's end as
    // it was written.
    if constexpr (!std::is_same_v<TSink, TTextFileWriter>) {
        if (!ended) {
            writer.Finish(ends.FinalLineBreak);
        }
    }
    if (!ended && !size && !reader.WaitEnded()) {
        host.ShowProgress(100);  // the end of a stream of unknown length: all of it is read
    }
    return std::nullopt;
}

}  // namespace

std::optional<TLeftAlone> CopyTranscoding(TConversionHost& host, TTextFileReader& reader,
                                          TTextFileWriter& writer, TTranscodingPass& pass,
                                          TLineBreakConverter& converter,
                                          std::optional<std::int64_t> size, TTextCheck* text,
                                          const TCopyEnds& ends) {
    // Keep needs no look at the output's end, so the converter writes straight to the file writer.
    if (ends.FinalLineBreak == TFinalLineBreak::Keep) {
        return CopyInto(host, reader, writer, pass, converter, size, text, ends);
    }
    TEndsSink sink(writer, ends.FinalLineBreak, ends.Style);
    return CopyInto(host, reader, sink, pass, converter, size, text, ends);
}

}  // namespace kalvento
