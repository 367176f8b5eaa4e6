#pragma once

#include <string>
#include <tuple>

#include <gtest/gtest.h>

// A test instance is named after its row (the row's `name`), its program, or
// both, so that a failure names what failed and gtest's names stay valid.
template <typename Param> std::string name_of(const Param& param)
{
    return param.name;
}

template <typename First, typename Second>
std::string name_of(const std::tuple<First, Second>& param)
{
    return name_of(std::get<0>(param)) + "_" + name_of(std::get<1>(param));
}

struct ParamName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        return name_of(info.param);
    }
};

inline constexpr ParamName param_name{};
