// Each kernel of the searches, of the block masks and of the UTF-8 check against the plain answer,
// at every position and length around the widths the kernels work in (16, 32 and 64 bytes), on
// every kernel this machine runs, and the word paths in both byte orders; the conversion and
// count tests run every kernel too.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "core/kernels/Kernels.h"
#include "core/kernels/LineBreakBlocks.h"
#include "core/kernels/LineBreakSearch.h"
#include "core/kernels/Utf8Validation.h"
#include "core/text/CharacterColumns.h"
#include "core/text/CharacterRules.h"
#include "core/text/MemoryWords.h"
#include "tests/support/CharacterOracle.h"

namespace kalvento {
namespace {

TEST(Kernels, TheChosenOneRunsHereAndTheNamesAreKnown) {
    EXPECT_TRUE(KernelSupported(ChosenKernel()));
    EXPECT_TRUE(KernelSupported(TKernel::Scalar));
    for (const TKernelEntry& entry : KernelTable()) {
        EXPECT_EQ(KernelNamed(KernelName(entry.Kernel)), entry.Kernel);
        EXPECT_EQ(&KernelEntry(entry.Kernel),
                  KernelSupported(entry.Kernel) ? &entry : &KernelEntry(TKernel::Scalar));
    }
    EXPECT_EQ(KernelNamed("neon"), std::nullopt);
}

// KALVENTO_KERNEL: unset or empty, the best kernel; a known name, that kernel where it runs here
// (the best where not); any other name refused, with the names that would do.
TEST(Kernels, ChoiceTakesKnownNamesAndRefusesOthers) {
    const TKernel best = SupportedKernels().back();
    EXPECT_EQ(ChooseKernel(nullptr).Kernel, best);
    EXPECT_EQ(ChooseKernel("").Kernel, best);
    for (const TKernelEntry& entry : KernelTable()) {
        const TKernelChoice choice = ChooseKernel(entry.Name);
        EXPECT_EQ(choice.Kernel, KernelSupported(entry.Kernel) ? entry.Kernel : best) << entry.Name;
        EXPECT_EQ(choice.Refusal, "");
    }
    for (const char* const unknown : {"avx512", "AVX2", "sse2 ", "none"}) {
        const TKernelChoice choice = ChooseKernel(unknown);
        EXPECT_EQ(choice.Kernel, std::nullopt) << unknown;
        EXPECT_NE(choice.Refusal.find(std::string("KALVENTO_KERNEL=") + unknown), std::string::npos)
            << choice.Refusal;
        for (const TKernelEntry& entry : KernelTable()) {
            EXPECT_NE(choice.Refusal.find(entry.Name), std::string::npos) << choice.Refusal;
        }
    }
}

// Where a run of ASCII ends, for every place of the first other byte (another behind it) and
// every length, in this processor's byte order and, loaded as the other order loads, in that one.
template <std::endian Order>
void ExpectSkipAsciiStopsAtTheFirstOtherByte() {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            std::vector<std::uint8_t> text(length);
            for (std::size_t i = 0; i < length; ++i) {
                text[i] = static_cast<std::uint8_t>(i * 37 % 128);
            }
            if (at < length) {
                text[at] = static_cast<std::uint8_t>(0x80 + at);
                text[std::min(at + 3, length - 1)] |= 0x80;
            }
            ASSERT_EQ(SkipAscii<Order>(text.data(), text.data() + length) - text.data(),
                      static_cast<std::ptrdiff_t>(at))
                << "length " << length;
        }
    }
}

TEST(Kernels, SkipAsciiStopsAtTheFirstOtherByteInEitherByteOrder) {
    ExpectSkipAsciiStopsAtTheFirstOtherByte<std::endian::native>();
    ExpectSkipAsciiStopsAtTheFirstOtherByte<ForeignOrder>();
}

// A line break at every place of a text of every length, or a byte that is none, and every
// bound: what each kernel finds is what the plain loop finds.
TEST(Kernels, SearchFindsWhatThePlainLoopFinds) {
    for (const TKernel kernel : SupportedKernels()) {
        SCOPED_TRACE(KernelName(kernel));
        const TFindLineBreak findLineBreak = FindLineBreakOf(kernel);
        for (const std::uint8_t stop :
             {std::uint8_t{0x0D}, std::uint8_t{0x0A}, std::uint8_t{0x8D}}) {
            for (std::size_t at = 0; at <= 70; ++at) {
                // The text, then what the slack behind it holds: stops that must not count.
                std::vector<std::uint8_t> text(70 + ScanSlack, 'x');
                if (at < 70) {
                    text[at] = stop;
                }
                std::fill(text.begin() + 70, text.end(), 0x0A);
                for (std::size_t most = 0; most <= 70; ++most) {
                    std::size_t expected = 0;
                    while (expected < most && text[expected] != 0x0D && text[expected] != 0x0A) {
                        ++expected;
                    }
                    const std::uint8_t* const found =
                        findLineBreak(text.data(), text.data() + most);
                    ASSERT_EQ(found - text.data(), static_cast<std::ptrdiff_t>(expected))
                        << "stop at " << at << ", most " << most;
                }
            }
        }
    }
}

// The block view of each kernel.
struct TBlockKernel {
    std::string Name;
    TBreakMasks (*Breaks)(const std::uint8_t*) noexcept;
    void (*Copy64)(std::uint8_t*, const std::uint8_t*) noexcept;
    std::size_t (*AsciiRun)(const std::uint8_t*) noexcept;
    std::size_t AsciiStep;
    std::size_t (*WideRun)(const std::uint8_t*) noexcept;
};

template <class TBlocks>
TBlockKernel BlockKernelOf(std::string name) {
    return {std::move(name),   TBlocks::Breaks,    TBlocks::Copy64,
            TBlocks::AsciiRun, TBlocks::AsciiStep, TBlocks::WideRun};
}

template <class... TBlocks>
std::vector<TBlockKernel> BlockKernelsOf(TBlockKernelList<TBlocks...>) {
    std::vector<TBlockKernel> kernels;
    (..., (KernelSupported(TBlocks::Kernel)
               ? kernels.push_back(BlockKernelOf<TBlocks>(KernelName(TBlocks::Kernel)))
               : void()));
    return kernels;
}

// Every kernel this machine runs, and the plain one's words as a processor of the other byte
// order loads them.
std::vector<TBlockKernel> BlockKernels() {
    std::vector<TBlockKernel> kernels = BlockKernelsOf(TBlockKernels{});
    kernels.push_back(BlockKernelOf<TWordBlocks<ForeignOrder>>("scalar, the other byte order"));
    return kernels;
}

// Each kernel's masks, bit i for byte i, and its ASCII runs against a plain loop, for every byte
// value at every place of 64, among bytes that differ from CR and LF by one bit only; and its
// copy, 64 bytes and not one more.
TEST(Kernels, BlockMasksMarkEveryCrAndLf) {
    const std::uint8_t near[] = {0x0C, 0x0E, 0x0B, 0x08, 0x1D, 0x1A, 0x8D, 0x8A, 0x4D, 0x2A};
    for (const TBlockKernel& kernel : BlockKernels()) {
        SCOPED_TRACE(kernel.Name);
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t at = 0; at < 64; ++at) {
                std::uint8_t block[64 + ScanSlack];
                for (std::size_t i = 0; i < sizeof block; ++i) {
                    block[i] = i < 64 ? near[(i * 7 + value) % std::size(near)] : 0x0D;
                }
                block[at] = static_cast<std::uint8_t>(value);
                block[(at + 29) % 64] = value % 2 == 0 ? 0x0D : 0x0A;  // another, elsewhere
                std::uint64_t cr = 0;
                std::uint64_t lf = 0;
                std::uint64_t nonAscii = 0;
                for (std::size_t i = 0; i < 64; ++i) {
                    cr |= std::uint64_t{block[i] == 0x0D} << i;
                    lf |= std::uint64_t{block[i] == 0x0A} << i;
                    nonAscii |= std::uint64_t{block[i] >= 0x80} << i;
                }
                const TBreakMasks masks = kernel.Breaks(block);
                ASSERT_EQ(masks.Cr, cr) << "byte " << value << " at " << at;
                ASSERT_EQ(masks.Lf, lf) << "byte " << value << " at " << at;
                ASSERT_EQ(masks.NonAscii, nonAscii) << "byte " << value << " at " << at;
                const auto ascii = static_cast<std::size_t>(
                    std::countr_zero(cr | lf | nonAscii | std::uint64_t{1} << kernel.AsciiStep));
                ASSERT_EQ(kernel.AsciiRun(block), ascii) << "byte " << value << " at " << at;
            }
        }
        std::uint8_t from[64];
        std::uint8_t to[64 + ScanSlack];
        for (std::size_t i = 0; i < 64; ++i) {
            from[i] = static_cast<std::uint8_t>(i * 13 + 1);
        }
        std::fill(std::begin(to), std::end(to), 0xEE);
        kernel.Copy64(to, from);
        EXPECT_TRUE(std::equal(from, from + 64, to));
        EXPECT_TRUE(
            std::all_of(to + 64, std::end(to), [](std::uint8_t byte) { return byte == 0xEE; }));
    }
}

// The lead bytes that begin only characters of two columns, and the rows of 64 characters after
// a lead and a second byte that take two columns each, are those the table of columns says.
TEST(Kernels, WideThreeByteLeadsAreTheTables) {
    for (std::uint32_t lead = 0; lead < 16; ++lead) {
        bool everyRow = true;
        for (std::uint32_t row = 0; row < 64; ++row) {
            bool wide = true;
            for (std::uint32_t third = 0; third < 64; ++third) {
                wide = wide && CodePointColumns(lead << 12 | row << 6 | third) == 2;
            }
            EXPECT_EQ((column_table::WideThreeByteRows[lead] >> row & 1) != 0, wide)
                << std::hex << "lead " << 0xE0 + lead << ", second byte " << 0x80 + row;
            everyRow = everyRow && wide;
        }
        EXPECT_EQ(IsWideThreeByteLead(static_cast<std::uint8_t>(0xE0 + lead)), everyRow)
            << std::hex << "lead " << 0xE0 + lead;
    }
    // Most of a Chinese or Japanese text's ideographs, and Hangul.
    EXPECT_TRUE(IsWideThreeByteLead(0xE6));
    EXPECT_TRUE(IsWideThreeByteLead(0xEB));
}

// A run of three-byte characters of wide leads, of every length up to past the most a run takes,
// cut off by every other kind of byte: each kernel takes the whole characters of it, ten at most.
TEST(Kernels, WideRunTakesWholeCharactersOfWideLeads) {
    const std::string kanji = "\xE6\x97\xA5";   // 日
    const std::string hangul = "\xEB\xB7\x81";  // 뷁
    const std::string enders[] = {"x",           "\xE3\x81\x82", "\xE6\x97",         "\xE6\x97x",
                                  "\xE6x",       "\xC3\xA9",     "\xF0\x9F\x98\x80", "\x97",
                                  "\xE4\xB8\x80"};
    for (const TBlockKernel& kernel : BlockKernels()) {
        SCOPED_TRACE(kernel.Name);
        for (std::size_t characters = 0; characters <= 12; ++characters) {
            for (const std::string& ender : enders) {
                std::string text;
                for (std::size_t i = 0; i < characters; ++i) {
                    text += i % 3 == 1 ? hangul : kanji;
                }
                text += ender;
                text.resize(text.size() + 32, 'y');
                const std::size_t expected = 3 * std::min<std::size_t>(characters, 10);
                EXPECT_EQ(kernel.WideRun(reinterpret_cast<const std::uint8_t*>(text.data())),
                          expected)
                    << characters << " characters, then " << ::testing::PrintToString(ender);
            }
        }
    }
}

// Every pair of bytes, and every lead with every kind of second, third and fourth byte, at places
// before, across and after a block of 32: valid where the oracle finds no byte of no character.
TEST(Kernels, Utf8CheckAgreesWithTheOracle) {
    std::vector<std::string> sequences;
    for (unsigned first = 0x80; first <= 0xFF; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            sequences.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
        for (const unsigned second : {0x7Fu, 0x80u, 0x8Fu, 0x90u, 0x9Fu, 0xA0u, 0xBFu, 0xC0u}) {
            for (const unsigned third : {0x41u, 0x80u, 0xBFu, 0xC0u}) {
                sequences.push_back({static_cast<char>(first), static_cast<char>(second),
                                     static_cast<char>(third)});
                for (const unsigned fourth : {0x41u, 0x80u, 0xBFu}) {
                    sequences.push_back({static_cast<char>(first), static_cast<char>(second),
                                         static_cast<char>(third), static_cast<char>(fourth)});
                }
            }
        }
    }
    for (const TKernel kernel : SupportedKernels()) {
        SCOPED_TRACE(KernelName(kernel));
        // ASCII alone, and ASCII after a character, ending where a kernel's widths end.
        for (std::size_t length = 0; length <= 100; ++length) {
            const std::string ascii(length, 'a');
            EXPECT_TRUE(IsValidUtf8(kernel, reinterpret_cast<const std::uint8_t*>(ascii.data()),
                                    ascii.size()))
                << length << " ASCII bytes";
            const std::string after = "\xC3\xA9" + ascii;
            EXPECT_TRUE(IsValidUtf8(kernel, reinterpret_cast<const std::uint8_t*>(after.data()),
                                    after.size()))
                << length << " ASCII bytes after a character";
        }
        for (const std::string& sequence : sequences) {
            for (const std::size_t before : {0, 5, 29, 30, 31, 33, 62}) {
                const std::string text = std::string(before, 'a') + sequence + "bc";
                const bool valid = testing::OracleEncoding(text).InvalidUtf8 == 0;
                ASSERT_EQ(IsValidUtf8(kernel, reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size()),
                          valid)
                    << "after " << before << " bytes: " << ::testing::PrintToString(sequence);
            }
        }
    }
}

}  // namespace
}  // namespace kalvento
