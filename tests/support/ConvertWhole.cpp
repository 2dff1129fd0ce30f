#include "tests/support/ConvertWhole.h"

#include <cstdint>
#include <stdexcept>

#include "core/LineBreakConverter.h"

namespace kalvento::testing {

std::string ConvertWhole(std::string_view input, TLineBreakStyle style) {
    TLineBreakConverter converter(style);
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

}  // namespace kalvento::testing
