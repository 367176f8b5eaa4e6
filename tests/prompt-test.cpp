#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "answers.hpp"
#include "harness.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// How long a prompt may take to appear before it counts as held back.
constexpr std::chrono::seconds prompt_patience{5};

// What is typed at a program's prompt, and its answer after the prompt.
struct Session {
    std::string name;
    Program program;
    std::string typed;
    std::string answer;
};

void PrintTo(const Session& session, std::ostream* os)
{
    *os << session.name;
}

// Where the program's output goes: to a person's terminal, or through a
// pipe to another program (`tax-sentence | tee log`).
enum class Screen { terminal, pipe };

// Reads what the program writes to the terminal until `done` holds, the
// program has closed the terminal, or the deadline passes.
template <typename Done>
void read_screen(int master, std::string& screen, Clock::time_point deadline, Done done)
{
    while (!done() && Clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (poll(&ready, 1, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) {
            return; // the program has ended and closed its side
        }
        screen.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string name_of(Screen kind)
{
    return kind == Screen::terminal ? "terminal" : "pipe";
}

void PrintTo(Screen kind, std::ostream* os)
{
    *os << name_of(kind);
}

// A program running with its standard output on a terminal or a pipe that
// the test reads (`screen`) and its standard input a pipe that the test
// writes (`keyboard`).
struct Running {
    std::unique_ptr<Child> child;
    Descriptor screen;
    Descriptor keyboard;
};

// Starts `program` in a session of its own. Its standard error goes to
// `errors`, or to the screen where that is -1. Reading from the terminal
// itself would not show a missing flush: the C library flushes a terminal's
// output whenever it reads from a terminal.
void start(const Program& program, Screen kind, int errors, Running& running)
{
    // The program's sides of the screen and of the keyboard: the test
    // closes its copies once the program has them, or when an assertion
    // leaves early.
    Descriptor slave;
    if (kind == Screen::terminal) {
        running.screen = Descriptor(keep_from_programs(posix_openpt(O_RDWR | O_NOCTTY)));
        ASSERT_GE(running.screen.get(), 0);
        ASSERT_EQ(0, grantpt(running.screen.get()));
        ASSERT_EQ(0, unlockpt(running.screen.get()));
        slave =
            Descriptor(keep_from_programs(open(ptsname(running.screen.get()), O_RDWR | O_NOCTTY)));
        ASSERT_GE(slave.get(), 0);
        // Raw, so that the bytes arrive as written: no newline becomes "\r\n".
        termios mode{};
        ASSERT_EQ(0, tcgetattr(slave.get(), &mode));
        cfmakeraw(&mode);
        ASSERT_EQ(0, tcsetattr(slave.get(), TCSANOW, &mode));
    } else {
        int ends[2] = {-1, -1};
        ASSERT_EQ(0, pipe(ends));
        running.screen = Descriptor(keep_from_programs(ends[0]));
        slave = Descriptor(keep_from_programs(ends[1]));
    }

    int keyboard[2] = {-1, -1};
    ASSERT_EQ(0, pipe(keyboard));
    const Descriptor typed_from(keep_from_programs(keyboard[0]));
    running.keyboard = Descriptor(keep_from_programs(keyboard[1]));

    Launch launch{
        .in = typed_from.get(), .out = slave.get(), .err = errors >= 0 ? errors : slave.get()};
    launch.own_session = true;
    // Where the screen is a pipe that its reader leaves, the program's write
    // must fail rather than end it.
    launch.ignore_sigpipe = errors >= 0 && kind == Screen::pipe;
    running.child = std::make_unique<Child>(program.path, launch);
    if (running.child->pid() <= 0) {
        // Why it did not start is said above; the test goes no further.
        FAIL() << program.name << " did not start";
    }
}

// Types `text`. A program that has already ended fails the test at once.
void type(Running& running, const std::string& text)
{
    feed(*running.child, running.keyboard.get(), text);
    running.keyboard.reset();
}

// What the screen shows once the prompt's bytes have arrived, or by the
// deadline.
std::string screen_with_prompt(const Running& running, const std::string& prompt)
{
    std::string screen;
    read_screen(running.screen.get(), screen, Clock::now() + prompt_patience, [&] {
        return screen.size() >= prompt.size();
    });
    return screen;
}

class Prompt : public testing::TestWithParam<std::tuple<Session, Screen>> {};

// The prompt must appear before anything is typed, on a person's terminal
// and through a pipe.
TEST_P(Prompt, AppearsBeforeAnythingIsTyped)
{
    const auto& [session, kind] = GetParam();
    Running running;
    start(session.program, kind, -1, running);
    if (HasFatalFailure()) {
        return;
    }
    const std::string& prompt = session.program.prompt;

    std::string screen = screen_with_prompt(running, prompt);
    EXPECT_EQ(prompt, screen) << "the prompt did not appear before input";

    type(running, session.typed);
    read_screen(running.screen.get(), screen, Clock::now() + prompt_patience, [] { return false; });

    const int status = running.child->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(prompt + session.answer, screen);
}

class LostAnswer : public testing::TestWithParam<std::tuple<Session, Screen>> {};

// The screen goes away after the prompt has arrived: the terminal is closed
// or the pipe's reader leaves. The answer is then lost, and that is an error.
// A terminal takes line output at each newline, so for an answer that ends
// in one only the stream's error indicator remembers the failure.
TEST_P(LostAnswer, ExitsWithOneAndSaysWhy)
{
    const auto& [session, kind] = GetParam();
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(nullptr, errors);
    Running running;
    start(session.program, kind, fileno(errors), running);
    if (HasFatalFailure()) {
        std::fclose(errors);
        return;
    }

    const std::string& prompt = session.program.prompt;
    EXPECT_EQ(prompt, screen_with_prompt(running, prompt));
    running.screen.reset();
    type(running, session.typed);

    const int status = running.child->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::rewind(errors);
    char line[256] = "";
    const std::size_t count = std::fread(line, 1, sizeof line - 1, errors);
    std::fclose(errors);
    const char* cause = std::strerror(kind == Screen::terminal ? EIO : EPIPE);
    EXPECT_EQ(session.program.name + ": write error: " + cause + "\n", std::string(line, count));
}

// Every kind of answer each program writes: each reader's typical input,
// and the other kinds of answer of the calculators.
std::vector<Session> sessions()
{
    std::vector<Session> all;
    for (const Program& program : readers()) {
        all.push_back({name_of(program), program, program.input, program.reply});
    }
    using namespace answers;
    const std::vector<Session> more = {
        {"tax_sentence_cents",
         program("tax-sentence"),
         "0.05\n",
         tax_sentence::sentence("0.05", "0.00", "0.05")},
        {"tax_sentence_invalid", program("tax-sentence"), "-5\n", tax_sentence::invalid},
        {"tax_single_untaxed", program("tax-single"), "5000\n", tax_single::equal("5000.000000")},
        {"tax_lines_untaxed", program("tax-lines"), "5000\n", tax_lines::untaxed("5000.00")},
    };
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryInteractiveProgram,
                         Prompt,
                         testing::Combine(testing::ValuesIn(sessions()),
                                          testing::Values(Screen::terminal, Screen::pipe)),
                         param_name);

INSTANTIATE_TEST_SUITE_P(EveryInteractiveProgram,
                         LostAnswer,
                         testing::Combine(testing::ValuesIn(sessions()),
                                          testing::Values(Screen::terminal, Screen::pipe)),
                         param_name);

} // namespace
