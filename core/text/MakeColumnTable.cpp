// Writes the table of how many columns each Unicode character takes on a terminal, from the
// Unicode Character Database as Debian ships it (unicode-data): EastAsianWidth.txt for the wide
// and full-width characters, UnicodeData.txt for the combining marks and the format characters.
//
//   kalvento_make_column_table EastAsianWidth.txt UnicodeData.txt OUTPUT
//
// A character takes 0 columns when it is a nonspacing or enclosing mark (Mn, Me), a format
// character (Cf) but the soft hyphen, or a Hangul medial vowel or final consonant, which join
// the syllable before them; 2 when its East Asian Width is W or F; 1 otherwise. The output is a
// table of the Basic Multilingual Plane, a byte per character, in front of it the blocks of 256
// characters that take all the same columns (CJK ideographs, Hangul syllables, most scripts), so
// that most look-ups stay in a table of 256 bytes; a list of ranges above the BMP; and, for the
// three-byte UTF-8 characters (U+0800 to U+FFFF, lead bytes E0 to EF), which lead bytes begin
// only characters of two columns, and which second bytes after each lead do, so that a fold by
// columns can tell most Japanese characters from their first two bytes.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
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
    std::ofstream out(argv[3]);
    out << "// Generated by kalvento_make_column_table from the Unicode Character Database; do "
           "not\n"
           "// edit. Columns of each character: 0, 1 or 2.\n\n";
    out << "// The columns of every character of each block of 256, or 3 where they differ.\n"
           "inline constexpr std::uint8_t BmpBlockColumns[256] = {";
    for (std::uint32_t block = 0; block < 256; ++block) {
        std::uint8_t same = columns[block * 256];
        for (std::uint32_t i = 1; i < 256; ++i) {
            same = columns[block * 256 + i] == same ? same : 3;
        }
        out << (block % 32 == 0 ? "\n    " : "") << static_cast<unsigned>(same) << ",";
    }
    out << "\n};\n\n";
    out << "inline constexpr std::uint8_t BmpColumns[0x10000] = {";
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
        out << (c % 32 == 0 ? "\n    " : "") << static_cast<unsigned>(columns[c]) << ",";
    }
    out << "};\n\n";
    // A row is the 64 characters after one lead and one second byte; a lead's every row is wide
    // where its bit is set.
    std::uint16_t wideLeads = 0;
    out << "// Three-byte UTF-8: bit k of WideThreeByteRows[lead - 0xE0] is set where every "
           "character\n"
           "// of lead, 0x80 + k, any third byte takes two columns; bit lead - 0xE0 of\n"
           "// WideThreeByteLeads where every one of lead does.\n"
           "inline constexpr std::uint64_t WideThreeByteRows[16] = {";
    for (std::uint32_t lead = 0; lead < 16; ++lead) {
        std::uint64_t rows = 0;
        for (std::uint32_t row = 0; row < 64; ++row) {
            bool wide = true;
            for (std::uint32_t third = 0; third < 64; ++third) {
                wide = wide && columns[lead << 12 | row << 6 | third] == 2;
            }
            rows |= std::uint64_t{wide} << row;
        }
        wideLeads |= static_cast<std::uint16_t>((rows == ~std::uint64_t{0} ? 1u : 0u) << lead);
        out << (lead % 4 == 0 ? "\n    " : " ") << "0x" << std::hex << rows << std::dec << "u,";
    }
    out << "\n};\ninline constexpr std::uint16_t WideThreeByteLeads = 0x" << std::hex << wideLeads
        << std::dec << ";\n";
    out << "\n// Above the BMP: the ranges whose characters take other than one column.\n"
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
