#include "harness.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);

    // An added entry replaces the test's own of the same name: a program
    // would see only the first of two.
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry, std::strcspn(*entry, "="));
        bool replaced = false;
        for (const std::string& added : environment) {
            replaced = replaced || (added.size() > name.size() && added[name.size()] == '=' &&
                                    added.compare(0, name.size(), name) == 0);
        }
        if (!replaced) {
            envp.push_back(*entry);
        }
    }
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    // A descriptor that fails as the stream asks; -1 where none is needed.
    int failing_in = -1;
    int failing_out = -1;
    int pipe_writer = -1; // held open until the program has ended
    if (streams.in == In::directory) {
        failing_in = open("/", O_RDONLY | O_DIRECTORY);
    }
    if (streams.in == In::drained_pipe) {
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            const ssize_t count = write(ends[1], input.data(), input.size());
            EXPECT_EQ(static_cast<ssize_t>(input.size()), count);
            fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
            failing_in = ends[0];
            pipe_writer = ends[1];
        }
    }
    if (streams.out == Out::full_device) {
        failing_out = open("/dev/full", O_WRONLY);
    }
    if (streams.out == Out::broken_pipe) {
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            close(ends[0]);
            failing_out = ends[1];
        }
    }

    // The tests ignore SIGPIPE, so that a program that ends early cannot end
    // them; a program sees it ignored only where its case asks for that.
    std::signal(SIGPIPE, SIG_IGN);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        if (streams.out != Out::broken_pipe) {
            std::signal(SIGPIPE, SIG_DFL);
        }
        if (streams.memory_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(streams.memory_limit),
                               static_cast<rlim_t>(streams.memory_limit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        dup2(failing_in >= 0 ? failing_in : fileno(in), STDIN_FILENO);
        dup2(failing_out >= 0 ? failing_out : fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        if (streams.in == In::closed) {
            close(STDIN_FILENO);
        }
        if (streams.out == Out::closed) {
            close(STDOUT_FILENO);
        }
        for (const int descriptor : {failing_in, failing_out, pipe_writer}) {
            if (descriptor > STDERR_FILENO) {
                close(descriptor);
            }
        }
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    for (const int descriptor : {failing_in, failing_out}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }

    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(errno);
    } else {
        int wait_status = 0;
        if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
            run.status = WEXITSTATUS(wait_status);
        }
        // Under a memory limit a program may not start at all; a caller
        // that sets one judges that itself.
        if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 127 &&
            streams.memory_limit == 0) {
            ADD_FAILURE() << "cannot start " << program;
        }
        // The program shared the input file's offset, and left it where it
        // stopped reading.
        const off_t offset = lseek(fileno(in), 0, SEEK_CUR);
        if (offset >= 0 && static_cast<std::size_t>(offset) <= input.size()) {
            run.unread = input.substr(static_cast<std::size_t>(offset));
        }
        run.out = contents(out);
        run.err = contents(err);
    }
    if (pipe_writer >= 0) {
        close(pipe_writer);
    }
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return run;
}

std::string row_name(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name << " with input " << testing::PrintToString(row.input);
}

void expect_row(const std::string& program, const Row& row)
{
    const Outcome run = run_program(program, row.input);
    EXPECT_EQ(row.expected, run.out);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    if (row.unread) {
#ifdef __GLIBC__
        EXPECT_EQ(*row.unread, run.unread) << "the input is not left where scanf leaves it";
#else
        GTEST_SKIP() << "only the GNU C library leaves a shared input file's offset, at exit, "
                        "just after what was read";
#endif
    }
}
