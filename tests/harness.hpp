#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "programs.hpp"

// How long a program may take to end once it has all its input. The programs
// end in milliseconds; one that runs on is ended, and its test fails, well
// before CTest's own timeout.
inline constexpr std::chrono::seconds patience{10};

// How a test starts a program, with no arguments: the descriptors that
// become its standard input, output and error (-1 leaves that one closed),
// and what else it inherits. Every other descriptor a test opens is marked
// close-on-exec (`keep_from_programs`), so that a program never holds, say,
// the far end of its own pipe.
struct Launch {
    int in = -1;
    int out = -1;
    int err = -1;
    // A session of its own: no terminal of the test's, and no signal sent to
    // the test's process group.
    bool own_session = false;
    // A write to a pipe with no reader fails with EPIPE instead of ending
    // the program, which is what the tests of a lost answer want.
    bool ignore_sigpipe = false;
    long memory_limit = 0;                     // its address space in bytes; 0 for no limit
    std::vector<std::string> environment = {}; // "NAME=value", added to the test's own
};

// Marks `fd` close-on-exec and returns it.
int keep_from_programs(int fd);

// A descriptor the test holds: closed when it goes out of scope, also when
// an assertion leaves the test early, or by `reset` before then.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor()
    {
        reset();
    }

    int get() const
    {
        return fd_;
    }
    void reset()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// A program a test has started. It never outlives its test: it is ended
// (SIGKILL) and waited for when the Child goes out of scope, also when an
// assertion leaves the test early.
class Child {
  public:
    // Starts `program` as `launch` says; it exits 127 where it cannot be
    // executed.
    Child(const std::string& program, const Launch& launch);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const
    {
        return pid_;
    }
    // True once the program has ended; its wait status is then known.
    bool ended();
    // The wait status once the program has ended, waiting for it at most
    // `limit`. A program still running then is ended, and the test fails.
    int wait(std::chrono::milliseconds limit = patience);

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Writes all of `data` to `fd`, the program's standard input, as the program
// reads it. A program that has ended, or that has taken nothing for `limit`,
// fails the test at once, with the reason: false is returned.
bool feed(Child& child, int fd, std::string_view data, std::chrono::milliseconds limit = patience);

// What one run of a program left behind.
struct Outcome {
    // False where the test's environment could not start the program, a
    // cause the harness has reported already: nothing else of the run is
    // to be judged.
    bool started = false;
    std::string out;
    std::string err;
    // How the program ended, in words (ending()): "exit status 0", or the
    // signal that ended it, which a bare number would hide.
    std::string ended;
    std::string unread; // the input after where the program left its offset
};

// Where the program's standard input comes from: the test's text in a file,
// one that cannot be read (a directory, a closed descriptor, a TCP socket never
// connected), or a pipe that holds the test's text and stays open without
// more, so that the read after the text fails (EAGAIN).
enum class In { text, directory, closed, unconnected_socket, drained_pipe };

// Where its standard output goes: a file the test reads back, or one that
// takes nothing (the broken pipe with SIGPIPE ignored, so that the write
// fails instead of killing the program).
enum class Out { file, full_device, closed, broken_pipe };

struct Streams {
    In in = In::text;
    Out out = Out::file;
    long memory_limit = 0; // the program's address space in bytes; 0 for no limit
};

// Runs `program` with `input` as the whole of its standard input; each entry
// of `environment` ("NAME=value") is added to the test's own environment.
Outcome run_program(const std::string& program,
                    const std::string& input,
                    const std::vector<std::string>& environment = {},
                    Streams streams = {});

// One row of a program's table: what is typed, every byte the program must
// write after its prompt, and, where given, the input it must leave unread
// for what runs next on the same input file. A row knows where it is
// written, so that its failure points there.
struct Row {
    std::string name;
    std::string input;
    std::string reply;
    std::optional<std::string> unread = std::nullopt;
    const char* file = __builtin_FILE();
    int line = __builtin_LINE();
};

// A row that several programs answer: what is typed, each program's answer
// after its prompt, and, where given, the input it leaves unread. A program
// missing from `answers` fails the row.
struct SharedRow {
    const char* name;
    std::string input;
    std::map<std::string, std::string> answers;
    std::optional<std::string> unread = std::nullopt;
    const char* file = __builtin_FILE();
    int line = __builtin_LINE();
};

// The row as `program` must answer it, pointing where the shared row is
// written.
Row row_for(const Program& program, const SharedRow& shared);

// Text as a terminal shows it, a newline as "↵", other control bytes
// escaped, UTF-8 as it is.
std::string shown(std::string_view text);

// What was typed, as `shown`, in quotes; a long input is cut in its middle
// to its first and last few bytes and its length.
std::string typed(std::string_view input);

// A wait status in words: "exit status 1", "signal 13 (Broken pipe)".
std::string ending(int wait_status);

// Each line of `text` as `shown`, between « and », indented; "nothing" where
// it is empty.
std::string listing(const std::string& text);

// Shows a row of any table in a failure by its name and input.
template <typename Table> void print_row(const Table& row, std::ostream* os)
{
    *os << row.name << ", typed " << typed(row.input);
}

inline void PrintTo(const Row& row, std::ostream* os)
{
    print_row(row, os);
}

inline void PrintTo(const SharedRow& row, std::ostream* os)
{
    print_row(row, os);
}

// Expected and actual output, each once, a line at a time as a terminal
// shows it (UTF-8 as it is, a newline as "↵", other control bytes escaped),
// each line that differs from the other side's marked with ">".
std::string difference(const std::string& expected, const std::string& actual);

// For EXPECT_PRED_FORMAT2(same_text, expected, actual): passes where the two
// texts are the same, and otherwise says which differs and shows both as
// `difference` does, in readable UTF-8.
testing::AssertionResult same_text(const char* expected_expression,
                                   const char* actual_expression,
                                   const std::string& expected,
                                   const std::string& actual);

// The row's input gives exactly the program's prompt and the row's reply,
// exit status 0, nothing on standard error (where a sanitizer would report)
// and the row's unread input. A failure names the row, points at the line
// where it is written and shows what was typed.
void expect_row(const Program& program,
                const Row& row,
                const std::vector<std::string>& environment = {});

class ProgramTest : public testing::TestWithParam<Row> {};
