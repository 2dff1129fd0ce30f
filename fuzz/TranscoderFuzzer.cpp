// The transcoder on any bytes: its first byte chooses the encodings, the mark and replacement,
// and the piece size; the rest is the text. A text read in pieces is written as it is whole,
// with the same faults at the same place; what is written reads back in the written encoding
// without a fault when faults are replaced; Shift-JIS written from another encoding reads back
// into the same bytes;
// and valid UTF-8 written as UTF-8 is copied as it is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/convert/TranscodingPass.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace kalvento;

struct TResult {
    std::string Text;
    TTranscodingReport Report;
};

TResult Transcode(const std::uint8_t* data, std::size_t size, TTextEncoding from, TCharacterSet to,
                  TByteOrderMark mark, bool replace, std::size_t piece) {
    TTranscodingPass pass(from, to, mark, replace);
    TResult result;
    const auto take = [&](const std::uint8_t* text, std::size_t length) {
        result.Text.append(reinterpret_cast<const char*>(text), length);
        return true;
    };
    for (std::size_t at = 0; at < size; at += piece) {
        pass.Look(data + at, std::min(piece, size - at), take);
    }
    pass.Finish(take);
    result.Report = pass.Report();
    return result;
}

TResult Transcode(const std::string& text, TTextEncoding from, TCharacterSet to) {
    return Transcode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), from, to,
                     TByteOrderMark::Keep, false, text.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const auto from = static_cast<TTextEncoding>(choice % 5);
    const TCharacterSet to = (choice / 5) % 2 == 0 ? TCharacterSet::Utf8 : TCharacterSet::ShiftJis;
    const bool replace = (choice / 10) % 2 == 1;
    const TByteOrderMark mark = (choice / 20) % 3 == 0      ? TByteOrderMark::Keep
                                : (choice / 20) % 3 == 1    ? TByteOrderMark::Remove
                                : to == TCharacterSet::Utf8 ? TByteOrderMark::Add
                                                            : TByteOrderMark::Keep;
    const std::size_t piece = 1 + (choice / 60) % 4 * 3;  // 1, 4, 7 or 10 bytes
    ++data;
    --size;
    const TResult whole = Transcode(data, size, from, to, mark, replace, size + 1);
    const TResult pieces = Transcode(data, size, from, to, mark, replace, piece);
    KALVENTO_FUZZ_CHECK(whole.Text == pieces.Text);
    KALVENTO_FUZZ_CHECK(whole.Report == pieces.Report);
    KALVENTO_FUZZ_CHECK(whole.Report.FirstPlace.Line >= 1 && whole.Report.FirstPlace.Column >= 1);
    const TTextEncoding written =
        to == TCharacterSet::Utf8 ? TTextEncoding::Utf8 : TTextEncoding::ShiftJis;
    if (replace || whole.Report.Faults == 0) {
        // Whole characters of the written encoding, nothing else.
        const TResult again = Transcode(whole.Text, written, to);
        KALVENTO_FUZZ_CHECK(again.Report.Faults == 0);
        if (to == TCharacterSet::ShiftJis && from != TTextEncoding::ShiftJis) {
            // Written by the choice of Windows, unlike Shift-JIS read, which keeps its codes.
            const TResult utf8 =
                Transcode(whole.Text, TTextEncoding::ShiftJis, TCharacterSet::Utf8);
            KALVENTO_FUZZ_CHECK(Transcode(utf8.Text, TTextEncoding::Utf8, to).Text == whole.Text);
        }
    }
    if (from == TTextEncoding::Utf8 && to == TCharacterSet::Utf8 && mark == TByteOrderMark::Keep &&
        whole.Report.Faults == 0) {
        // Valid UTF-8 written as UTF-8 is copied byte for byte.
        KALVENTO_FUZZ_CHECK(whole.Text == std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
