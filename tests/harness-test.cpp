#include <cerrno>
#include <chrono>
#include <cstring>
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

// A program that cannot start is named with the cause, also where the test
// program itself started with descriptors 0 to 2 closed (environment-test.py
// runs it so): the pipe that carries the cause may then be made on 0, 1 or 2,
// which the child gives the program.
TEST(ChildThatCannotStart, NamesTheCause)
{
    EXPECT_NONFATAL_FAILURE(Child("/nonexistent/program", Launch{}), std::strerror(ENOENT));
}

} // namespace
