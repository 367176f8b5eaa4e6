/*
 * Builds the table of the seven programs once, on first call, and keeps it for the whole run;
 * every other function here reads that table. `readers`, `calculators` and `writers` each return a
 * fresh copy of the programs, in table order, that pass one test: a flag, or a non-empty answer.
 * `program` looks a program up by name, and `name_of` turns its name into a test name.
 */
#include "programs.hpp"

#include <algorithm>
#include <iterator>

#include "answers.hpp"

namespace {

// A count of zero or less gives the empty string; hello-loops uses ten copies of its greeting.
std::string times(int count, const std::string& text)
{
    std::string repeated;
    for (int time = 0; time < count; ++time) {
        repeated += text;
    }
    return repeated;
}

// Lambdas with no captures convert to this function pointer, which is why the callers below can
// pass them.
std::vector<Program> having(bool (*property)(const Program&))
{
    std::vector<Program> chosen;
    std::copy_if(
        all_programs().begin(), all_programs().end(), std::back_inserter(chosen), property);
    return chosen;
}

} // namespace

// The paths come from the build: TAX_SENTENCE is tax-sentence's, and so on.
const std::vector<Program>& all_programs()
{
    using namespace answers;
    // A function-local static is built only once, even across threads, so the references that
    // `all_programs` and `program` return stay valid until the end of the run.
    static const std::vector<Program> programs = {
        {.name = "tax-sentence",
         .path = TAX_SENTENCE,
         .reads = true,
         .calculator = true,
         .prompt = tax_sentence::prompt,
         .input = "30000\n",
         .reply = tax_sentence::sentence("30000.00", "5275.00", "24725.00")},
        {.name = "tax-single",
         .path = TAX_SINGLE,
         .reads = true,
         .calculator = true,
         .prompt = tax_single::prompt,
         .input = "10000\n",
         .reply = tax_single::taxed("9877.000000", "123", "10000.000000")},
        {.name = "tax-lines",
         .path = TAX_LINES,
         .reads = true,
         .calculator = true,
         .prompt = tax_lines::prompt,
         .input = "10000\n",
         .reply = tax_lines::taxed("10000.00", "123", "9876.74")},
        {.name = "group-prompt",
         .path = GROUP_PROMPT,
         .reads = true,
         .prompt = group_prompt::prompt,
         .input = "7\n",
         .reply = group_prompt::answer("7")},
        // The loop programs read nothing: what they are given does not matter.
        // count-by-ten's five passes never reach 50.
        {.name = "count-by-ten",
         .path = COUNT_BY_TEN,
         .reply = count_by_ten::line("0", "0") + count_by_ten::line("10", "1") +
                  count_by_ten::line("20", "2") + count_by_ten::line("30", "3") +
                  count_by_ten::line("40", "4")},
        {.name = "hello-loops",
         .path = HELLO_LOOPS,
         .input = "7\n",
         .reply = times(10, hello_loops::greeting)},
        {.name = "nested-break", .path = NESTED_BREAK},
    };
    return programs;
}

std::vector<Program> readers()
{
    return having([](const Program& program) { return program.reads; });
}

std::vector<Program> calculators()
{
    return having([](const Program& program) { return program.calculator; });
}

std::vector<Program> writers()
{
    // nested-break has neither a prompt nor a reply, so it is the one program left out here;
    // count-by-ten stays in because of its reply.
    return having([](const Program& program) { return !program.answer().empty(); });
}

const Program& program(std::string_view name)
{
    for (const Program& program : all_programs()) {
        if (program.name == name) {
            return program;
        }
    }
    // An unknown name fails the test but does not stop it; the empty `none` gives the caller
    // something to go on with, and its empty path cannot start a program.
    ADD_FAILURE() << name << " is not one of the programs";
    static const Program none{};
    return none;
}

std::string name_of(const Program& program)
{
    std::string name = program.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void PrintTo(const Program& program, std::ostream* os)
{
    *os << program.name;
}
