/*
 * Prints "Hello Loop!" ten times, five from each loop because both counters run from 0 to 4
 * inclusive, then exits through console::finish.
 */
#include <cstdint>
#include <cstdio>

#include "console/console.hpp"

int main()
{
    constexpr char program[] = "hello-loops";
    std::int32_t first = 0;
    std::int32_t second = 0;

    while (first <= 4) {
        std::puts("Hello Loop!");
        first += 1;
    }
    while (second <= 4) {
        std::puts("Hello Loop!");
        second += 1;
    }
    return console::finish(program);
}
