// Prints the columns that kalvento's table gives each code point other than one column, one
// per line ("3042 2"), for a check against another source of the Unicode data.

#include <cstdint>
#include <cstdio>

#include "core/text/CharacterColumns.h"

int main() {
    for (std::uint32_t codePoint = 0; codePoint < 0x110000; ++codePoint) {
        const int columns = kalvento::CodePointColumns(codePoint);
        if (columns != 1) {
            std::printf("%X %d\n", codePoint, columns);
        }
    }
    return 0;
}
