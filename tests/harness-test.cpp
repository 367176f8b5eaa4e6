#include <chrono>
#include <sys/wait.h>

#include <gtest/gtest-spi.h>

#include "harness.hpp"

namespace {

// A program reaped behind its Child's back leaves no status to know: the
// test fails and the status is no exit at all, never a success.
TEST(ChildWithoutStatus, nested_break_ReapedElsewhereFails)
{
    Child child(program("nested-break").path, Launch{});
    ASSERT_GT(child.pid(), 0);
    int reaped = 0;
    ASSERT_EQ(child.pid(), waitpid(child.pid(), &reaped, 0));

    int status = 0;
    EXPECT_NONFATAL_FAILURE(status = child.wait(std::chrono::milliseconds{100}),
                            "cannot wait for the program");
    EXPECT_FALSE(WIFEXITED(status));
}

} // namespace
