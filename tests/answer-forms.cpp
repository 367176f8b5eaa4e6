// Writes, for the tests of the scripts, how each calculator answers an
// amount it taxes at 0 €, in the words of answers.cpp: the stand-ins that
// those tests run for the calculators answer so, and a reworded answer
// rewords them too. Each calculator is its name, then its answer with the
// byte 1 where it prints the amount typed, each ended by a NUL.
#include <cstdio>
#include <string>

#include "answers.hpp"

int main()
{
    const std::string amount = answers::hole(0);
    const std::string forms[][2] = {
        {"tax-sentence", answers::tax_sentence::sentence(amount, "0.00", amount)},
        {"tax-single", answers::tax_single::taxed(amount, "0", amount)},
        {"tax-lines", answers::tax_lines::taxed(amount, "0", amount)},
    };
    for (const auto& [name, answer] : forms) {
        std::fwrite(name.data(), 1, name.size() + 1, stdout);
        std::fwrite(answer.data(), 1, answer.size() + 1, stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("answer-forms: write error");
        return 1;
    }
    return 0;
}
