// A pipe grows (F_SETPIPE_SZ) where the C library has the GNU extension.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "harness.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A write to a program that has gone fails with EPIPE instead of ending the
// test program.
const bool sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// Reads the whole file from its start in 4096-byte pieces; a read error ends the loop as the end
// of file does, so the text read so far is returned.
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

// Marks the descriptor close-on-exec so a started program does not inherit it; a negative value
// passes through untouched, so the result of open, socket or pipe can be wrapped directly and
// still tested for failure.
int keep_from_programs(int fd)
{
    if (fd >= 0) {
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    return fd;
}

Child::Child(const std::string& program, const Launch& launch)
{
    static_cast<void>(sigpipe_ignored);
    // The child can tell only by its exit status (127) that exec failed; the
    // cause is named here, where it is known: no such file, or not allowed.
    if (access(program.c_str(), X_OK) != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(errno);
        return;
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // In the child the steps run in order (signal, session, limit, environment, descriptors) so
    // that each one is already in place for the program that execv loads.
    pid_ = fork();
    if (pid_ == 0) {
        // An ignored signal stays ignored across execv, and the test program ignores SIGPIPE, so
        // it is set back to the default unless the launch asks otherwise.
        std::signal(SIGPIPE, launch.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        if (launch.own_session) {
            setsid();
        }
        // Soft and hard limits are both set, so the program cannot raise its own address-space
        // limit again.
        if (launch.memory_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(launch.memory_limit),
                               static_cast<rlim_t>(launch.memory_limit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        for (const std::string& entry : launch.environment) {
            // putenv keeps the pointer it is given rather than a copy, so these strings, owned by
            // launch, must stay alive until execv.
            putenv(const_cast<char*>(entry.c_str()));
        }
        // For each standard descriptor 0 to 2, a negative source closes it and any other source is
        // copied onto it; dup2 clears close-on-exec on the copy, so descriptors marked by
        // keep_from_programs still reach the program.
        const int from[] = {launch.in, launch.out, launch.err};
        for (int target = STDIN_FILENO; target <= STDERR_FILENO; ++target) {
            if (from[target] < 0) {
                close(target);
            } else if (from[target] != target) {
                dup2(from[target], target);
            }
        }
        execv(program.c_str(), argv);
        // _exit rather than exit, so the child does not run the test program's exit handlers or
        // flush stdio buffers it copied from the parent.
        _exit(127);
    }
    // A failed fork leaves pid_ negative; callers check pid() > 0 before using the child.
    if (pid_ < 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(errno)
                      << " (fork; the test's environment failed, not the program)";
    }
}

// Kills and reaps a child still running, so no test leaves a process or a zombie behind.
Child::~Child()
{
    if (!ended()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Reaped status is cached in status_, a value of zero or more, because a second waitpid for the
// same pid cannot return it again; a waitpid that does not return this pid counts as still
// running.
bool Child::ended()
{
    if (status_ >= 0 || pid_ <= 0) {
        return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) {
        return false;
    }
    status_ = status;
    return true;
}

// Polls ended() every millisecond; past the limit it fails the test, kills the program and waits
// for it without a timeout, so the returned status then is that of the kill.
int Child::wait(std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (!ended()) {
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "the program did not end within " << limit.count()
                          << " ms: ended by the test";
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    return status_;
}

bool feed(Child& child, int fd, std::string_view data, std::chrono::milliseconds limit)
{
    // The flag stays on the descriptor after feed returns. Without blocking, a stalled program
    // shows up as EAGAIN instead of hanging the write.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Reset after every write that takes bytes, so the limit bounds one stall, not the whole feed:
    // 64 MiB may take far longer in total.
    Clock::time_point deadline = Clock::now() + limit;
    while (!data.empty()) {
        pollfd ready{fd, POLLOUT, 0};
        // A poll that times out or fails counts as zero bytes written; errno is consulted only
        // when write itself returned -1.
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
        // EAGAIN and EINTR only mean try again; any other error ends the feed.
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
    // The input is flushed and rewound so the program, which shares this file's offset, starts
    // reading at byte 0.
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
                // A pipe holds 64 KiB by default, so an input of 100005 bytes needs it grown; the
                // kernel may refuse, and the write check below then reports it.
                fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(input.size()));
            }
#endif
            fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
            // Without blocking, an input the pipe cannot hold returns short or fails here instead
            // of waiting for a reader.
            const ssize_t count = write(ends[1], input.data(), input.size());
            EXPECT_EQ(static_cast<ssize_t>(input.size()), count)
                << "the pipe cannot hold the whole input: "
                << (count < 0 ? std::strerror(errno) : "it took fewer bytes");
            // With the read end non-blocking and the writer held open, the program reads all the
            // input, then its next read fails with EAGAIN instead of seeing end of file.
            fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        }
    }
    if (streams.out == Out::full_device) {
        failing_out = keep_from_programs(open("/dev/full", O_WRONLY));
    }
    if (streams.out == Out::broken_pipe) {
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            // With no reading end left, every write to the pipe fails with EPIPE.
            close(ends[0]);
            failing_out = keep_from_programs(ends[1]);
            // Ignored, the signal lets the write fail, as the case asks.
            launch.ignore_sigpipe = true;
        }
    }
    // A failing descriptor replaces the temporary file; for a closed stream it stays -1, which the
    // child closes.
    if (failing_in >= 0 || streams.in == In::closed) {
        launch.in = failing_in;
    }
    if (failing_out >= 0 || streams.out == Out::closed) {
        launch.out = failing_out;
    }

    {
        Child child(program, launch);
        // The parent drops its copies once the child holds them; the pipe writer is kept, since
        // closing it would let the program see end of file.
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
    // Closed only after the child has ended, so the drained pipe never reaches end of file while
    // the program reads.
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
    // The caller must pass at < text.size(); the length check before each further byte keeps the
    // reads inside text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Narrowing the second byte's range rejects overlong forms (after E0 or F0), surrogates
        // (after ED) and values above U+10FFFF (after F4); for "é", C3 A9, the result is 2.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The bounds test comes first so that a character cut off at the end is never read past.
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
                // Skips the rest of the character; the loop adds the last one.
                at += length - 1;
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                text += escaped;
            }
        } else if (c == '\n') {
            // A newline is shown as ↵ so that it stays visible inside one line: "a\tb\n" becomes
            // a\tb↵.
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
    // Inputs up to 60 bytes are shown whole; longer ones keep 16 bytes at each end, so a
    // 100005-byte input shows 16 zeros, …, "0000000000030000" and "(100005 bytes)". A cut can
    // split a UTF-8 character, whose bytes shown then escapes.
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
        // find gives npos where no newline is left, and the min turns that into the rest of the
        // text: "ab\ncd" gives "ab\n" and "cd".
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
    // Reached for a status that is neither an exit nor a signal, such as a stopped program.
    return "no exit status";
}

std::string listing(const std::string& text)
{
    // Each line is set in «», its newline shown as ↵, indented four spaces.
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
    // Both lists are printed in turn, and a line is marked ">" where the other list has a
    // different line, or none, at the same index: for "a\nb\n" against "a\nc\n" both second lines
    // are marked.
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

// Written for EXPECT_PRED_FORMAT2, which passes the two argument expressions first; the failure
// names them and lists the line difference.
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

Row row_for(const Program& program, const SharedRow& shared)
{
    const auto answer = shared.answers.find(program.name);
    // A missing answer is reported at the shared row's own source line, and the row still runs
    // with a reply that cannot match, so its output is shown too.
    if (answer == shared.answers.end()) {
        ADD_FAILURE_AT(shared.file, shared.line)
            << "the row " << shared.name << " gives no answer for " << program.name;
        return Row{shared.name, shared.input, "(no answer given)", {}, shared.file, shared.line};
    }
    return Row{shared.name, shared.input, answer->second, shared.unread, shared.file, shared.line};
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
    // Only rows that name their unread input are checked; on other C libraries the skip comes
    // after the checks above have already run.
    if (row.unread) {
#ifdef __GLIBC__
        if (run.unread != *row.unread) {
            ADD_FAILURE_AT(row.file, row.line)
                << which << "the input is not left where scanf leaves it: unread "
                << typed(run.unread) << ", not " << typed(*row.unread);
        }
#else
        GTEST_SKIP() << "only the GNU C library leaves a shared input file's offset, at exit, "
                        "just after what was read: the unread input is not checked";
#endif
    }
}
