// A pipe grows (F_SETPIPE_SZ) where the C library has the GNU extension.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "harness.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The programs the tests have running, for the signal handler to end: 0 is
// a free slot, -1 one taken by a program about to start.
std::atomic<pid_t> running[8];
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

const int ending_signals[] = {SIGTERM, SIGINT, SIGHUP};

// Ends every program the tests have running and waits for it, so that
// none is left even as a zombie, then ends the test program itself by the
// signal that came.
extern "C" void end_children(int signal)
{
    for (std::atomic<pid_t>& slot : running) {
        const pid_t pid = slot.load();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// How the test process itself takes signals, set once: a write to a program
// that has gone fails with EPIPE instead of ending the test program, and the
// ending signals end the programs first.
bool install_handlers()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (const int signal : ending_signals) {
        struct sigaction action = {};
        action.sa_handler = end_children;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    return true;
}

std::string contents(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

} // namespace

int keep_from_programs(int fd)
{
    if (fd >= 0) {
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    return fd;
}

Child::Child(const std::string& program, const Launch& launch)
{
    static const bool installed = install_handlers();
    static_cast<void>(installed);
    for (int slot = 0; slot < static_cast<int>(std::size(running)) && slot_ < 0; ++slot) {
        pid_t free = 0;
        if (running[slot].compare_exchange_strong(free, -1)) {
            slot_ = slot;
        }
    }
    if (slot_ < 0) {
        ADD_FAILURE() << "more than " << std::size(running) << " programs running at once";
        return;
    }

    // Made before the fork: an added entry replaces the test's own of the
    // same name, since a program would see only the first of two.
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry, std::strcspn(*entry, "="));
        bool replaced = false;
        for (const std::string& added : launch.environment) {
            replaced = replaced || (added.size() > name.size() && added[name.size()] == '=' &&
                                    added.compare(0, name.size(), name) == 0);
        }
        if (!replaced) {
            envp.push_back(*entry);
        }
    }
    for (const std::string& entry : launch.environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    // Held back until the program is in its slot, so that none escapes the
    // handler between its start and then.
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    for (const int signal : ending_signals) {
        sigaddset(&ending, signal);
    }
    // The child tells through this pipe why it could not become the
    // program; exec closes it, which tells that it did.
    // Where the test program started without a standard descriptor, the
    // pipe may be made on 0, 1 or 2, which the child then gives the program:
    // each end is moved above 2.
    int report[2] = {-1, -1};
    bool made = pipe(report) == 0;
    for (int& end : report) {
        if (made && end <= STDERR_FILENO) {
            const int moved = fcntl(end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            made = moved >= 0;
            close(end);
            end = moved;
        }
    }
    if (!made) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(errno)
                      << " (making the pipe that tells whether it started; "
                         "the test's environment failed, not the program)";
        for (const int end : report) {
            if (end >= 0) {
                close(end);
            }
        }
        running[slot_] = 0;
        return;
    }
    keep_from_programs(report[0]);
    keep_from_programs(report[1]);
    const auto fail_to_start = [&report] {
        const int cause = errno;
        const ssize_t written = write(report[1], &cause, sizeof cause);
        static_cast<void>(written);
        _exit(127);
    };
    sigprocmask(SIG_BLOCK, &ending, &before);
    pid_ = fork();
    if (pid_ == 0) {
        for (const int signal : ending_signals) {
            std::signal(signal, SIG_DFL);
        }
        std::signal(SIGPIPE, launch.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (launch.own_session) {
            setsid();
        }
        if (launch.memory_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(launch.memory_limit),
                               static_cast<rlim_t>(launch.memory_limit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        // Where the test program itself started without a standard
        // descriptor, a source may be 0, 1 or 2 already: each is first
        // moved above 2, so that no dup2 overwrites a source still needed,
        // and each target is then a copy, without the source's close-on-exec.
        int from[] = {launch.in, launch.out, launch.err};
        for (int& source : from) {
            if (source >= 0) {
                source = fcntl(source, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
                if (source < 0) {
                    fail_to_start();
                }
            }
        }
        for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
            if (from[target] < 0) {
                close(target);
            } else if (dup2(from[target], target) < 0) {
                fail_to_start();
            }
        }
        execve(program.c_str(), argv, envp.data());
        fail_to_start();
    }
    if (pid_ < 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(errno)
                      << " (fork; the test's environment failed, not the program)";
    }
    running[slot_] = pid_ > 0 ? pid_ : 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(report[1]);
    int cause = 0;
    ssize_t count = -1;
    do {
        count = pid_ > 0 ? read(report[0], &cause, sizeof cause) : 0;
    } while (count < 0 && errno == EINTR);
    close(report[0]);
    // Under a memory limit a program may fail to start, and its caller judges
    // that from the exit status 127; anywhere else the cause is named here.
    if (count == static_cast<ssize_t>(sizeof cause) && launch.memory_limit == 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(cause)
                      << " (the test's environment failed, not the program)";
        end();
        pid_ = -1;
    }
}

Child::~Child()
{
    if (!ended()) {
        end();
    }
    if (slot_ >= 0) {
        running[slot_] = 0;
    }
}

bool Child::ended()
{
    if (status_ || pid_ <= 0 || lost_) {
        return true;
    }
    int status = 0;
    const pid_t waited = waitpid(pid_, &status, WNOHANG);
    if (waited == 0 || (waited < 0 && errno == EINTR)) {
        return false;
    }
    settle(waited, status);
    return true;
}

void Child::end()
{
    kill(pid_, SIGKILL);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    settle(waited, status);
}

void Child::settle(pid_t waited, int status)
{
    if (waited == pid_) {
        status_ = status;
    } else {
        // Without a status the program counts as failed, never as a
        // success.
        ADD_FAILURE() << "cannot wait for the program: " << std::strerror(errno);
        lost_ = true;
    }
    running[slot_] = 0;
}

int Child::wait(std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    std::chrono::microseconds pause{50};
    while (!ended()) {
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the program did not end within " << limit.count()
                          << " ms: ended by the test";
            end();
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds{5000});
    }
    return status_.value_or(-1);
}

bool feed(Child& child, int fd, std::string_view data, std::chrono::milliseconds limit)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    Clock::time_point deadline = Clock::now() + limit;
    while (!data.empty()) {
        pollfd ready{fd, POLLOUT, 0};
        const ssize_t count = poll(&ready, 1, 10) > 0 ? write(fd, data.data(), data.size()) : 0;
        if (count > 0) {
            data.remove_prefix(static_cast<std::size_t>(count));
            deadline = Clock::now() + limit;
            continue;
        }
        // Where the test holds no reading end, EPIPE tells before the
        // program is seen to have ended.
        if (child.ended() || (count < 0 && errno == EPIPE)) {
            ADD_FAILURE() << "the program ended, or closed its input, before it read all of it: "
                          << data.size() << " bytes were not taken";
            return false;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            ADD_FAILURE() << "cannot write the program's input: " << std::strerror(errno);
            return false;
        }
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the program took none of its input for " << limit.count()
                          << " ms: " << data.size() << " bytes were not taken";
            return false;
        }
    }
    return true;
}

Outcome run_program(const std::string& program,
                    const std::string& input,
                    const std::vector<std::string>& environment,
                    Streams streams)
{
    // Files rather than pipes: the program may stop reading at any point, and
    // nothing it writes can fill a pipe that nobody is reading yet.
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome run;
    if (in == nullptr || out == nullptr || err == nullptr) {
        ADD_FAILURE() << "cannot create temporary files: " << std::strerror(errno);
        return run;
    }
    for (std::FILE* file : {in, out, err}) {
        keep_from_programs(fileno(file));
    }
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);

    Launch launch{.in = fileno(in), .out = fileno(out), .err = fileno(err)};
    launch.environment = environment;
    launch.memory_limit = streams.memory_limit;
    // A descriptor that fails as the stream asks; -1 where none is needed.
    int failing_in = -1;
    int failing_out = -1;
    int pipe_writer = -1; // held open until the program has ended
    if (streams.in == In::directory) {
        failing_in = keep_from_programs(open("/", O_RDONLY | O_DIRECTORY));
    }
    if (streams.in == In::unconnected_socket) {
        failing_in = keep_from_programs(socket(AF_INET, SOCK_STREAM, 0));
    }
    if (streams.in == In::drained_pipe) {
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            failing_in = keep_from_programs(ends[0]);
            pipe_writer = keep_from_programs(ends[1]);
            // The pipe must hold the whole input before the program starts:
            // it is grown where it would not, and written without blocking,
            // so that an input it cannot hold fails the test instead of
            // waiting for ever.
#ifdef F_SETPIPE_SZ
            if (input.size() > static_cast<std::size_t>(fcntl(ends[1], F_GETPIPE_SZ))) {
                fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(input.size()));
            }
#endif
            fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
            const ssize_t count = write(ends[1], input.data(), input.size());
            EXPECT_EQ(static_cast<ssize_t>(input.size()), count)
                << "the pipe cannot hold the whole input: "
                << (count < 0 ? std::strerror(errno) : "it took fewer bytes");
            fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        }
    }
    if (streams.out == Out::full_device) {
        failing_out = keep_from_programs(open("/dev/full", O_WRONLY));
    }
    if (streams.out == Out::broken_pipe) {
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            close(ends[0]);
            failing_out = keep_from_programs(ends[1]);
            // Ignored, the signal lets the write fail, as the case asks.
            launch.ignore_sigpipe = true;
        }
    }
    if (failing_in >= 0 || streams.in == In::closed) {
        launch.in = failing_in;
    }
    if (failing_out >= 0 || streams.out == Out::closed) {
        launch.out = failing_out;
    }

    {
        Child child(program, launch);
        for (const int descriptor : {failing_in, failing_out}) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
        if (child.pid() > 0) {
            run.started = true;
            const int wait_status = child.wait();
            run.ended = ending(wait_status);
            // Exit status 127 after a start that succeeded: the loader could
            // not load the program. Under a memory limit that may happen,
            // and a caller that sets one judges it itself.
            if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 127 &&
                streams.memory_limit == 0) {
                ADD_FAILURE() << "cannot start " << program << ": it exited with status 127";
                run.started = false;
            }
            // The program shared the input file's offset, and left it where
            // it stopped reading.
            const off_t offset = lseek(fileno(in), 0, SEEK_CUR);
            if (offset >= 0 && static_cast<std::size_t>(offset) <= input.size()) {
                run.unread = input.substr(static_cast<std::size_t>(offset));
            }
            run.out = contents(out);
            run.err = contents(err);
        }
    }
    if (pipe_writer >= 0) {
        close(pipe_writer);
    }
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return run;
}

namespace {

// How many bytes the UTF-8 character at `at` takes, or 0 where the bytes
// there are no UTF-8 (a stray or cut-off byte, an overlong or surrogate
// form).
std::size_t utf8_length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = at + 2; i < at + length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string shown(std::string_view line)
{
    std::string text;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // UTF-8 as it is; any other byte escaped, so that a failure and
            // the test program's report stay text.
            if (const std::size_t length = utf8_length(line, at); length != 0) {
                text.append(line.substr(at, length));
                at += length - 1;
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                text += escaped;
            }
        } else if (c == '\n') {
            text += "↵";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

std::string typed(std::string_view input)
{
    constexpr std::size_t shown_whole = 60;
    constexpr std::size_t end = 16;
    std::string text = "\"";
    if (input.size() <= shown_whole) {
        text.append(shown(input)).append("\"");
        return text;
    }
    text.append(shown(input.substr(0, end)))
        .append("…")
        .append(shown(input.substr(input.size() - end)))
        .append("\" (")
        .append(std::to_string(input.size()))
        .append(" bytes)");
    return text;
}

namespace {

// The lines of `text`, each with its newline.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return lines;
}

} // namespace

std::string ending(int wait_status)
{
    if (WIFEXITED(wait_status)) {
        return "exit status " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        return "signal " + std::to_string(WTERMSIG(wait_status)) + " (" +
               strsignal(WTERMSIG(wait_status)) + ")";
    }
    return "no exit status";
}

std::string listing(const std::string& text)
{
    if (text.empty()) {
        return "    nothing\n";
    }
    std::string shown_text;
    for (const std::string_view line : lines_of(text)) {
        shown_text += "    «" + shown(line) + "»\n";
    }
    return shown_text;
}

std::string difference(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string_view> wanted = lines_of(expected);
    const std::vector<std::string_view> got = lines_of(actual);
    std::string text;
    for (const auto& [label, mine, theirs] :
         {std::tuple{"expected", &wanted, &got}, std::tuple{"actual", &got, &wanted}}) {
        text += std::string(label) + (mine->empty() ? ": nothing\n" : ":\n");
        for (std::size_t i = 0; i < mine->size(); ++i) {
            const bool same = i < theirs->size() && (*theirs)[i] == (*mine)[i];
            text += (same ? "    «" : "  > «") + shown((*mine)[i]) + "»\n";
        }
    }
    return text;
}

testing::AssertionResult same_text(const char* expected_expression,
                                   const char* actual_expression,
                                   const std::string& expected,
                                   const std::string& actual)
{
    if (expected == actual) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << actual_expression << " is not " << expected_expression << "\n"
           << difference(expected, actual);
}

void expect_row(const Program& program, const Row& row, const std::vector<std::string>& environment)
{
    const Outcome run = run_program(program.path, row.input, environment);
    if (!run.started) {
        return;
    }
    const std::string expected = program.prompt + row.reply;
    const std::string which =
        program.name + " row " + row.name + ", typed " + typed(row.input) + ": ";
    // A changed prompt changes every row, and is named as such; below an
    // unchanged prompt only the answer is shown.
    if (run.out.compare(0, program.prompt.size(), program.prompt) != 0) {
        ADD_FAILURE_AT(row.file, row.line) << which << "the prompt differs\n"
                                           << difference(expected, run.out);
    } else if (run.out != expected) {
        ADD_FAILURE_AT(row.file, row.line)
            << which << "the answer after the prompt differs\n"
            << difference(row.reply, run.out.substr(program.prompt.size()));
    }
    if (run.ended != "exit status 0") {
        ADD_FAILURE_AT(row.file, row.line)
            << which << "it ended with " << run.ended << ", not exit status 0";
    }
    if (!run.err.empty()) {
        ADD_FAILURE_AT(row.file, row.line) << which << "it wrote to standard error:\n"
                                           << listing(run.err);
    }
    if (row.unread) {
#ifdef __GLIBC__
        if (run.unread != *row.unread) {
            ADD_FAILURE_AT(row.file, row.line)
                << which << "the input is not left where scanf leaves it: unread "
                << typed(run.unread) << ", not " << typed(*row.unread);
        }
#else
        CANNOT_RUN_HERE() << "only the GNU C library leaves a shared input file's offset, at exit, "
                             "just after what was read";
#endif
    }
}
