#include "tests/support/ConvertWhole.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/convert/LineBreakConverter.h"
#include "core/text/TextBuffer.h"
#include "tests/support/ByteRule.h"

namespace kalvento::testing {

std::string ConvertWhole(std::string_view input, TLineBreakStyle style, int width) {
    TByteRule converter(style, width);
    std::string output;
    for (const char byte : input) {
        const TConvertedBytes converted = converter.ConvertByte(static_cast<std::uint8_t>(byte));
        if (converted.Size() > 3) {  // nothing, a break, the byte, or a break and the byte
            throw std::logic_error("one input byte became more than three output bytes");
        }
        output += converted.ToString();
    }
    return output;
}

namespace {

// What the conversion appends to, as a string with the room behind it that a writer has.
struct TStringSink {
    std::string Bytes;
    std::uint8_t* StretchRoom() {
        Room.assign(LongestStretch + ScanSlack, '\xEE');
        return reinterpret_cast<std::uint8_t*>(Room.data());
    }
    void CommitStretch(std::size_t size) { Bytes.append(Room, 0, size); }
    void AppendLineBreak(const std::uint8_t (&bytes)[2], std::size_t size) {
        Bytes.append(reinterpret_cast<const char*>(bytes), size);
    }

private:
    std::string Room;
};

}  // namespace

std::string ConvertWholeCharacters(std::string_view input, TLineBreakStyle style,
                                   TCharacterSet characters, bool columns, int width) {
    const std::string_view lineBreak = LineBreakSequence(style);
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    std::string output;
    std::size_t column = 0;
    bool afterCarriageReturn = false;
    std::size_t at = 0;
    if (characters == TCharacterSet::Utf8 && input.starts_with("\xEF\xBB\xBF")) {
        output = input.substr(0, 3);
        at = 3;
    }
    for (; at < input.size();) {
        const char byte = input[at];
        if (byte == LF || byte == CR) {
            if (!(byte == LF && afterCarriageReturn)) {
                output += lineBreak;
            }
            afterCarriageReturn = byte == CR;
            column = 0;
            ++at;
            continue;
        }
        afterCarriageReturn = false;
        const std::size_t length = CharacterLength(characters, bytes + at, input.size() - at, true);
        const std::size_t columnsTaken =
            columns && characters == TCharacterSet::Utf8 && length > 1
                ? static_cast<std::size_t>(Utf8CharacterColumns(bytes + at, length))
                : length;
        if (width > 0 && column > 0 && columnsTaken > 0 &&
            column + columnsTaken > static_cast<std::size_t>(width)) {
            output += lineBreak;
            column = 0;
        }
        output.append(input.substr(at, length));
        column += columnsTaken;
        at += length;
    }
    return output;
}

std::string ConvertInRuns(std::string_view input, TLineBreakStyle style, std::size_t blockSize,
                          std::int64_t budget, const TFolding& folding, TKernel kernel) {
    const std::optional<TCharacterSet> characters = folding.Characters;
    TLineBreakConverter converter(style, characters, folding.Columns, folding.Width, kernel);
    TByteRule reference(style, folding.Width);  // one byte at a time, in step with the runs
    TStringSink sink;
    std::int64_t left = budget;
    for (std::size_t start = 0; start < input.size(); start += blockSize) {
        // A block as a reader holds it: its bytes, then the room behind them that may be read,
        // filled with line breaks that must never count.
        const std::string_view bytes = input.substr(start, blockSize);
        std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
        block.resize(bytes.size() + ScanSlack, 0x0A);
        const std::uint8_t* next = block.data();
        const std::uint8_t* const end = next + bytes.size();
        while (next != end) {
            const std::int64_t before = left;
            const std::uint8_t* const done = converter.ConvertRun(next, end, left, sink);
            // By the rule, those bytes have as many results with bytes as the budget spent, the
            // last of them at the byte where the budget ran out.
            std::int64_t withBytes = 0;
            bool lastHadBytes = false;
            for (const std::uint8_t* byte = next; byte != done; ++byte) {
                lastHadBytes = !reference.ConvertByte(*byte).Empty();
                withBytes += lastHadBytes ? 1 : 0;
            }
            const bool spentElsewhere = withBytes != before - left ||
                                        (left == 0 && !lastHadBytes) || (left > 0 && done != end);
            if ((done == next && left > 0) || (!characters && spentElsewhere)) {
                throw std::logic_error("the run-based path spent its budget at another byte");
            }
            next = done;
            if (left == 0) {
                left = budget;  // a round of events
            }
        }
    }
    converter.Finish(sink);
    return sink.Bytes;
}

}  // namespace kalvento::testing
