#include <cerrno>
#include <chrono>
#include <csignal>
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

#include "harness.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// How long a prompt may take to appear before it counts as held back.
constexpr std::chrono::seconds prompt_patience{5};

struct Session {
    const char* name;
    const char* command;
    const char* program;
    std::string prompt;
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

std::string session_name(const testing::TestParamInfo<std::tuple<Session, Screen>>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Screen::terminal ? "_terminal" : "_pipe");
}

// A program running with its standard output on a terminal or a pipe that
// the test reads (`screen`) and its standard input a pipe that the test
// writes (`keyboard`).
struct Running {
    std::unique_ptr<Child> child;
    int screen = -1;
    int keyboard = -1;

    Running() = default;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running()
    {
        for (const int descriptor : {screen, keyboard}) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
    }
};

// Starts `program`. Its standard error goes to `errors`, or to the screen
// where that is -1. Reading from the terminal itself would not show a missing
// flush: the C library flushes a terminal's output whenever it reads from a
// terminal.
void start(const char* program, Screen kind, int errors, Running& running)
{
    int slave = -1; // the program's side of the screen
    if (kind == Screen::terminal) {
        running.screen = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(running.screen, 0);
        ASSERT_EQ(0, grantpt(running.screen));
        ASSERT_EQ(0, unlockpt(running.screen));
        slave = open(ptsname(running.screen), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        // Raw, so that the bytes arrive as written: no newline becomes "\r\n".
        termios mode{};
        ASSERT_EQ(0, tcgetattr(slave, &mode));
        cfmakeraw(&mode);
        ASSERT_EQ(0, tcsetattr(slave, TCSANOW, &mode));
    } else {
        int ends[2] = {-1, -1};
        ASSERT_EQ(0, pipe(ends));
        running.screen = ends[0];
        slave = ends[1];
    }

    int keyboard[2] = {-1, -1};
    ASSERT_EQ(0, pipe(keyboard));

    running.child = std::make_unique<Child>([&] {
        // Where the screen is a pipe that its reader leaves, the program's
        // write must fail rather than end it.
        std::signal(SIGPIPE, errors >= 0 && kind == Screen::pipe ? SIG_IGN : SIG_DFL);
        setsid();
        dup2(keyboard[0], STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(errors >= 0 ? errors : slave, STDERR_FILENO);
        close(keyboard[0]);
        close(keyboard[1]);
        close(slave);
        close(running.screen);
        execl(program, program, static_cast<char*>(nullptr));
    });
    close(slave);
    close(keyboard[0]);
    running.keyboard = keyboard[1];
    ASSERT_GT(running.child->pid(), 0);
}

// Types `text`. A program that has already ended fails the test at once.
void type(Running& running, const std::string& text)
{
    feed(*running.child, running.keyboard, text);
    close(running.keyboard);
    running.keyboard = -1;
}

// What the screen shows once the prompt's bytes have arrived, or by the
// deadline.
std::string screen_with_prompt(const Running& running, const std::string& prompt)
{
    std::string screen;
    read_screen(running.screen, screen, Clock::now() + prompt_patience, [&] {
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
    ASSERT_FALSE(HasFatalFailure());

    std::string screen = screen_with_prompt(running, session.prompt);
    EXPECT_EQ(session.prompt, screen) << "the prompt did not appear before input";

    type(running, session.typed);
    read_screen(running.screen, screen, Clock::now() + prompt_patience, [] { return false; });

    const int status = running.child->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(session.prompt + session.answer, screen);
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
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(session.prompt, screen_with_prompt(running, session.prompt));
    close(running.screen);
    running.screen = -1;
    type(running, session.typed);

    const int status = running.child->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::rewind(errors);
    char line[256] = "";
    const std::size_t count = std::fread(line, 1, sizeof line - 1, errors);
    std::fclose(errors);
    const char* cause = std::strerror(kind == Screen::terminal ? EIO : EPIPE);
    EXPECT_EQ(std::string(session.command) + ": write error: " + cause + "\n",
              std::string(line, count));
}

const std::string tax_sentence_prompt = "Wie hoch ist ihr zu versteuernder Einkommen? \n";
const std::string tax_single_prompt = "Bitte geben sie ihr Bruttoeinkommen ein:\n";
const std::string tax_lines_prompt = "Bitte gebe Ihr Bruttoeinkommen ein:\n";

// Every kind of answer each program writes.
const Session sessions[] = {
    {"group_prompt",
     "group-prompt",
     GROUP_PROMPT,
     "Hallo, was ist deine Tutoriumsnummer? ",
     "7\n",
     "Sie sind im Tutorium Nr. 7."},
    {"tax_sentence_taxed",
     "tax-sentence",
     TAX_SENTENCE,
     tax_sentence_prompt,
     "30000\n",
     "Bei einem Bruttoeinkommen von 30000.00 € muss man 5275.00 € versteuern und "
     "somit bleibt vom Gehalt 24725.00 € übrig. \n"},
    {"tax_sentence_cents",
     "tax-sentence",
     TAX_SENTENCE,
     tax_sentence_prompt,
     "0.05\n",
     "Bei einem Bruttoeinkommen von 0.05 € muss man 0.00 € versteuern und "
     "somit bleibt vom Gehalt 0.05 € übrig. \n"},
    {"tax_sentence_invalid",
     "tax-sentence",
     TAX_SENTENCE,
     tax_sentence_prompt,
     "-5\n",
     "Ungültiger Eintrag. \n"},
    {"tax_single_taxed",
     "tax-single",
     TAX_SINGLE,
     tax_single_prompt,
     "10000\n",
     "Ihr Nettoeinkommen: 9877.000000€, Ihr Steuerbetrag: 123€, Ihr "
     "Bruttoeinkommen: 10000.000000€.\n "},
    {"tax_single_untaxed",
     "tax-single",
     TAX_SINGLE,
     tax_single_prompt,
     "5000\n",
     "Ihr Bruttoeinkommen und ihr sind  Nettoeinkommen sind gleich : 5000.000000€, "
     "Ihr Steuerbetrag ist 0€ \n"},
    {"tax_lines_taxed",
     "tax-lines",
     TAX_LINES,
     tax_lines_prompt,
     "10000\n",
     "Brutto=10000.00\nSteuerbetrag=123\nNetto=9876.74\n"},
    {"tax_lines_untaxed",
     "tax-lines",
     TAX_LINES,
     tax_lines_prompt,
     "5000\n",
     "Brutto = 5000.00\nSteuerbetrag= 0\nNetto= 5000.00\n"},
};

INSTANTIATE_TEST_SUITE_P(EveryInteractiveProgram,
                         Prompt,
                         testing::Combine(testing::ValuesIn(sessions),
                                          testing::Values(Screen::terminal, Screen::pipe)),
                         session_name);

INSTANTIATE_TEST_SUITE_P(EveryInteractiveProgram,
                         LostAnswer,
                         testing::Combine(testing::ValuesIn(sessions),
                                          testing::Values(Screen::terminal, Screen::pipe)),
                         session_name);

} // namespace
