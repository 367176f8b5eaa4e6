#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "console/console.hpp"

int main()
{
    constexpr char program[] = "group-prompt";
    // Beyond the 32-bit range a number is answered with the nearest 32-bit
    // value; its magnitude stops growing there, however many digits follow.
    constexpr std::int64_t limit = std::int64_t{INT32_MAX} + 1;

    std::int32_t group = 0;
    std::int64_t magnitude = 0;
    bool negative = false;
    int base = 10;

    std::printf("Hallo, was ist deine Tutoriumsnummer? ");
    // The answer is typed on the prompt's line, so the prompt has no newline
    // to flush it: it must reach the user before the program waits.
    if (!console::written(program)) {
        return 1;
    }

    // Reads what "%i" reads, one character at a time, because "%i" leaves a
    // number beyond the 32-bit range undefined and keeps every digit in
    // memory: blanks are skipped, a sign may follow, then "0x" or "0X" makes
    // the number hexadecimal and a leading 0 octal. Reading stops at the first
    // character that does not belong to the number, which is put back, so that
    // an input shared with what runs next is left where "%i" leaves it. A
    // failed read must name its own cause, not one left from before.
    errno = 0;
    int c = std::getchar();
    while (c != EOF && std::isspace(c)) {
        c = std::getchar();
    }
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = std::getchar();
    }
    if (c == '0') {
        base = 8;
        c = std::getchar();
        if (c == 'x' || c == 'X') {
            base = 16;
            c = std::getchar();
        }
    }
    while (c != EOF && std::isxdigit(c)) {
        const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (digit >= base) {
            break;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > limit) {
            magnitude = limit;
        }
        c = std::getchar();
    }
    if (console::read_failed(program, c)) {
        return 1;
    }
    if (c != EOF) {
        std::ungetc(c, stdin);
    }
    if (negative) {
        group = static_cast<std::int32_t>(-magnitude);
    } else {
        group = static_cast<std::int32_t>(magnitude < limit ? magnitude : limit - 1);
    }

    std::printf("Sie sind im Tutorium Nr. %i.", group);
    return console::finish(program);
}
