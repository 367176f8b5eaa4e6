#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>

#include "harness.hpp"

namespace failure_test {

// A stream that fails, and the cause the program must name.
struct Failure {
    const char* name;
    Streams streams;
    std::string cause;
};

void PrintTo(const Failure& failure, std::ostream* os)
{
    *os << failure.name << ", naming " << typed(failure.cause);
}

class LostOutput : public testing::TestWithParam<std::tuple<Program, Failure>> {};

// An answer that does not arrive is an error, with the cause on one line.
TEST_P(LostOutput, ExitsWithOneAndSaysWhy)
{
    const auto& [program, failure] = GetParam();
#ifndef __linux__
    if (failure.streams.out == Out::full_device) {
        GTEST_SKIP() << "/dev/full, a device that is always full, is Linux's alone";
    }
#endif
    const Outcome run = run_program(program.path, program.input, {}, failure.streams);
    if (!run.started) {
        return;
    }

    EXPECT_EQ("exit status 1", run.ended);
    EXPECT_PRED_FORMAT2(
        same_text, program.name + ": write error: " + failure.cause + "\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWriter,
    LostOutput,
    testing::Combine(
        testing::ValuesIn(writers()),
        testing::Values(Failure{"full_device", {In::text, Out::full_device}, std::strerror(ENOSPC)},
                        Failure{"closed", {In::text, Out::closed}, std::strerror(EBADF)},
                        Failure{
                            "broken_pipe", {In::text, Out::broken_pipe}, std::strerror(EPIPE)})),
    param_name);

class FailedRead : public testing::TestWithParam<std::tuple<Program, Failure>> {};

// Input that cannot be read gets no answer: the prompt stays, and the error
// says why.
TEST_P(FailedRead, ExitsWithOneAfterThePrompt)
{
    const auto& [program, failure] = GetParam();
#ifdef TESTS_EMULATOR
    if (failure.streams.in == In::closed) {
        GTEST_SKIP() << "the kernel hands " TESTS_EMULATOR
                        " the program's file on the lowest free descriptor, the closed "
                        "standard input, which the program then reads";
    }
#endif
    const Outcome run = run_program(program.path, program.input, {}, failure.streams);
    if (!run.started) {
        return;
    }

    EXPECT_EQ("exit status 1", run.ended);
    EXPECT_PRED_FORMAT2(same_text, program.prompt, run.out);
    EXPECT_PRED_FORMAT2(same_text, program.name + ": read error: " + failure.cause + "\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReader,
    FailedRead,
    testing::Combine(
        testing::ValuesIn(readers()),
        testing::Values(Failure{"directory", {In::directory, Out::file}, std::strerror(EISDIR)},
                        Failure{"closed", {In::closed, Out::file}, std::strerror(EBADF)},
                        // A cause numbered above ERANGE, which alone is not named.
                        Failure{"unconnected_socket",
                                {In::unconnected_socket, Out::file},
                                std::strerror(ENOTCONN)})),
    param_name);

// A read that fails after part of a number: the pipe holds the text and
// stays open, so that the read after it fails. The line names the read's own
// cause; where converting the part already read has overwritten it (an
// amount out of range sets ERANGE), it names none.
struct PartialRead {
    const char* name;
    std::string typed;
    std::string cause; // empty where the cause is lost
};

void PrintTo(const PartialRead& row, std::ostream* os)
{
    *os << row.name << ", typed " << typed(row.typed);
}

class ReadFailsMidNumber : public testing::TestWithParam<std::tuple<Program, PartialRead>> {};

TEST_P(ReadFailsMidNumber, ExitsWithOneAfterThePrompt)
{
    const auto& [program, row] = GetParam();
#ifndef __linux__
    if (row.typed.size() > 4096) {
        GTEST_SKIP() << "only Linux lets a pipe grow to hold an input this long";
    }
#endif
    const Outcome run = run_program(program.path, row.typed, {}, {In::drained_pipe, Out::file});
    if (!run.started) {
        return;
    }

    EXPECT_EQ("exit status 1", run.ended);
    EXPECT_PRED_FORMAT2(same_text, program.prompt, run.out);
    EXPECT_PRED_FORMAT2(same_text,
                        program.name + ": read error" +
                            (row.cause.empty() ? "" : ": " + row.cause) + "\n",
                        run.err);
}

const std::string again = std::strerror(EAGAIN);

// Every reader, with a number that fits whatever it reads into, also one
// longer than a pipe holds by default (64 KiB): the pipe is grown to hold it.
INSTANTIATE_TEST_SUITE_P(EveryReader,
                         ReadFailsMidNumber,
                         testing::Combine(testing::ValuesIn(readers()),
                                          testing::Values(PartialRead{"number", "30000", again},
                                                          PartialRead{"longer_than_a_pipe",
                                                                      std::string(100000, '0') +
                                                                          "30000",
                                                                      again})),
                         param_name);

// A number beyond what the calculator reads into: a double overflows at
// 1e999, and tax-single's float underflows at 1e-40.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange,
    ReadFailsMidNumber,
    testing::Values(std::tuple{program("tax-sentence"), PartialRead{"overflow", "1e999", ""}},
                    std::tuple{program("tax-single"), PartialRead{"underflow", "1e-40", ""}},
                    std::tuple{program("tax-lines"), PartialRead{"overflow", "1e999", ""}}),
    param_name);

// GCC says it is building with AddressSanitizer by a macro, Clang by a
// feature.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER
#endif
#endif

// scanf may keep every character of a numeral. When memory for it runs out,
// scanf returns EOF: a failed read, not an input with nothing to answer.
// A C library that reads a numeral in bounded memory (musl) answers instead.
class OutOfMemory : public testing::TestWithParam<Program> {
  protected:
    void SetUp() override
    {
#ifndef __linux__
        GTEST_SKIP() << "only Linux is known to enforce a limit on a process's address space";
#endif
#ifdef ADDRESS_SANITIZER
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
#ifdef TESTS_EMULATOR
        GTEST_SKIP() << "the programs run under " TESTS_EMULATOR
                        ", which does not hold them to an address-space limit";
#endif
    }

    // Under a memory limit the program answers as it does without one, or
    // exits 1 after its prompt with the read-error line; never 0 without its
    // answer.
    static void expect_answer_or_read_error(const Program& program,
                                            const std::string& input,
                                            const Outcome& run)
    {
        if (run.ended == "exit status 0") {
            EXPECT_PRED_FORMAT2(same_text, run_program(program.path, input).out, run.out);
            EXPECT_PRED_FORMAT2(same_text, "", run.err);
            return;
        }
        EXPECT_EQ("exit status 1", run.ended);
        EXPECT_PRED_FORMAT2(same_text, program.prompt, run.out);
        EXPECT_PRED_FORMAT2(
            same_text, program.name + ": read error: " + std::strerror(ENOMEM) + "\n", run.err);
    }

    // The least address space, to a granule, in which the program answers
    // `input` as it does without a limit.
    static long least_limit_to_answer(const Program& program, const std::string& input)
    {
        constexpr long granule = 16L << 10;
        const std::string answer = run_program(program.path, input).out;
        long enough = 256L << 20;
        long too_little = 0;
        const Outcome run = run_program(program.path, input, {}, {In::text, Out::file, enough});
        EXPECT_PRED_FORMAT2(same_text, answer, run.out) << "not answered in " << enough << " bytes";
        while (enough - too_little > granule) {
            const long middle = too_little + (enough - too_little) / 2;
            const Outcome tried =
                run_program(program.path, input, {}, {In::text, Out::file, middle});
            if (tried.ended == "exit status 0" && tried.out == answer) {
                enough = middle;
            } else {
                too_little = middle;
            }
        }
        return enough;
    }
};

// Memory runs out in the middle of a numeral twice as long as the limit.
TEST_P(OutOfMemory, InTheMiddleOfANumeral)
{
    const Program& program = GetParam();
    constexpr long limit = 16L << 20;
    const std::string numeral = std::string(2 * limit, '0') + "30000";
    const Outcome run = run_program(program.path, numeral, {}, {In::text, Out::file, limit});

    expect_answer_or_read_error(program, numeral, run);
#ifdef __GLIBC__
    EXPECT_EQ("exit status 1", run.ended)
        << "the GNU library keeps the numeral, and had too little memory";
#endif
}

// A numeral that ends the input, of a power of two of characters, fills the
// GNU library's buffer, which doubles as it fills, to the last byte: only the
// NUL that ends it, added after the end of input has been seen, needs the
// buffer doubled once more. Just below what that takes, memory runs out with
// the end-of-file indicator set.
TEST_P(OutOfMemory, AfterTheLastDigit)
{
    const Program& program = GetParam();
    constexpr std::size_t length = 1 << 20;
    const std::string amount = "30000";
    const std::string numeral = std::string(length - amount.size(), '0') + amount;
    const long to_start = least_limit_to_answer(program, amount);
    const long to_answer = least_limit_to_answer(program, numeral);
    // A library that needs no memory for the numeral has no such limit.
    const long limit = std::max(to_start, to_answer - static_cast<long>(length / 2));
    const Outcome run = run_program(program.path, numeral, {}, {In::text, Out::file, limit});

    expect_answer_or_read_error(program, numeral, run);
#ifdef __GLIBC__
    EXPECT_EQ("exit status 1", run.ended)
        << "the GNU library keeps the numeral, and had too little memory";
    EXPECT_PRED_FORMAT2(same_text, "", run.unread) << "memory did not run out after the last digit";
#endif
}

INSTANTIATE_TEST_SUITE_P(EveryCalculator,
                         OutOfMemory,
                         testing::ValuesIn(calculators()),
                         param_name);

} // namespace failure_test
