#include "core/convert/Transcoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/kernels/Utf8Validation.h"
#include "core/text/EncodingTables.h"

namespace kalvento {

namespace {

constexpr std::uint8_t Utf8Replacement[] = {0xEF, 0xBF, 0xBD};  // U+FFFD
constexpr std::uint8_t ShiftJisReplacement[] = {0x81, 0xAC};    // 〓, the geta mark
constexpr std::int32_t NoCharacter = -1;
constexpr std::int32_t EndOfText = 0x1A;

constexpr bool IsUtf16(TTextEncoding encoding) noexcept {
    return encoding == TTextEncoding::Utf16Le || encoding == TTextEncoding::Utf16Be;
}

// The bytes of the byte-order mark an input in the encoding may begin with.
constexpr std::size_t MarkLength(TTextEncoding encoding) noexcept {
    return encoding == TTextEncoding::Utf8 ? 3 : IsUtf16(encoding) ? 2 : 0;
}

bool IsInputMark(TTextEncoding encoding, const std::uint8_t* bytes) noexcept {
    switch (encoding) {
        case TTextEncoding::Utf8:
            return std::memcmp(bytes, Utf8Mark, 3) == 0;
        case TTextEncoding::Utf16Le:
            return bytes[0] == 0xFF && bytes[1] == 0xFE;
        case TTextEncoding::Utf16Be:
            return bytes[0] == 0xFE && bytes[1] == 0xFF;
        default:
            return false;
    }
}

constexpr bool IsEucByte(std::uint8_t byte) noexcept {
    return byte >= 0xA1 && byte <= 0xFE;
}

// Where the ASCII run that begins at `next` ends, its bytes copied to `out` (which may take up
// to eight bytes more than the run).
inline const std::uint8_t* CopyAscii(const std::uint8_t* next, const std::uint8_t* end,
                                     std::uint8_t*& out) noexcept {
    while (end - next >= 8) {
        std::uint64_t word;
        std::memcpy(&word, next, sizeof word);
        std::memcpy(out, &word, sizeof word);
        if ((word & 0x8080808080808080u) != 0) {
            const int ascii = __builtin_ctzll(word & 0x8080808080808080u) / 8;
            out += ascii;
            return next + ascii;
        }
        out += 8;
        next += 8;
    }
    while (next != end && *next < 0x80) {
        *out++ = *next++;
    }
    return next;
}

inline std::uint8_t* PutUtf8(std::uint32_t codePoint, std::uint8_t* out) noexcept {
    if (codePoint < 0x80) {
        *out++ = static_cast<std::uint8_t>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<std::uint8_t>(0xC0 | codePoint >> 6);
        *out++ = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<std::uint8_t>(0xE0 | codePoint >> 12);
        *out++ = static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<std::uint8_t>(0xF0 | codePoint >> 18);
        *out++ = static_cast<std::uint8_t>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// A character that begins at some bytes, of which so many are at hand (atEnd: no more will
// come): its length, 0 where more bytes are needed, and its code point or NoCharacter.
struct TStep {
    std::size_t Length;
    std::int32_t CodePoint;
};

[[gnu::always_inline]] inline TStep DecodeUtf8(const std::uint8_t* bytes, std::size_t available,
                                               bool atEnd) noexcept {
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        return {1, lead};
    }
    const character_rules::TUtf8Lead rule = character_rules::Utf8Lead(lead);
    if (rule.Length == 1) {
        return {1, NoCharacter};
    }
    std::uint32_t codePoint = lead & (0x7Fu >> rule.Length);
    for (std::size_t i = 1; i < rule.Length; ++i) {
        if (i == available) {
            return {atEnd ? i : 0, NoCharacter};  // a beginning, so far
        }
        const std::uint8_t byte = bytes[i];
        const bool fits = i == 1 ? byte >= rule.SecondLow && byte <= rule.SecondHigh
                                 : character_rules::IsUtf8Continuation(byte);
        if (!fits) {
            return {i, NoCharacter};  // what began a character, up to the byte that broke it off
        }
        codePoint = codePoint << 6 | (byte & 0x3Fu);
    }
    return {rule.Length, static_cast<std::int32_t>(codePoint)};
}

[[gnu::always_inline]] inline TStep DecodeShiftJis(const std::uint8_t* bytes, std::size_t available,
                                                   bool atEnd) noexcept {
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        return {1, lead};
    }
    if (IsShiftJisLead(lead)) {
        if (available < 2) {
            return {atEnd ? 1u : 0u, NoCharacter};
        }
        if (!IsShiftJisTrail(bytes[1])) {
            return {1, NoCharacter};
        }
        const std::uint16_t character = Cp932DoubleCharacter(lead, bytes[1]);
        return {2, character != 0 ? character : NoCharacter};
    }
    const std::uint16_t character = Cp932SingleCharacter(lead);
    return {1, character != 0 ? character : NoCharacter};
}

[[gnu::always_inline]] inline TStep DecodeEucJp(const std::uint8_t* bytes, std::size_t available,
                                                bool atEnd) noexcept {
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        return {1, lead};
    }
    const std::size_t length = lead == 0x8F ? 3 : lead == 0x8E || IsEucByte(lead) ? 2 : 1;
    if (length == 1) {
        return {1, NoCharacter};  // a byte above 0x7F alone
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == available) {
            return {atEnd ? i : 0, NoCharacter};
        }
        if (!IsEucByte(bytes[i])) {
            return {i, NoCharacter};
        }
    }
    const std::uint16_t character = lead == 0x8E   ? EucJpKanaCharacter(bytes[1])
                                    : lead == 0x8F ? EucJpTripleCharacter(bytes[1], bytes[2])
                                                   : EucJpDoubleCharacter(lead, bytes[1]);
    return {length, character != 0 ? character : NoCharacter};
}

template <bool LittleEndian>
[[gnu::always_inline]] inline TStep DecodeUtf16(const std::uint8_t* bytes, std::size_t available,
                                                bool atEnd) noexcept {
    const auto unit = [&](std::size_t at) -> std::uint32_t {
        return LittleEndian ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
    };
    if (available < 2) {
        return {atEnd ? available : 0, NoCharacter};
    }
    const std::uint32_t first = unit(0);
    if (first >= 0xDC00 && first <= 0xDFFF) {
        return {2, NoCharacter};  // a low surrogate alone
    }
    if (first < 0xD800 || first > 0xDBFF) {
        return {2, static_cast<std::int32_t>(first)};
    }
    if (available < 4) {
        return {atEnd ? 2u : 0u, NoCharacter};
    }
    const std::uint32_t second = unit(2);
    if (second < 0xDC00 || second > 0xDFFF) {
        return {2, NoCharacter};  // a high surrogate alone
    }
    return {4, static_cast<std::int32_t>(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00))};
}

template <TTextEncoding From>
[[gnu::always_inline]] inline TStep Decode(const std::uint8_t* bytes, std::size_t available,
                                           bool atEnd) noexcept {
    if constexpr (From == TTextEncoding::Utf8) {
        return DecodeUtf8(bytes, available, atEnd);
    } else if constexpr (From == TTextEncoding::ShiftJis) {
        return DecodeShiftJis(bytes, available, atEnd);
    } else if constexpr (From == TTextEncoding::EucJp) {
        return DecodeEucJp(bytes, available, atEnd);
    } else {
        return DecodeUtf16<From == TTextEncoding::Utf16Le>(bytes, available, atEnd);
    }
}

// Whether the written encoding is the input's own, so that its characters are copied as read.
template <TTextEncoding From, TCharacterSet To>
constexpr bool Same = (From == TTextEncoding::Utf8 && To == TCharacterSet::Utf8) ||
                      (From == TTextEncoding::ShiftJis && To == TCharacterSet::ShiftJis);

// Where the last character of the bytes begins when it goes on past their end; else their end.
const std::uint8_t* CompleteUtf8End(const std::uint8_t* begin, const std::uint8_t* end) noexcept {
    for (std::size_t back = 1; back <= 3 && end - back >= begin; ++back) {
        const std::uint8_t byte = end[-static_cast<std::ptrdiff_t>(back)];
        if (!character_rules::IsUtf8Continuation(byte)) {
            return character_rules::Utf8Lead(byte).Length > back ? end - back : end;
        }
    }
    return end;
}

// Shift-JIS into UTF-8 by one look-up a character: for a byte alone (ASCII, half-width katakana)
// and for each lead byte with each trail byte, the character's UTF-8 bytes in the low three
// bytes and their count in the top one; 0 where the bytes are no character. Whether a byte leads
// a pair, and whether its characters are unusual (see Unusual), by a table of the byte too.
struct TShiftJisToUtf8 {
    std::uint32_t Entries[256 + 60 * 256] = {};
    std::uint16_t PairStart[256] = {};  // where a lead byte's 256 entries begin; 0: none
    std::uint8_t Unusual[256] = {};

    TShiftJisToUtf8() noexcept {
        const auto pack = [](std::uint32_t codePoint) {
            std::uint8_t bytes[4] = {};
            const auto length = static_cast<std::uint32_t>(PutUtf8(codePoint, bytes) - bytes);
            return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
                   length << 24;
        };
        unsigned row = 0;
        for (unsigned byte = 0; byte < 256; ++byte) {
            const auto lead = static_cast<std::uint8_t>(byte);
            if (byte < 0x80) {
                Entries[byte] = pack(byte);
            } else if (!IsShiftJisLead(lead)) {
                const std::uint16_t character = Cp932SingleCharacter(lead);
                Entries[byte] = character != 0 ? pack(character) : 0;
                Unusual[byte] = character != 0 ? 1 : 0;
            } else {
                PairStart[byte] = static_cast<std::uint16_t>(256 + row * 256);
                for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                    const std::uint16_t character =
                        IsShiftJisTrail(static_cast<std::uint8_t>(trail))
                            ? Cp932DoubleCharacter(lead, static_cast<std::uint8_t>(trail))
                            : 0;
                    Entries[PairStart[byte] + trail] = character != 0 ? pack(character) : 0;
                }
                Unusual[byte] = byte >= 0x99 || byte == 0x87 ? 1 : 0;
                ++row;
            }
        }
    }
};

const TShiftJisToUtf8& ShiftJisToUtf8() noexcept {
    static const TShiftJisToUtf8 table;
    return table;
}

// The eight bytes at `next`, read into `word`: where all are ASCII, taken at once (and with
// Writes, copied to `written`), and true.
template <bool Writes>
inline bool TakeAsciiWord(const std::uint8_t*& next, std::uint8_t*& written,
                          std::uint64_t& word) noexcept {
    std::memcpy(&word, next, sizeof word);
    if ((word & 0x8080808080808080u) != 0) {
        return false;
    }
    if constexpr (Writes) {
        std::memcpy(written, &word, sizeof word);
        written += sizeof word;
    }
    next += sizeof word;
    return true;
}

// The characters from `next` on that the table knows, written (or with Writes, only looked at)
// with no branch on what they are: where a text mixes kana, kanji and ASCII at random, a branch
// per kind would be guessed wrong at every other character. Stops before the last byte, and at
// a character the table does not know (a fault, or a pair that the end cuts), for the careful
// loop. ASCII runs of eight bytes go at once.
template <bool Writes>
const std::uint8_t* FastShiftJisToUtf8(const std::uint8_t* next, const std::uint8_t* end,
                                       std::uint8_t*& out, std::int64_t& unusual,
                                       bool& changed) noexcept {
    const TShiftJisToUtf8& table = ShiftJisToUtf8();
    std::uint8_t* written = out;
    std::int64_t count = 0;
    unsigned leads = 0;  // every byte that began a character, or'ed: whether one was not ASCII
    while (end - next >= 9) {
        std::uint64_t word;
        if (TakeAsciiWord<Writes>(next, written, word)) {
            continue;
        }
        const std::uint8_t lead = next[0];
        const unsigned start = table.PairStart[lead];
        const std::uint32_t entry = table.Entries[start != 0 ? start + next[1] : lead];
        if (entry == 0) [[unlikely]] {
            break;
        }
        if constexpr (Writes) {
            std::memcpy(written, &entry, sizeof entry);
            written += entry >> 24;
        }
        count += table.Unusual[lead];
        leads |= lead;
        next += start != 0 ? 2 : 1;
    }
    out = written;
    unusual += count;
    changed = changed || (leads & 0x80) != 0;
    return next;
}

// UTF-8 into Shift-JIS with no branch on the kind of character, as FastShiftJisToUtf8 goes the
// other way: ASCII, two-byte characters and the three-byte ones of leads 0xE1-0xEC and 0xEE-0xEF
// (every Japanese character), whose continuation bytes need no check beyond their form. Stops
// four bytes before the end, and at anything else (other leads, faults, characters with no
// form), for the careful loop.
template <bool Writes>
const std::uint8_t* FastUtf8ToShiftJis(const std::uint8_t* next, const std::uint8_t* end,
                                       std::uint8_t*& out, bool& changed) noexcept {
    // The length of a character by its first byte where the fast way takes it, else 0.
    static constexpr auto Lengths = [] {
        std::array<std::uint8_t, 256> lengths{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            lengths[byte] = byte < 0x80                                    ? 1
                            : byte >= 0xC2 && byte <= 0xDF                 ? 2
                            : byte >= 0xE1 && byte <= 0xEF && byte != 0xED ? 3
                                                                           : 0;
        }
        return lengths;
    }();
    // The bits of the four bytes that must be 10 in each continuation byte, and what they must
    // be, by the length.
    static constexpr std::uint32_t Masks[4] = {0, 0, 0xC000, 0xC0C000};
    static constexpr std::uint32_t Forms[4] = {0, 0, 0x8000, 0x808000};
    std::uint8_t* written = out;
    unsigned leads = 0;
    while (end - next >= 8) {
        std::uint64_t word;
        if (TakeAsciiWord<Writes>(next, written, word)) {
            continue;
        }
        const auto bytes = static_cast<std::uint32_t>(word);
        const std::uint8_t lead = next[0];
        const std::uint32_t length = Lengths[lead];
        const std::uint32_t b1 = bytes >> 8 & 0x3F;
        const std::uint32_t b2 = bytes >> 16 & 0x3F;
        const std::uint32_t codePoint = length == 3   ? (lead & 0x0Fu) << 12 | b1 << 6 | b2
                                        : length == 2 ? (lead & 0x1Fu) << 6 | b1
                                                      : lead;
        const std::uint16_t form = length == 1 ? lead : Cp932Form(codePoint);
        if (length == 0 || (bytes & Masks[length]) != Forms[length] || (form == 0 && lead != 0))
            [[unlikely]] {
            break;
        }
        if constexpr (Writes) {
            const bool pair = form >= 0x100;
            const auto pairBytes = static_cast<std::uint16_t>(form >> 8 | (form & 0xFF) << 8);
            const std::uint16_t value = pair ? pairBytes : form;
            std::memcpy(written, &value, sizeof value);
            written += pair ? 2 : 1;
        }
        leads |= lead;
        next += length;
    }
    out = written;
    changed = changed || (leads & 0x80) != 0;
    return next;
}

// How unusual a character of the reading is (see Unusual): 1 or 0.
template <TTextEncoding From>
[[gnu::always_inline]] inline std::int64_t UnusualIn(std::size_t length,
                                                     const std::uint8_t* bytes) noexcept {
    const std::uint8_t lead = bytes[0];
    if constexpr (From == TTextEncoding::ShiftJis) {
        // Half-width katakana; level-2 kanji and everything after them; NEC's row 13.
        return length == 1 || lead >= 0x99 || lead == 0x87 ? 1 : 0;
    } else if constexpr (From == TTextEncoding::EucJp) {
        // Half-width katakana, JIS X 0212; rows 9 to 15, level-2 kanji and after.
        return length != 2 || lead == 0x8E || lead >= 0xD0 || (lead >= 0xA9 && lead <= 0xAF) ? 1
                                                                                             : 0;
    } else {
        return 0;
    }
}

}  // namespace

TTranscoder::TTranscoder(TTextEncoding from, TCharacterSet to, TByteOrderMark mark, bool replace,
                         TKernel kernel) noexcept
    : FFrom(from),
      FTo(to),
      FMark(mark),
      FReplace(replace),
      FKernel(KernelSupported(kernel) ? kernel : TKernel::Scalar),
      FBody(BodyFor<true>(from, to)),
      FChanged(IsUtf16(from)) {}

void TTranscoder::ReadOnly() noexcept {
    FBody = BodyFor<false>(FFrom, FTo);
}

template <bool Writes>
TTranscoder::TBody TTranscoder::BodyFor(TTextEncoding from, TCharacterSet to) noexcept {
    using E = TTextEncoding;
    using C = TCharacterSet;
    const bool utf8 = to == C::Utf8;
    switch (from) {
        case E::Utf8:
            return utf8 ? &TTranscoder::RunWith<E::Utf8, C::Utf8, Writes>
                        : &TTranscoder::RunWith<E::Utf8, C::ShiftJis, Writes>;
        case E::ShiftJis:
            return utf8 ? &TTranscoder::RunWith<E::ShiftJis, C::Utf8, Writes>
                        : &TTranscoder::RunWith<E::ShiftJis, C::ShiftJis, Writes>;
        case E::EucJp:
            return utf8 ? &TTranscoder::RunWith<E::EucJp, C::Utf8, Writes>
                        : &TTranscoder::RunWith<E::EucJp, C::ShiftJis, Writes>;
        case E::Utf16Le:
            return utf8 ? &TTranscoder::RunWith<E::Utf16Le, C::Utf8, Writes>
                        : &TTranscoder::RunWith<E::Utf16Le, C::ShiftJis, Writes>;
        case E::Utf16Be:
            break;
    }
    return utf8 ? &TTranscoder::RunWith<E::Utf16Be, C::Utf8, Writes>
                : &TTranscoder::RunWith<E::Utf16Be, C::ShiftJis, Writes>;
}

std::size_t TTranscoder::Convert(const std::uint8_t* data, std::size_t size, std::uint8_t* out) {
    return Run(data, size, out, false);
}

std::size_t TTranscoder::Finish(std::uint8_t* out) {
    static constexpr std::uint8_t None[1] = {};
    return Run(None, 0, out, true);
}

std::size_t TTranscoder::Run(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                             bool atEnd) {
    FOutStart = out;
    FInStart = data;
    const std::size_t written = (this->*FBody)(data, size, out, atEnd);
    FWritten += static_cast<std::int64_t>(written);
    FRead += static_cast<std::int64_t>(size);
    return written;
}

std::uint8_t* TTranscoder::Fault(TTranscodingFault fault, std::uint8_t* out, bool writes,
                                 const std::uint8_t* where) {
    if (!FFirstFaultAt) {
        FFirstFaultAt = FWritten + (out - FOutStart);
        FFirstFaultRead = FRead + (where - FInStart);
        FFirstFault = fault;
    }
    ++FFaults;
    FChanged = true;
    if (!FReplace || !writes) {
        return out;
    }
    if (FTo == TCharacterSet::Utf8) {
        std::memcpy(out, Utf8Replacement, sizeof Utf8Replacement);
        return out + sizeof Utf8Replacement;
    }
    std::memcpy(out, ShiftJisReplacement, sizeof ShiftJisReplacement);
    return out + sizeof ShiftJisReplacement;
}

// The input's mark, where it has one, is known: the written text begins.
std::uint8_t* TTranscoder::Start(std::uint8_t* out, bool writes) {
    FStarted = true;
    const bool mark = FTo == TCharacterSet::Utf8 && (FMark == TByteOrderMark::Add ||
                                                     (FMark == TByteOrderMark::Keep && FInputMark));
    if (mark && writes) {
        std::memcpy(out, Utf8Mark, sizeof Utf8Mark);
        out += sizeof Utf8Mark;
    }
    FMarkWritten = mark;
    FChanged = FChanged || mark != (FInputMark && FFrom == TTextEncoding::Utf8);
    return out;
}

// One decoded character written, or its fault. The loops keep what they count in locals, since
// a write through a byte pointer could change any member.
#define KALVENTO_EMIT(step, bytes, where)                                                        \
    do {                                                                                         \
        if (step.CodePoint < 0) [[unlikely]] {                                                   \
            out = Fault(TTranscodingFault::NoCharacter, out, Writes, where);                     \
            break;                                                                               \
        }                                                                                        \
        if constexpr (IsUtf16(From)) {                                                           \
            if (step.CodePoint == EndOfText) [[unlikely]] {                                      \
                FEnded = true;                                                                   \
                break;                                                                           \
            }                                                                                    \
        }                                                                                        \
        unusual += UnusualIn<From>(step.Length, bytes);                                          \
        if constexpr (!Writes) {                                                                 \
            if constexpr (To == TCharacterSet::ShiftJis && !Same<From, To>) {                    \
                if (Cp932Form(static_cast<std::uint32_t>(step.CodePoint)) == 0) {                \
                    out = Fault(TTranscodingFault::NoForm, out, Writes, where);                  \
                }                                                                                \
            }                                                                                    \
        } else if constexpr (Same<From, To>) {                                                   \
            std::memcpy(out, bytes, step.Length);                                                \
            out += step.Length;                                                                  \
        } else if constexpr (To == TCharacterSet::Utf8) {                                        \
            changed = true;                                                                      \
            out = PutUtf8(static_cast<std::uint32_t>(step.CodePoint), out);                      \
        } else {                                                                                 \
            const auto codePoint = static_cast<std::uint32_t>(step.CodePoint);                   \
            const std::uint16_t form =                                                           \
                codePoint < 0x80 ? static_cast<std::uint16_t>(codePoint) : Cp932Form(codePoint); \
            if (form == 0 && codePoint != 0) [[unlikely]] {                                      \
                out = Fault(TTranscodingFault::NoForm, out, Writes, where);                      \
                break;                                                                           \
            }                                                                                    \
            changed = changed || codePoint >= 0x80;                                              \
            if (form >= 0x100) {                                                                 \
                *out++ = static_cast<std::uint8_t>(form >> 8);                                   \
            }                                                                                    \
            *out++ = static_cast<std::uint8_t>(form);                                            \
        }                                                                                        \
    } while (false)

// A character held from the last piece, completed with the bytes of this one that it needs.
template <TTextEncoding From, TCharacterSet To, bool Writes>
std::uint8_t* TTranscoder::Held(const std::uint8_t*& next, const std::uint8_t* end,
                                std::uint8_t* out, bool atEnd, bool& waits) {
    waits = false;
    std::int64_t unusual = 0;
    bool changed = false;
    while (FHeldCount > 0 && !FEnded) {
        std::uint8_t window[sizeof FHeld];
        std::memcpy(window, FHeld, FHeldCount);
        const std::size_t taken =
            std::min<std::size_t>(sizeof window - FHeldCount, static_cast<std::size_t>(end - next));
        std::memcpy(window + FHeldCount, next, taken);
        const TStep step = Decode<From>(window, FHeldCount + taken, atEnd);
        if (step.Length == 0) {
            std::memcpy(FHeld + FHeldCount, next, taken);  // still not all of it
            FHeldCount += taken;
            next += taken;
            waits = true;
            break;
        }
        KALVENTO_EMIT(step, window, FInStart);
        if (step.Length >= FHeldCount) {
            next += step.Length - FHeldCount;
            FHeldCount = 0;
        } else {
            std::memmove(FHeld, FHeld + step.Length, FHeldCount - step.Length);
            FHeldCount -= step.Length;
        }
    }
    FUnusual += unusual;
    FChanged = FChanged || changed;
    return out;
}

template <TTextEncoding From, TCharacterSet To, bool Writes>
std::uint8_t* TTranscoder::Body(const std::uint8_t*& next, const std::uint8_t* end,
                                std::uint8_t* out, bool atEnd) {
    if constexpr (From == TTextEncoding::Utf8 && To == TCharacterSet::Utf8) {
        // Most texts are valid throughout: one quick look, and a copy.
        const std::uint8_t* const complete = atEnd ? end : CompleteUtf8End(next, end);
        const auto size = static_cast<std::size_t>(complete - next);
        if (IsValidUtf8(FKernel, next, size)) {
            if constexpr (Writes) {
                std::memcpy(out, next, size);
                out += size;
            }
            next = complete;
        }
    }
    const std::uint8_t* at = next;
    std::int64_t unusual = 0;
    bool changed = false;
    while (at != end) {
        if constexpr (From == TTextEncoding::ShiftJis && To == TCharacterSet::Utf8) {
            at = FastShiftJisToUtf8<Writes>(at, end, out, unusual, changed);
            if (at == end) {
                break;
            }
        }
        if constexpr (From == TTextEncoding::Utf8 && To == TCharacterSet::ShiftJis) {
            at = FastUtf8ToShiftJis<Writes>(at, end, out, changed);
            if (at == end) {
                break;
            }
        }
        if constexpr (!IsUtf16(From)) {
            if (*at < 0x80) {
                if constexpr (Writes) {
                    at = CopyAscii(at, end, out);
                } else {
                    at = SkipAscii(at, end);
                }
                continue;
            }
        }
        const TStep step = Decode<From>(at, static_cast<std::size_t>(end - at), atEnd);
        if (step.Length == 0) [[unlikely]] {
            FHeldCount = static_cast<std::size_t>(end - at);  // the rest comes with the next piece
            std::memcpy(FHeld, at, FHeldCount);
            at = end;
            break;
        }
        KALVENTO_EMIT(step, at, at);
        at += step.Length;
        if constexpr (IsUtf16(From)) {
            if (FEnded) [[unlikely]] {
                FAfterEnd = FAfterEnd || at != end;
                at = end;
            }
        }
    }
    next = at;
    FUnusual += unusual;
    FChanged = FChanged || changed;
    return out;
}

#undef KALVENTO_EMIT

template <TTextEncoding From, TCharacterSet To, bool Writes>
std::size_t TTranscoder::RunWith(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                                 bool atEnd) {
    std::uint8_t* const start = out;
    const std::uint8_t* next = data;
    const std::uint8_t* const end = data + size;
    if (FEnded) {
        FAfterEnd = FAfterEnd || size > 0;
        return 0;
    }
    if (!FStarted) {
        // The first bytes wait until they tell whether they are the input's byte-order mark.
        const std::size_t markLength = MarkLength(From);
        const std::size_t taken =
            std::min<std::size_t>(markLength - std::min(markLength, FHeldCount), size);
        std::memcpy(FHeld + FHeldCount, next, taken);
        FHeldCount += taken;
        next += taken;
        if (FHeldCount < markLength && !atEnd) {
            return 0;
        }
        if (FHeldCount == markLength && markLength > 0 && IsInputMark(From, FHeld)) {
            FInputMark = true;
            FHeldCount = 0;
        }
        out = Start(out, Writes);
    }
    bool waits = false;
    out = Held<From, To, Writes>(next, end, out, atEnd, waits);
    if (!waits && !FEnded) {
        out = Body<From, To, Writes>(next, end, out, atEnd);
    }
    if (FEnded) {
        FAfterEnd = FAfterEnd || next != end || FHeldCount > 0;
        FHeldCount = 0;
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace kalvento
