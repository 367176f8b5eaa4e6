#include <string>
#include <tuple>

#include "harness.hpp"

namespace {

// A program, what to give it, and the prompt it writes before it reads.
struct Program {
    const char* name;
    const char* path;
    std::string input;
    std::string prompt; // empty for a program that reads nothing
};

const Program writers[] = {
    {"tax-sentence", TAX_SENTENCE, "30000\n", "Wie hoch ist ihr zu versteuernder Einkommen? \n"},
    {"tax-single", TAX_SINGLE, "30000\n", "Bitte geben sie ihr Bruttoeinkommen ein:\n"},
    {"tax-lines", TAX_LINES, "30000\n", "Bitte gebe Ihr Bruttoeinkommen ein:\n"},
    {"group-prompt", GROUP_PROMPT, "7\n", "Hallo, was ist deine Tutoriumsnummer? "},
    {"count-by-ten", COUNT_BY_TEN, "", ""},
    {"hello-loops", HELLO_LOOPS, "", ""},
};

// A stream that fails, and the cause the program must name.
struct Failure {
    const char* name;
    Streams streams;
    std::string cause;
};

std::string program_name(const Program& program)
{
    std::string name = program.name;
    for (char& c : name) {
        c = c == '-' ? '_' : c;
    }
    return name;
}

std::string case_name(const testing::TestParamInfo<std::tuple<Program, Failure>>& info)
{
    return program_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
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

    EXPECT_EQ(1, run.status);
    EXPECT_EQ(std::string(program.name) + ": write error: " + failure.cause + "\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWriter,
    LostOutput,
    testing::Combine(
        testing::ValuesIn(writers),
        testing::Values(
            Failure{"full_device", {In::text, Out::full_device}, "No space left on device"},
            Failure{"closed", {In::text, Out::closed}, "Bad file descriptor"},
            Failure{"broken_pipe", {In::text, Out::broken_pipe}, "Broken pipe"})),
    case_name);

class FailedRead : public testing::TestWithParam<std::tuple<Program, Failure>> {};

// Input that cannot be read gets no answer: the prompt stays, and the error
// says why.
TEST_P(FailedRead, ExitsWithOneAfterThePrompt)
{
    const auto& [program, failure] = GetParam();
    const Outcome run = run_program(program.path, program.input, {}, failure.streams);

    EXPECT_EQ(1, run.status);
    EXPECT_EQ(program.prompt, run.out);
    EXPECT_EQ(std::string(program.name) + ": read error: " + failure.cause + "\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(
    EveryReader,
    FailedRead,
    testing::Combine(
        testing::ValuesIn(writers, writers + 4),
        testing::Values(Failure{"directory", {In::directory, Out::file}, "Is a directory"},
                        Failure{"closed", {In::closed, Out::file}, "Bad file descriptor"})),
    case_name);

// A read that fails after part of a number: the pipe holds the text and
// stays open, so that the read after it fails. The line names the read's own
// cause; where converting the part already read has overwritten it (an
// amount out of range sets ERANGE), it names none.
struct PartialRead {
    const char* name;
    const Program& program;
    std::string typed;
    std::string cause; // empty where the cause is lost
};

void PrintTo(const PartialRead& row, std::ostream* os)
{
    *os << row.name;
}

std::string partial_read_name(const testing::TestParamInfo<PartialRead>& info)
{
    return info.param.name;
}

class ReadFailsMidNumber : public testing::TestWithParam<PartialRead> {};

TEST_P(ReadFailsMidNumber, ExitsWithOneAfterThePrompt)
{
    const PartialRead& row = GetParam();
    const Outcome run = run_program(row.program.path, row.typed, {}, {In::drained_pipe, Out::file});

    EXPECT_EQ(1, run.status);
    EXPECT_EQ(row.program.prompt, run.out);
    EXPECT_EQ(std::string(row.program.name) + ": read error" +
                  (row.cause.empty() ? "" : ": " + row.cause) + "\n",
              run.err);
}

const std::string again = "Resource temporarily unavailable";

INSTANTIATE_TEST_SUITE_P(
    EveryReader,
    ReadFailsMidNumber,
    testing::Values(PartialRead{"tax_sentence_amount", writers[0], "30000", again},
                    PartialRead{"tax_sentence_overflow", writers[0], "1e999", ""},
                    PartialRead{"tax_single_amount", writers[1], "30000", again},
                    PartialRead{"tax_single_underflow", writers[1], "1e-40", ""},
                    PartialRead{"tax_lines_amount", writers[2], "30000", again},
                    PartialRead{"tax_lines_overflow", writers[2], "1e999", ""},
                    PartialRead{"group_prompt_number", writers[3], "12", again}),
    partial_read_name);

std::string calculator_name(const testing::TestParamInfo<Program>& info)
{
    return program_name(info.param);
}

// GCC says it is building with AddressSanitizer by a macro, Clang by a
// feature.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER
#endif
#endif

class OutOfMemory : public testing::TestWithParam<Program> {};

// scanf keeps every character of a numeral. When memory for it runs out, it
// returns EOF before the end of the input: a failed read, not an input with
// nothing to answer.
TEST_P(OutOfMemory, ExitsWithOneAfterThePrompt)
{
#ifndef __linux__
    GTEST_SKIP() << "only Linux is known to enforce a limit on a process's address space";
#endif
#ifdef ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const Program& program = GetParam();
    constexpr long limit = 16L << 20;
    const std::string numeral(2 * limit, '1');
    const Outcome run = run_program(program.path, numeral, {}, {In::text, Out::file, limit});

    EXPECT_EQ(1, run.status);
    EXPECT_EQ(program.prompt, run.out);
    EXPECT_EQ(std::string(program.name) + ": read error: Cannot allocate memory\n", run.err);
}

INSTANTIATE_TEST_SUITE_P(EveryCalculator,
                         OutOfMemory,
                         testing::ValuesIn(writers, writers + 3),
                         calculator_name);

} // namespace
