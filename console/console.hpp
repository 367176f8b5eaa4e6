#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

// What every program does so that a lost answer or an unread input ends
// with exit status 1 and one line on standard error, never with a silent 0.
namespace console {

// Writes "<program>: <what>: <cause>", the cause being what errno holds.
inline void report(const char* program, const char* what)
{
    std::fprintf(stderr, "%s: %s: %s\n", program, what, std::strerror(errno));
}

// Sends what is buffered for standard output on its way. True when all that
// was written so far has arrived; false, after the write-error line, when any
// of it was lost, at this flush or at an earlier one that only the stream's
// error indicator remembers.
inline bool written(const char* program)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return true;
    }
    report(program, "write error");
    return false;
}

// The exit status of a program that has written all it will.
inline int finish(const char* program)
{
    return written(program) ? 0 : 1;
}

// True, after the read-error line, when the read that returned `result`
// failed; the end of input and text that is no number are no failure. Set
// errno to 0 before the read. scanf out of memory for a long numeral
// returns EOF, and where the numeral ends the input only ENOMEM tells that
// from the end of input.
inline bool read_failed(const char* program, int result, std::FILE* in = stdin)
{
    const bool out_of_memory = result == EOF && (!std::feof(in) || errno == ENOMEM);
    if (!std::ferror(in) && !out_of_memory) {
        return false;
    }
    // ERANGE comes from converting the part read, not from the read.
    if (errno == 0 || errno == ERANGE) {
        std::fprintf(stderr, "%s: read error\n", program);
    } else {
        report(program, "read error");
    }
    return true;
}

} // namespace console
