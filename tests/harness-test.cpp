#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A program a signal ends fails its row naming the signal, which an exit
// status could not say.
TEST(RowEndedBySignal, NamesTheSignal)
{
    char path[] = "/tmp/ended-by-signal-XXXXXX";
    const int script = mkstemp(path);
    ASSERT_GE(script, 0) << std::strerror(errno);
    const std::string text = "#!/bin/sh\nkill -s KILL $$\n";
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(script, text.data(), text.size()));
    fchmod(script, 0700);
    close(script);
    const Program killed{.name = "ended-by-signal", .path = path};
    EXPECT_NONFATAL_FAILURE(expect_row(killed, Row{"killed", "", ""}, {}),
                            "it ended with signal 9 (Killed), not exit status 0");
    unlink(path);
}

} // namespace
