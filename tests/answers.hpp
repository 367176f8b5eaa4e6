#pragma once

#include <string>
#include <string_view>
#include <vector>

// How each program words what it writes, written once: its prompt and each
// form of its answer, with the numbers given as the program prints them
// ("30000.00"). The fixed texts are constants, ready before any test's own
// static data, which is built from them. Every test builds the bytes it
// expects from here, and the patterns that accept any answer of a form are
// made from the same words.
namespace answers {

namespace tax_sentence {
inline constexpr char prompt[] = "Wie hoch ist ihr zu versteuernder Einkommen? \n";
inline constexpr char invalid[] = "Ungültiger Eintrag. \n";
inline std::string
sentence(const std::string& gross, const std::string& tax, const std::string& rest)
{
    return "Bei einem Bruttoeinkommen von " + gross + " € muss man " + tax +
           " € versteuern und somit bleibt vom Gehalt " + rest + " € übrig. \n";
}
} // namespace tax_sentence

namespace tax_single {
inline constexpr char prompt[] = "Bitte geben sie ihr Bruttoeinkommen ein:\n";
// An amount that is not taxed: gross and net are the same.
inline std::string equal(const std::string& amount)
{
    return "Ihr Bruttoeinkommen und ihr sind  Nettoeinkommen sind gleich : " + amount +
           "€, Ihr Steuerbetrag ist 0€ \n";
}
inline std::string taxed(const std::string& net, const std::string& tax, const std::string& gross)
{
    return "Ihr Nettoeinkommen: " + net + "€, Ihr Steuerbetrag: " + tax +
           "€, Ihr Bruttoeinkommen: " + gross + "€.\n ";
}
} // namespace tax_single

namespace tax_lines {
inline constexpr char prompt[] = "Bitte gebe Ihr Bruttoeinkommen ein:\n";
inline std::string untaxed(const std::string& amount)
{
    return "Brutto = " + amount + "\nSteuerbetrag= 0\nNetto= " + amount + "\n";
}
inline std::string taxed(const std::string& gross, const std::string& tax, const std::string& net)
{
    return "Brutto=" + gross + "\nSteuerbetrag=" + tax + "\nNetto=" + net + "\n";
}
} // namespace tax_lines

namespace group_prompt {
inline constexpr char prompt[] = "Hallo, was ist deine Tutoriumsnummer? ";
inline std::string answer(const std::string& group)
{
    return "Sie sind im Tutorium Nr. " + group + ".";
}
} // namespace group_prompt

namespace count_by_ten {
inline std::string line(const std::string& a, const std::string& weiter)
{
    return "a: " + a + " , weiter: " + weiter + "\n";
}
} // namespace count_by_ten

namespace hello_loops {
inline constexpr char greeting[] = "Hello Loop!\n";
} // namespace hello_loops

// A pattern for every answer of a form. The form is given a `hole` for each
// number, such as tax_lines::taxed(hole(0), hole(1), hole(2)); its words are
// taken literally, and hole i becomes numbers[i], a regular expression.
inline std::string hole(int index)
{
    return std::string(1, static_cast<char>(1 + index));
}

inline std::string pattern(const std::string& form, const std::vector<std::string>& numbers)
{
    std::string regex;
    for (const char c : form) {
        const auto index = static_cast<std::size_t>(c - 1);
        if (index < numbers.size()) {
            regex += "(" + numbers[index] + ")";
        } else if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            regex += std::string("\\") + c;
        } else {
            regex += c;
        }
    }
    return regex;
}

} // namespace answers
