#include "programs.hpp"

#include <algorithm>
#include <iterator>

namespace {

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
    static const std::vector<Program> programs = {
        {"tax-sentence",
         TAX_SENTENCE,
         true,
         true,
         "Wie hoch ist ihr zu versteuernder Einkommen? \n",
         "30000\n",
         "Wie hoch ist ihr zu versteuernder Einkommen? \n"
         "Bei einem Bruttoeinkommen von 30000.00 € muss man 5275.00 € versteuern und "
         "somit bleibt vom Gehalt 24725.00 € übrig. \n"},
        {"tax-single",
         TAX_SINGLE,
         true,
         true,
         "Bitte geben sie ihr Bruttoeinkommen ein:\n",
         "10000\n",
         "Bitte geben sie ihr Bruttoeinkommen ein:\n"
         "Ihr Nettoeinkommen: 9877.000000€, Ihr Steuerbetrag: 123€, Ihr Bruttoeinkommen: "
         "10000.000000€.\n "},
        {"tax-lines",
         TAX_LINES,
         true,
         true,
         "Bitte gebe Ihr Bruttoeinkommen ein:\n",
         "10000\n",
         "Bitte gebe Ihr Bruttoeinkommen ein:\n"
         "Brutto=10000.00\nSteuerbetrag=123\nNetto=9876.74\n"},
        {"group-prompt",
         GROUP_PROMPT,
         true,
         false,
         "Hallo, was ist deine Tutoriumsnummer? ",
         "7\n",
         "Hallo, was ist deine Tutoriumsnummer? Sie sind im Tutorium Nr. 7."},
        // The loop programs read nothing: what they are given does not matter.
        {"count-by-ten",
         COUNT_BY_TEN,
         false,
         false,
         "",
         "",
         "a: 0 , weiter: 0\n"
         "a: 10 , weiter: 1\n"
         "a: 20 , weiter: 2\n"
         "a: 30 , weiter: 3\n"
         "a: 40 , weiter: 4\n"},
        {"hello-loops",
         HELLO_LOOPS,
         false,
         false,
         "",
         "7\n",
         "Hello Loop!\nHello Loop!\nHello Loop!\nHello Loop!\nHello Loop!\n"
         "Hello Loop!\nHello Loop!\nHello Loop!\nHello Loop!\nHello Loop!\n"},
        {"nested-break", NESTED_BREAK, false, false, "", "", ""},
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
    return having([](const Program& program) { return !program.answer.empty(); });
}

const Program& program(std::string_view name)
{
    for (const Program& program : all_programs()) {
        if (program.name == name) {
            return program;
        }
    }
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
