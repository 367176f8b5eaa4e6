/*
 * Defines the texts declared in answers.hpp, each copying byte for byte what a program's printf or
 * puts writes, so a test can compare output with them; every number comes in as a string already
 * formatted as the program prints it.
 */
#include "answers.hpp"

namespace answers {

namespace tax_sentence {
// puts adds a newline after the program's text, so the expected prompt ends with one here.
const char prompt[] = "Wie hoch ist ihr zu versteuernder Einkommen? \n";
const char invalid[] = "Ungültiger Eintrag. \n";
std::string sentence(const std::string& gross, const std::string& tax, const std::string& rest)
{
    return "Bei einem Bruttoeinkommen von " + gross + " € muss man " + tax +
           " € versteuern und somit bleibt vom Gehalt " + rest + " € übrig. \n";
}
} // namespace tax_sentence

namespace tax_single {
const char prompt[] = "Bitte geben sie ihr Bruttoeinkommen ein:\n";
std::string equal(const std::string& amount)
{
    // The double space and the fixed 0€ copy the program's zone-1 printf, which passes a tax that
    // is still 0.
    return "Ihr Bruttoeinkommen und ihr sind  Nettoeinkommen sind gleich : " + amount +
           "€, Ihr Steuerbetrag ist 0€ \n";
}
std::string taxed(const std::string& net, const std::string& tax, const std::string& gross)
{
    // The blank after the final newline is part of the program's own format string.
    return "Ihr Nettoeinkommen: " + net + "€, Ihr Steuerbetrag: " + tax +
           "€, Ihr Bruttoeinkommen: " + gross + "€.\n ";
}
} // namespace tax_single

namespace tax_lines {
const char prompt[] = "Bitte gebe Ihr Bruttoeinkommen ein:\n";
std::string untaxed(const std::string& amount)
{
    // The same text fills both places because tax-lines prints amount and amount - 0.0 with the
    // same %.2f.
    return "Brutto = " + amount + "\nSteuerbetrag= 0\nNetto= " + amount + "\n";
}
std::string taxed(const std::string& gross, const std::string& tax, const std::string& net)
{
    return "Brutto=" + gross + "\nSteuerbetrag=" + tax + "\nNetto=" + net + "\n";
}
} // namespace tax_lines

namespace group_prompt {
const char prompt[] = "Hallo, was ist deine Tutoriumsnummer? ";
std::string answer(const std::string& group)
{
    return "Sie sind im Tutorium Nr. " + group + ".";
}
} // namespace group_prompt

namespace count_by_ten {
std::string line(const std::string& a, const std::string& weiter)
{
    return "a: " + a + " , weiter: " + weiter + "\n";
}
} // namespace count_by_ten

namespace hello_loops {
const char greeting[] = "Hello Loop!\n";
} // namespace hello_loops

} // namespace answers
