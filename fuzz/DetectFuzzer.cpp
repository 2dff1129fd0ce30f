// Checks the analysis's verdict against a plain search: the first byte picks the lead-byte set,
// the rest is the sample.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/actions/LineBreakAnalysis.h"
#include "fuzz/FuzzCheck.h"

using namespace kalvento;

namespace {

// The verdict when no byte counts as the second byte of a character.
std::optional<TLineBreakStyle> PlainVerdict(std::string_view text) {
    if (text.find("\r\n") != std::string_view::npos) {
        return TLineBreakStyle::MsDos;
    }
    if (text.find('\r') != std::string_view::npos) {
        return TLineBreakStyle::Macintosh;
    }
    if (text.find('\n') != std::string_view::npos) {
        return TLineBreakStyle::Unix;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const TLeadByteSet leadBytes = data[0] % 2 == 0 ? TLeadByteSet() : TLeadByteSet::ShiftJis();
    const std::string_view sample(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view text = sample.substr(0, sample.find('\0'));
    const std::optional<TLineBreakStyle> verdict = DetectLineBreakStyle(sample, leadBytes);
    const std::optional<TLineBreakStyle> plain = PlainVerdict(text);

    bool anyLeadByte = false;
    for (const char byte : text) {
        anyLeadByte = anyLeadByte || leadBytes.Contains(static_cast<std::uint8_t>(byte));
    }
    if (!anyLeadByte) {
        KALVENTO_FUZZ_CHECK(verdict == plain);
    }
    // Skipping trail positions can only take occurrences away, never add one.
    if (verdict == TLineBreakStyle::MsDos) {
        KALVENTO_FUZZ_CHECK(text.find("\r\n") != std::string_view::npos);
    }
    if (verdict == TLineBreakStyle::Macintosh) {
        KALVENTO_FUZZ_CHECK(text.find('\r') != std::string_view::npos);
    }
    if (verdict == TLineBreakStyle::Unix) {
        KALVENTO_FUZZ_CHECK(text.find('\n') != std::string_view::npos);
        KALVENTO_FUZZ_CHECK(plain != std::nullopt);
    }
    if (!verdict) {
        // Nothing found: every CR and LF stands right behind an odd run of lead bytes.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                KALVENTO_FUZZ_CHECK(IsTrailByte(text, i, leadBytes));
            }
        }
    }
    return 0;
}
