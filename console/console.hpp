#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

// What every program does so that a lost answer or an unread input ends
// with exit status 1 and one line on standard error, never with a silent 0.
namespace console {

// Writes "<program>: <what>: <cause>". The cause is errno, as the failed read
// or write left it: nothing the programs call after a failure changes it.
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

// True, after the read-error line, when reading standard input failed, also
// after part of a number had been read. The end of input and text that is
// not a number are no failure.
inline bool read_failed(const char* program)
{
    if (!std::ferror(stdin)) {
        return false;
    }
    report(program, "read error");
    return true;
}

} // namespace console
