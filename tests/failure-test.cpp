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

} // namespace
