#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/file/TextFileWriter.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextBuffer.h"
#include "core/text/TextEnds.h"

namespace kalvento {

// The writer, seen through what the output's last bytes are: every CR and LF of a conversion's
// output is a line break of its style, so the last byte tells whether the text ends with one.
// Taking them away, it holds back the line breaks written last until a byte follows them: the
// stretches then go through a room of its own, since the converter writes line breaks into them.
class TEndsSink {
public:
    TEndsSink(TTextFileWriter& writer, TFinalLineBreak finalLineBreak,
              TLineBreakStyle style) noexcept
        : FWriter(writer), FRemove(finalLineBreak == TFinalLineBreak::Remove) {
        const std::string_view lineBreak = LineBreakSequence(style);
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

}  // namespace kalvento
