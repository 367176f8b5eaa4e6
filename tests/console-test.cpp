#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/console.hpp"

namespace console_test {

// How the input stream stands when the read returns: untouched, with the
// end-of-file indicator set, or with the error indicator set.
enum class Stream { fresh, at_end, failed };

// What a read returned, the errno it left, and what read_failed must make of
// it: whether the read failed, and the line on standard error.
struct Read {
    const char* name;
    Stream stream;
    int result;
    int error;
    bool failed;
    std::string line;
};

std::string cause(int error)
{
    return std::string("prog: read error: ") + std::strerror(error) + "\n";
}

// A stream in the row's state. Reading a stream opened only for writing
// fails and sets its error indicator, in every C library.
std::FILE* stream_in(Stream state)
{
    std::FILE* stream = state == Stream::failed ? std::fopen("/dev/null", "w") : std::tmpfile();
    if (stream != nullptr && state != Stream::fresh) {
        std::fgetc(stream);
    }
    return stream;
}

// Calls read_failed and returns what it wrote to standard error.
std::string stderr_of(const Read& read, std::FILE* in, bool& failed)
{
    std::FILE* capture = std::tmpfile();
    if (capture == nullptr) {
        ADD_FAILURE() << "cannot create a temporary file: " << std::strerror(errno);
        return "";
    }
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    errno = read.error;
    failed = console::read_failed("prog", read.result, in);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    std::string text;
    std::rewind(capture);
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(capture);
    return text;
}

TEST(ReadFailed, TellsAFailureFromNothingToRead)
{
    const Read reads[] = {
        // The end of input and text that is no number are nothing to
        // answer, not a failure; so is a number whose conversion left
        // ERANGE.
        {"end_of_input", Stream::at_end, EOF, 0, false, ""},
        {"no_number", Stream::fresh, 0, 0, false, ""},
        {"number", Stream::fresh, 1, 0, false, ""},
        {"number_out_of_range", Stream::fresh, 1, ERANGE, false, ""},
        {"number_then_end_of_input", Stream::at_end, 1, 0, false, ""},
        // The error indicator is a failure, whatever the read returned; the
        // line names errno, unless errno holds no cause or the ERANGE that
        // converting part of a numeral left in place of the read's own.
        {"nothing_read", Stream::failed, EOF, EIO, true, cause(EIO)},
        {"after_a_number", Stream::failed, 1, EAGAIN, true, cause(EAGAIN)},
        {"cause_above_erange", Stream::failed, EOF, ENOTCONN, true, cause(ENOTCONN)},
        {"cause_lost_to_erange", Stream::failed, 1, ERANGE, true, "prog: read error\n"},
        {"no_cause", Stream::failed, EOF, 0, true, "prog: read error\n"},
        // scanf out of memory for a long numeral returns EOF with ENOMEM,
        // before the end of input or, where the numeral is the input's last
        // text, after it: only ENOMEM then tells it from the end of input.
        {"out_of_memory_before_the_end", Stream::fresh, EOF, ENOMEM, true, cause(ENOMEM)},
        {"out_of_memory_at_the_end", Stream::at_end, EOF, ENOMEM, true, cause(ENOMEM)},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.name);
        std::FILE* in = stream_in(read.stream);
        ASSERT_NE(nullptr, in);
        ASSERT_EQ(read.stream == Stream::at_end, std::feof(in) != 0);
        ASSERT_EQ(read.stream == Stream::failed, std::ferror(in) != 0);

        bool failed = false;
        const std::string line = stderr_of(read, in, failed);
        std::fclose(in);

        EXPECT_EQ(read.failed, failed);
        EXPECT_EQ(read.line, line);
    }
}

} // namespace console_test
