// Writes the tables of the Japanese encodings that kalvento-cli reads and writes, asked of the C
// library's iconv at build time, so that no table is typed by hand:
//
//   kalvento_make_encoding_tables OUTPUT
//
// - CP932, Windows' Shift-JIS with its NEC and IBM extensions and user-defined area: every byte
//   and every pair of bytes decoded, and every Unicode scalar value encoded, by glibc's "CP932".
//   Where Windows has several codes for a character, that encoder picks the one Windows picks.
// - EUC-JP: every pair and three-byte sequence decoded by glibc's "EUC-JP" (JIS X 0208, JIS X
//   0212 and half-width kana with their standard mapping), and where that knows nothing, by its
//   "EUC-JP-MS" (the NEC and IBM rows and the user-defined area of texts from Windows), as nkf
//   reads EUC-JP. A byte above 0x7F alone is no character, as Python and nkf read EUC-JP, though
//   glibc takes the C1 controls.
//
// Every character of both lies in the Basic Multilingual Plane; the program fails where the C
// library says otherwise, or knows neither encoding.

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

class TConverter {
public:
    TConverter(const char* to, const char* from) : FHandle(::iconv_open(to, from)) {
        if (FHandle == reinterpret_cast<iconv_t>(-1)) {
            std::cerr << "iconv knows no conversion from " << from << " to " << to << "\n";
            std::exit(1);
        }
    }
    ~TConverter() { ::iconv_close(FHandle); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // The bytes the whole input becomes, or none where iconv refuses any of it.
    std::optional<std::string> Convert(const std::string& input) {
        ::iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        std::string in = input;
        char output[16];
        char* inNext = in.data();
        std::size_t inLeft = in.size();
        char* outNext = output;
        std::size_t outLeft = sizeof output;
        if (::iconv(FHandle, &inNext, &inLeft, &outNext, &outLeft) ==
                static_cast<std::size_t>(-1) ||
            inLeft != 0 ||
            ::iconv(FHandle, nullptr, nullptr, &outNext, &outLeft) ==
                static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        return std::string(output, static_cast<std::size_t>(outNext - output));
    }

private:
    iconv_t FHandle;
};

// The one code point that the bytes decode to, or 0 for none (no character, or several).
std::uint32_t Decoded(TConverter& converter, const std::string& bytes) {
    const std::optional<std::string> utf32 = converter.Convert(bytes);
    if (!utf32 || utf32->size() != 4) {
        return 0;
    }
    std::uint32_t codePoint = 0;
    for (int i = 3; i >= 0; --i) {
        codePoint =
            codePoint << 8 | static_cast<std::uint8_t>((*utf32)[static_cast<std::size_t>(i)]);
    }
    if (codePoint > 0xFFFF) {
        std::cerr << "a character beyond the Basic Multilingual Plane: U+" << std::hex << codePoint
                  << "\n";
        std::exit(1);
    }
    return codePoint;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

void WriteTable(std::ofstream& out, const char* comment, const char* name,
                const std::vector<std::uint32_t>& values) {
    out << "// " << comment << "\nconst std::uint16_t " << name << "[" << values.size() << "] = {";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ") << "0x" << std::hex << values[i] << std::dec << ",";
    }
    out << "\n};\n\n";
}

constexpr bool IsCp932Lead(int byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT\n";
        return 2;
    }
    TConverter fromCp932("UTF-32LE", "CP932");
    TConverter toCp932("CP932", "UTF-32LE");
    TConverter fromEucJp("UTF-32LE", "EUC-JP");
    TConverter fromEucJpMs("UTF-32LE", "EUC-JP-MS");

    std::vector<std::uint32_t> cp932Single;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        cp932Single.push_back(Decoded(fromCp932, Bytes({byte})));
    }
    std::vector<std::uint32_t> cp932Double;
    std::size_t doubleCodes = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        if (!IsCp932Lead(lead)) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            cp932Double.push_back(Decoded(fromCp932, Bytes({lead, trail})));
            doubleCodes += cp932Double.back() != 0 ? 1 : 0;
        }
    }
    // The encoder, a page of 256 code points at a time; a page with no character is left out.
    std::vector<std::uint32_t> pageIndex(256, 0);
    std::vector<std::uint32_t> pages(256, 0);  // page 0: no character
    std::size_t encodable = 0;
    for (std::uint32_t page = 0; page < 256; ++page) {
        std::vector<std::uint32_t> codes(256, 0);
        bool any = false;
        for (std::uint32_t low = 0; low < 256; ++low) {
            const std::uint32_t codePoint = page << 8 | low;
            if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
                continue;
            }
            const std::string utf32 =
                Bytes({static_cast<int>(codePoint & 0xFF), static_cast<int>(codePoint >> 8), 0, 0});
            const std::optional<std::string> encoded = toCp932.Convert(utf32);
            if (!encoded || encoded->empty() || encoded->size() > 2) {
                continue;  // none, or (the language tags) nothing at all: no form
            }
            std::uint32_t code = static_cast<std::uint8_t>((*encoded)[0]);
            if (encoded->size() == 2) {
                code = code << 8 | static_cast<std::uint8_t>((*encoded)[1]);
            }
            codes[low] = code;
            any = any || code != 0;
            encodable += codePoint != 0 ? 1 : 0;
        }
        if (any) {
            pageIndex[page] = static_cast<std::uint32_t>(pages.size() / 256);
            pages.insert(pages.end(), codes.begin(), codes.end());
        }
    }
    // The scalar values above the BMP have no CP932 form; the encoder is asked about them anyway.
    for (std::uint32_t codePoint = 0x10000; codePoint < 0x110000; ++codePoint) {
        const std::string utf32 =
            Bytes({static_cast<int>(codePoint & 0xFF), static_cast<int>((codePoint >> 8) & 0xFF),
                   static_cast<int>(codePoint >> 16), 0});
        const std::optional<std::string> encoded = toCp932.Convert(utf32);
        if (encoded && !encoded->empty()) {
            std::cerr << "CP932 has a form for U+" << std::hex << codePoint
                      << ", beyond the tables\n";
            return 1;
        }
    }

    const auto eucJp = [&](const std::string& bytes) {
        const std::uint32_t standard = Decoded(fromEucJp, bytes);
        return standard != 0 ? standard : Decoded(fromEucJpMs, bytes);
    };
    std::vector<std::uint32_t> eucKana;
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
        eucKana.push_back(eucJp(Bytes({0x8E, trail})));
    }
    std::vector<std::uint32_t> eucDouble;
    std::vector<std::uint32_t> eucTriple;
    for (int first = 0xA1; first <= 0xFE; ++first) {
        for (int second = 0xA1; second <= 0xFE; ++second) {
            eucDouble.push_back(eucJp(Bytes({first, second})));
            eucTriple.push_back(eucJp(Bytes({0x8F, first, second})));
        }
    }
    if (doubleCodes < 9000 || encodable < 9000) {
        std::cerr << "the C library's CP932 looks incomplete: " << doubleCodes
                  << " double-byte codes, " << encodable << " characters with a form\n";
        return 1;
    }

    std::ofstream out(argv[1]);
    out << "// Generated by kalvento_make_encoding_tables from the C library's iconv; do not "
           "edit.\n"
           "// "
        << doubleCodes << " double-byte CP932 codes, " << encodable
        << " characters with a CP932 form.\n\n";
    WriteTable(out, "CP932: the character of each byte 0x80-0xFF alone; 0 for none.", "Cp932Single",
               cp932Single);
    WriteTable(out,
               "CP932: the character of each lead byte (0x81-0x9F, 0xE0-0xFC, in order) and trail "
               "byte 0x40-0xFC, 189 a lead; 0 for none.",
               "Cp932Double", cp932Double);
    WriteTable(out, "CP932's form of each page of 256 code points: its place in Cp932Pages.",
               "Cp932PageIndex", pageIndex);
    WriteTable(out,
               "CP932's form of each code point of a page: one byte below 0x100, else lead and "
               "trail; 0 for none.",
               "Cp932Pages", pages);
    WriteTable(out, "EUC-JP: the half-width katakana 0x8E 0xA1-0xFE; 0 for none.", "EucJpKana",
               eucKana);
    WriteTable(out, "EUC-JP: the pairs 0xA1-0xFE 0xA1-0xFE, 94 a row; 0 for none.", "EucJpDouble",
               eucDouble);
    WriteTable(out, "EUC-JP: the sequences 0x8F 0xA1-0xFE 0xA1-0xFE (JIS X 0212); 0 for none.",
               "EucJpTriple", eucTriple);
    return out ? 0 : 1;
}
