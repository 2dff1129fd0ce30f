#include "core/actions/CopyLoop.h"

#include <algorithm>
#include <span>

#include "core/actions/ProgressSteps.h"

namespace kalvento {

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

}  // namespace kalvento
