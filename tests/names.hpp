#pragma once

#include <string>

#include <gtest/gtest.h>

// A test instance is named after its row (the row's `name`), so that a
// failure names what failed and gtest's names stay valid.
struct ParamName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        return info.param.name;
    }
};

inline constexpr ParamName param_name{};
