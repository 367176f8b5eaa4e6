/*
 * Prints five lines, pairing a at 0, 10, 20, 30 and 40 with weiter at 0 to 4, then exits through
 * console::finish.
 */
#include <cstdint>
#include <cstdio>

#include "console/console.hpp"

int main()
{
    constexpr char program[] = "count-by-ten";
    std::int32_t a = 0;
    std::int32_t weiter = 0;

    while (a < 50) {
        std::printf("a: %i , weiter: %i\n", a, weiter);
        weiter += 1;
        a += 10;
    }
    return console::finish(program);
}
