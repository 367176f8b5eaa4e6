#pragma once

#include <string>

// How each program words what it writes, written once, in answers.cpp: its
// prompt and each form of its answer, with the numbers given as the program
// prints them ("30000.00"). Every test builds the bytes it expects from
// these. Only this header is included, so that a change of wording
// compiles answers.cpp alone. The fixed texts are constant arrays, set
// before any test's own static data, which is built from them.
namespace answers {

namespace tax_sentence {
extern const char prompt[];
extern const char invalid[];
std::string sentence(const std::string& gross, const std::string& tax, const std::string& rest);
} // namespace tax_sentence

namespace tax_single {
extern const char prompt[];
// An amount that is not taxed: gross and net are the same.
std::string equal(const std::string& amount);
std::string taxed(const std::string& net, const std::string& tax, const std::string& gross);
} // namespace tax_single

namespace tax_lines {
extern const char prompt[];
std::string untaxed(const std::string& amount);
std::string taxed(const std::string& gross, const std::string& tax, const std::string& net);
} // namespace tax_lines

namespace group_prompt {
extern const char prompt[];
std::string answer(const std::string& group);
} // namespace group_prompt

namespace count_by_ten {
std::string line(const std::string& a, const std::string& weiter);
} // namespace count_by_ten

namespace hello_loops {
extern const char greeting[];
} // namespace hello_loops

} // namespace answers
