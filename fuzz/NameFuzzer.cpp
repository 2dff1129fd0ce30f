// Checks that a derived output name keeps every byte of the input name, in order, plus exactly
// "_new": before a '.' or at the end. The first byte picks the lead-byte set.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/actions/OutputNaming.h"
#include "fuzz/FuzzCheck.h"

using namespace kalvento;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool shiftJis = data[0] % 2 == 1;
    const TLeadByteSet leadBytes = shiftJis ? TLeadByteSet::ShiftJis() : TLeadByteSet();
    const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string derived = DeriveOutputName(name, leadBytes);

    KALVENTO_FUZZ_CHECK(derived.size() == name.size() + 4);
    std::size_t at = 0;  // where the two first differ: where the marker went in
    while (at < name.size() && derived[at] == name[at]) {
        ++at;
    }
    KALVENTO_FUZZ_CHECK(derived.compare(at, 4, "_new") == 0);
    KALVENTO_FUZZ_CHECK(derived.compare(at + 4, std::string::npos, name, at) == 0);
    if (at < name.size()) {
        KALVENTO_FUZZ_CHECK(name[at] == '.');
    }
    if (!shiftJis) {
        // Without double-byte characters the marker goes before the last separator if it is a
        // '.', else at the end.
        const std::size_t last = name.find_last_of("\\.:/");
        const std::size_t expected =
            last != std::string_view::npos && name[last] == '.' ? last : name.size();
        KALVENTO_FUZZ_CHECK(derived == std::string(name.substr(0, expected)) + "_new" +
                                           std::string(name.substr(expected)));
    }
    return 0;
}
