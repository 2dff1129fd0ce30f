#include <gtest/gtest.h>

#include <cstdint>

#include "core/actions/ConversionRun.h"

namespace kalvento {
namespace {

TEST(ProgressPercent, RoundsTheExactShareDown) {
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    const struct {
        std::int64_t BytesRead, Size;
        int Percent;
    } cases[] = {
        {1, 4, 25},
        {2, 4, 50},
        {3, 4, 75},
        {4, 4, 100},
        {1, 3, 33},
        {2, 3, 66},
        {3, 3, 100},
        {29, 100, 29},  // 0.29 * 100 is below 29 in floating point
        {57, 100, 57},
        {99, 100, 99},
        {1, 1000, 0},
        {3 * GiB - 1, 3 * GiB, 99},
        {3 * GiB / 2, 3 * GiB, 50},
        {5, 4, 125},  // a grown input: the host holds it at 100
        {1, 0, 100},
        {7, 0, 100},  // measured empty, yet bytes came
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressPercent(c.BytesRead, c.Size), c.Percent)
            << c.BytesRead << " of " << c.Size;
    }
}

}  // namespace
}  // namespace kalvento
