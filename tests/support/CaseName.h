#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kalvento::testing {

// Names each case of a table after its Name field, so a failure says which row broke.
struct TCaseName {
    template <class TCase>
    std::string operator()(const ::testing::TestParamInfo<TCase>& tested) const {
        return tested.param.Name;
    }
};

}  // namespace kalvento::testing
