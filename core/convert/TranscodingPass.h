#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/convert/TextPosition.h"
#include "core/convert/Transcoder.h"
#include "core/convert/TranscodingReport.h"
#include "core/text/TextBuffer.h"

namespace kalvento {

// The transcoder over a whole text, piece by piece, with the place of its first fault: what a
// conversion, a check and a look ahead share. The written text goes to a consumer a piece at a
// time, each with ScanSlack readable bytes behind it; without replacement, only the text before
// the first fault goes there, since what follows it would be written with a loss.
class TTranscodingPass {
public:
    // The most input bytes transcoded at once: the written piece stays in the caches.
    static constexpr std::size_t Piece = 16 * 1024;

    TTranscodingPass(TTextEncoding from, TCharacterSet to, TByteOrderMark mark, bool replace,
                     TKernel kernel = ChosenKernel())
        : FTranscoder(from, to, mark, replace, kernel),
          FPosition(to),
          FReplace(replace),
          FBuffer(TTranscoder::RoomFor(Piece), ScanSlack) {}

    // The next bytes of the input. `take(data, size)` gets each written piece and returns false
    // to end the pass; so does Look then.
    template <class TTake>
    bool Look(const std::uint8_t* data, std::size_t size, TTake&& take) {
        while (size > 0) {
            const std::size_t piece = std::min(size, Piece);
            if (!Hand(FTranscoder.Convert(data, piece, FBuffer.Data()), take)) {
                return false;
            }
            data += piece;
            size -= piece;
        }
        return true;
    }

    // The end of the input.
    template <class TTake>
    bool Finish(TTake&& take) {
        return Hand(FTranscoder.Finish(FBuffer.Data()), take);
    }

    const TTranscoder& Transcoder() const noexcept { return FTranscoder; }

    // Whether the text cannot be written without a loss, so far.
    bool Refused() const noexcept { return !FReplace && FTranscoder.Faults() > 0; }

    TTranscodingReport Report() const noexcept {
        return {FTranscoder.From(),
                FTranscoder.To(),
                FTranscoder.Faults(),
                FTranscoder.FirstFault(),
                FFirstPlace.value_or(TTextPlace{}),
                FReplace,
                FTranscoder.Changed()};
    }

private:
    template <class TTake>
    bool Hand(std::size_t written, TTake&& take) {
        const std::uint8_t* text = FBuffer.Data();
        const std::int64_t start = FHanded;
        FHanded += static_cast<std::int64_t>(written);
        std::size_t usable = written;  // the bytes worth writing
        if (!FFirstPlace) {
            // The byte-order mark written first is no character of the first line.
            const std::size_t mark =
                start == 0 && FTranscoder.MarkWritten() ? std::min<std::size_t>(3, written) : 0;
            const std::optional<std::int64_t> fault = FTranscoder.FirstFaultAt();
            if (fault && *fault <= FHanded) {
                const auto offset = static_cast<std::size_t>(*fault - start);
                FFirstPlace = FPosition.PlaceOf(text + mark, offset - std::min(offset, mark));
                usable = FReplace ? written : offset;
            } else {
                FPosition.Look(text + mark, written - mark);
            }
        } else if (!FReplace) {
            usable = 0;
        }
        return usable == 0 || take(text, usable);
    }

    TTranscoder FTranscoder;
    TTextPosition FPosition;
    bool FReplace;
    TBlockBuffer FBuffer;
    std::int64_t FHanded = 0;  // bytes written by the transcoder so far
    std::optional<TTextPlace> FFirstPlace = {};
};

}  // namespace kalvento
