// Writes the table of how many columns each Unicode character takes on a terminal, from the
// Unicode Character Database as Debian ships it (unicode-data): EastAsianWidth.txt for the wide
// and full-width characters, UnicodeData.txt for the combining marks and the format characters.
//
//   kalvento_make_column_table EastAsianWidth.txt UnicodeData.txt OUTPUT
//
// A character takes 0 columns when it is a nonspacing or enclosing mark (Mn, Me), a format
// character (Cf) but the soft hyphen, or a Hangul medial vowel or final consonant, which join
// the syllable before them; 2 when its East Asian Width is W or F; 1 otherwise. The output is a
// two-stage table for the Basic Multilingual Plane (blocks of 256 characters, shared where they
// are alike) and a list of ranges above it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Characters = 0x110000;

// "0041..005A" or "0041": the first and the last code point.
bool ParseRange(const std::string& field, std::uint32_t& first, std::uint32_t& last) {
    const std::size_t dots = field.find("..");
    try {
        first = static_cast<std::uint32_t>(std::stoul(field.substr(0, dots), nullptr, 16));
        last = dots == std::string::npos
                   ? first
                   : static_cast<std::uint32_t>(std::stoul(field.substr(dots + 2), nullptr, 16));
    } catch (const std::exception&) {
        return false;
    }
    return first <= last && last < Characters;
}

std::string Trimmed(std::string text) {
    const std::size_t start = text.find_first_not_of(" \t");
    const std::size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

bool ReadEastAsianWidth(const char* path, std::vector<std::uint8_t>& columns) {
    std::ifstream file(path);
    std::string line;
    std::size_t ranges = 0;
    while (std::getline(file, line)) {
        line = Trimmed(line.substr(0, line.find('#')));
        const std::size_t semicolon = line.find(';');
        if (semicolon == std::string::npos) {
            continue;
        }
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (!ParseRange(Trimmed(line.substr(0, semicolon)), first, last)) {
            continue;
        }
        const std::string width = Trimmed(line.substr(semicolon + 1));
        if (width == "W" || width == "F") {
            for (std::uint32_t c = first; c <= last; ++c) {
                columns[c] = 2;
            }
        }
        ++ranges;
    }
    return ranges > 0;
}

bool ReadZeroWidth(const char* path, std::vector<std::uint8_t>& columns) {
    std::ifstream file(path);
    std::string line;
    std::uint32_t rangeStart = 0;
    std::size_t characters = 0;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ';');) {
            fields.push_back(field);
        }
        if (fields.size() < 3) {
            continue;
        }
        std::uint32_t code = 0;
        std::uint32_t unused = 0;
        if (!ParseRange(fields[0], code, unused)) {
            continue;
        }
        ++characters;
        // Large blocks come as a first and a last line.
        std::uint32_t first = code;
        if (fields[1].find(", First>") != std::string::npos) {
            rangeStart = code;
            continue;
        }
        if (fields[1].find(", Last>") != std::string::npos) {
            first = rangeStart;
        }
        const std::string& category = fields[2];
        const bool zero =
            category == "Mn" || category == "Me" || (category == "Cf" && code != 0x00AD);
        for (std::uint32_t c = first; zero && c <= code; ++c) {
            columns[c] = 0;
        }
    }
    for (std::uint32_t c = 0x1160; c <= 0x11FF; ++c) {
        columns[c] = 0;  // Hangul jungseong and jongseong
    }
    return characters > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " EastAsianWidth.txt UnicodeData.txt OUTPUT\n";
        return 2;
    }
    std::vector<std::uint8_t> columns(Characters, 1);
    if (!ReadEastAsianWidth(argv[1], columns)) {
        std::cerr << argv[0] << ": no widths in " << argv[1] << "\n";
        return 1;
    }
    // The marks after the widths: a wide combining mark still takes no column of its own.
    if (!ReadZeroWidth(argv[2], columns)) {
        std::cerr << argv[0] << ": no characters in " << argv[2] << "\n";
        return 1;
    }
    // The BMP, a block of 256 characters at a time, four 2-bit widths to a byte.
    std::vector<std::array<std::uint8_t, 64>> blocks;
    std::map<std::array<std::uint8_t, 64>, std::size_t> known;
    std::array<std::size_t, 256> blockOf{};
    for (std::uint32_t block = 0; block < 256; ++block) {
        std::array<std::uint8_t, 64> packed{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            packed[i / 4] =
                static_cast<std::uint8_t>(packed[i / 4] | columns[block * 256 + i] << (i % 4 * 2));
        }
        const auto [where, added] = known.emplace(packed, blocks.size());
        if (added) {
            blocks.push_back(packed);
        }
        blockOf[block] = where->second;
    }
    std::ofstream out(argv[3]);
    out << "// Generated by kalvento_make_column_table from the Unicode Character Database; do "
           "not\n"
           "// edit. Columns of each character: 0, 1 or 2.\n\n";
    out << "inline constexpr std::uint8_t BmpBlockOf[256] = {";
    for (std::size_t block = 0; block < 256; ++block) {
        out << (block % 16 == 0 ? "\n    " : " ") << blockOf[block] << ",";
    }
    out << "\n};\n\ninline constexpr std::uint8_t BmpBlocks[" << blocks.size() << "][64] = {\n";
    for (const auto& packed : blocks) {
        out << "    {";
        for (std::size_t i = 0; i < packed.size(); ++i) {
            out << (i % 16 == 0 ? "\n        " : " ") << static_cast<unsigned>(packed[i]) << ",";
        }
        out << "\n    },\n";
    }
    out << "};\n\n// Above the BMP: the ranges whose characters take other than one column.\n"
           "struct TColumnRange {\n    std::uint32_t First;\n    std::uint32_t Last;\n"
           "    std::uint8_t Columns;\n};\n\ninline constexpr TColumnRange UpperRanges[] = {\n";
    for (std::uint32_t c = 0x10000; c < Characters;) {
        std::uint32_t end = c;
        while (end + 1 < Characters && columns[end + 1] == columns[c]) {
            ++end;
        }
        if (columns[c] != 1) {
            out << "    {0x" << std::hex << c << ", 0x" << end << std::dec << ", "
                << static_cast<unsigned>(columns[c]) << "},\n";
        }
        c = end + 1;
    }
    out << "};\n";
    return out ? 0 : 1;
}
