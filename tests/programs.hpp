#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "names.hpp"

// What the tests know of each of the seven programs, written once here; how
// each words its prompt and answers is in answers.cpp.
struct Program {
    std::string name = {}; // as installed, such as "tax-sentence"
    std::string path = {}; // the built executable
    bool reads = false;
    bool calculator = false;
    std::string prompt = {}; // written before the program reads; empty where it reads nothing
    std::string input = {};  // a typical input
    std::string reply = {};  // every byte written for that input after the prompt

    // Every byte written for the typical input, the prompt included.
    std::string answer() const
    {
        return prompt + reply;
    }
};

// All seven, and those with a property: every program that reads a number,
// every calculator, every program that writes an answer.
const std::vector<Program>& all_programs();
std::vector<Program> readers();
std::vector<Program> calculators();
std::vector<Program> writers();

// The program of that name; a name that is not one of the seven fails the test.
const Program& program(std::string_view name);

// The program's name as a test name: tax_sentence for tax-sentence.
std::string name_of(const Program& program);

void PrintTo(const Program& program, std::ostream* os);
