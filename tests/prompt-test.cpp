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

namespace prompt_test {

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
// output whenever it reads from a terminal. False, with the cause said,
// where the test's environment cannot start it.
bool start(const Program& program, Screen kind, int errors, Running& running)
{
    const auto environment_failed = [](const char* step) {
        ADD_FAILURE() << "cannot " << step << ": " << std::strerror(errno)
                      << " (the test's environment failed, not the program)";
        return false;
    };
    // The program's sides of the screen and of the keyboard: the test
    // closes its copies once the program has them, or when it returns.
    Descriptor slave;
    if (kind == Screen::terminal) {
        running.screen = Descriptor(keep_from_programs(posix_openpt(O_RDWR | O_NOCTTY)));
        if (running.screen.get() < 0 || grantpt(running.screen.get()) != 0 ||
            unlockpt(running.screen.get()) != 0) {
            return environment_failed("open a pseudo-terminal");
        }
        slave =
            Descriptor(keep_from_programs(open(ptsname(running.screen.get()), O_RDWR | O_NOCTTY)));
        // Raw, so that the bytes arrive as written: no newline becomes "\r\n".
        termios mode{};
        if (slave.get() < 0 || tcgetattr(slave.get(), &mode) != 0) {
            return environment_failed("open the pseudo-terminal's program side");
        }
        cfmakeraw(&mode);
        if (tcsetattr(slave.get(), TCSANOW, &mode) != 0) {
            return environment_failed("make the pseudo-terminal raw");
        }
    } else {
        int ends[2] = {-1, -1};
        if (pipe(ends) != 0) {
            return environment_failed("make the pipe of the screen");
        }
        running.screen = Descriptor(keep_from_programs(ends[0]));
        slave = Descriptor(keep_from_programs(ends[1]));
    }

    int keyboard[2] = {-1, -1};
    if (pipe(keyboard) != 0) {
        return environment_failed("make the pipe of the keyboard");
    }
    const Descriptor typed_from(keep_from_programs(keyboard[0]));
    running.keyboard = Descriptor(keep_from_programs(keyboard[1]));

    Launch launch{
        .in = typed_from.get(), .out = slave.get(), .err = errors >= 0 ? errors : slave.get()};
    launch.own_session = true;
    // Where the screen is a pipe that its reader leaves, the program's write
    // must fail rather than end it.
    launch.ignore_sigpipe = errors >= 0 && kind == Screen::pipe;
    running.child = std::make_unique<Child>(program.path, launch);
    // Why it did not start is said by Child.
    return running.child->pid() > 0;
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

// The session as a failure names it: the program, where its output goes
// and what is typed.
std::string which(const Session& session, Screen kind)
{
    return session.program.name + (kind == Screen::terminal ? " on a terminal" : " into a pipe") +
           ", typed " + typed(session.typed) + ": ";
}

class Prompt : public testing::TestWithParam<std::tuple<Session, Screen>> {};

// The prompt must appear before anything is typed, on a person's terminal
// and through a pipe.
TEST_P(Prompt, AppearsBeforeAnythingIsTyped)
{
    const auto& [session, kind] = GetParam();
    Running running;
    if (!start(session.program, kind, -1, running)) {
        return;
    }
    const std::string& prompt = session.program.prompt;

    std::string screen = screen_with_prompt(running, prompt);
    if (screen.empty()) {
        ADD_FAILURE() << which(session, kind) << "nothing appeared within "
                      << prompt_patience.count()
                      << " s before anything was typed: the prompt is held back\n"
                      << difference(prompt, screen);
    } else if (prompt.compare(0, screen.size(), screen) == 0 && screen != prompt) {
        ADD_FAILURE() << which(session, kind) << "only part of the prompt appeared within "
                      << prompt_patience.count() << " s before anything was typed\n"
                      << difference(prompt, screen);
    } else if (screen != prompt) {
        ADD_FAILURE() << which(session, kind)
                      << "a prompt appeared before anything was typed, worded otherwise\n"
                      << difference(prompt, screen);
    }

    type(running, session.typed);
    read_screen(running.screen.get(), screen, Clock::now() + prompt_patience, [] { return false; });

    const int status = running.child->wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << which(session, kind) << "it ended with " << ending(status)
                      << ", not exit status 0";
    }
    // A changed prompt has been named above.
    if (screen.compare(0, prompt.size(), prompt) == 0 && screen != prompt + session.answer) {
        ADD_FAILURE() << which(session, kind) << "the answer after the prompt differs\n"
                      << difference(session.answer, screen.substr(prompt.size()));
    }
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
    if (errors == nullptr) {
        ADD_FAILURE() << "cannot make a temporary file: " << std::strerror(errno)
                      << " (the test's environment failed, not the program)";
        return;
    }
    Running running;
    if (!start(session.program, kind, fileno(errors), running)) {
        std::fclose(errors);
        return;
    }

    const std::string& prompt = session.program.prompt;
    const std::string screen = screen_with_prompt(running, prompt);
    if (screen != prompt) {
        ADD_FAILURE() << which(session, kind) << "the prompt differs\n"
                      << difference(prompt, screen);
    }
    running.screen.reset();
    type(running, session.typed);

    const int status = running.child->wait();
    std::rewind(errors);
    char line[256] = "";
    const std::size_t count = std::fread(line, 1, sizeof line - 1, errors);
    std::fclose(errors);
    const char* cause = std::strerror(kind == Screen::terminal ? EIO : EPIPE);
    const std::string expected = session.program.name + ": write error: " + cause + "\n";
    const std::string said(line, count);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
        ADD_FAILURE() << which(session, kind) << "with its screen gone it ended with "
                      << ending(status) << ", not exit status 1";
    }
    if (said != expected) {
        ADD_FAILURE() << which(session, kind) << "with its screen gone, standard error differs\n"
                      << difference(expected, said);
    }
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

} // namespace prompt_test
