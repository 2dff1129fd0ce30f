// Each kernel of the searches and of the UTF-8 check against the plain answer, at every position
// and length around the widths the kernels work in (16 and 32 bytes), on every kernel this
// machine runs; the conversion and count tests run every kernel too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kernels/Kernels.h"
#include "core/kernels/LineBreakSearch.h"
#include "core/kernels/Utf8Validation.h"
#include "tests/support/CharacterOracle.h"

namespace kalvento {
namespace {

// The searches of one kernel, by its name.
struct TSearches {
    std::size_t (*CopyUpToLineBreak)(const std::uint8_t*, std::uint8_t*, std::size_t) noexcept;
    std::size_t (*AsciiRunLength)(const std::uint8_t*, std::size_t) noexcept;
    const std::uint8_t* (*FindLineBreak)(const std::uint8_t*, const std::uint8_t*) noexcept;
};

template <class TSearch>
TSearches SearchesOf() {
    return {TSearch::CopyUpToLineBreak, TSearch::AsciiRunLength, TSearch::FindLineBreak};
}

TSearches SearchesOf(TKernel kernel) {
#if defined(KALVENTO_X86_KERNELS)
    if (kernel == TKernel::Avx2) {
        return SearchesOf<TAvx2Search>();
    }
    if (kernel == TKernel::Sse2) {
        return SearchesOf<TSse2Search>();
    }
#endif
    (void)kernel;
    return SearchesOf<TScalarSearch>();
}

TEST(Kernels, TheChosenOneRunsHereAndTheNamesAreKnown) {
    EXPECT_TRUE(KernelSupported(ChosenKernel()));
    EXPECT_TRUE(KernelSupported(TKernel::Scalar));
    for (const TKernel kernel : {TKernel::Scalar, TKernel::Sse2, TKernel::Avx2}) {
        EXPECT_EQ(KernelNamed(KernelName(kernel)), kernel);
    }
    EXPECT_EQ(KernelNamed("neon"), std::nullopt);
}

// A stop byte (CR, LF, or one that is no ASCII) at every place of a text of every length, and
// every bound: what each kernel finds and copies is what the plain loop finds.
TEST(Kernels, SearchesFindWhatThePlainLoopFinds) {
    for (const TKernel kernel : SupportedKernels()) {
        SCOPED_TRACE(KernelName(kernel));
        const TSearches searches = SearchesOf(kernel);
        for (const std::uint8_t stop :
             {std::uint8_t{0x0D}, std::uint8_t{0x0A}, std::uint8_t{0xE3}}) {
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
                    std::vector<std::uint8_t> copy(70 + ScanSlack, 0);
                    ASSERT_EQ(searches.CopyUpToLineBreak(text.data(), copy.data(), most), expected)
                        << "stop at " << at << ", most " << most;
                    ASSERT_TRUE(std::equal(text.begin(), text.begin() + expected, copy.begin()));
                    std::size_t ascii = 0;
                    while (ascii < most && text[ascii] < 0x80 && text[ascii] != 0x0D &&
                           text[ascii] != 0x0A) {
                        ++ascii;
                    }
                    ASSERT_EQ(searches.AsciiRunLength(text.data(), most), ascii);
                    const std::uint8_t* const found =
                        searches.FindLineBreak(text.data(), text.data() + most);
                    ASSERT_EQ(found - text.data(),
                              static_cast<std::ptrdiff_t>(stop == 0xE3 ? most : expected));
                }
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
