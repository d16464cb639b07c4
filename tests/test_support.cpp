// SPDX-License-Identifier: MIT
#include "test_support.h"

#include "hexdump_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

// Builds hexdump input, starts the tool directly or through bash, and captures its output, errors
// and status for tests to compare. A blocking run goes through run_words, which creates the
// channels, has spawn fork a child that child_setup prepares, drains the output with read_pipes
// and then reaps the process. A background run goes through start_words instead, writes to log
// files, and is polled and reaped through started_run. Both ways share spawn, so the process leads
// its own group and a deadline can kill it together with what it started.
const std::string PROGRESS = "Performing hexdump file format initial check ... ";
// PROGRESS must stay defined above this: strings in one source file are initialized from top to
// bottom, and this one copies it.
const std::string CHECK_PASSED = PROGRESS + "OK.\n";
const std::string CHECK_PASSED_AS_FIXED = PROGRESS + "layout fixed: OK.\n";
const std::string ABORTED =
    "\nHexdump to binary conversion aborted: errors encountered.\n"
    "Please check hexdump file, make sure EOL is UNIX style (LF and NOT CR+LF)\n";

std::string created(const std::string &output_name)
{
    return "File " + output_name + " successfully created.\n";
}

std::string incomplete(const std::string &output_name)
{
    return "Hexdump to binary conversion failed: file " + output_name + " is incomplete.\n";
}

std::string text_of(int error)
{
    return std::string(std::strerror(error)) + "\n";
}

// The buffer holds no terminating NUL, so the length is passed explicitly. The 72 bytes are 4
// offset digits, 2 for the colon and blank, 47 for the pairs, 2 blanks, 16 ASCII characters and
// the line feed.
std::string make_hexdump_line(size_t offset, const unsigned char *bytes, bool upper_case)
{
    char line[72];
    format_hexdump_line(line, offset, bytes, upper_case);
    return std::string(line, sizeof line);
}

// 32 bytes give two lines with offsets 0 and 16, 144 characters in all; 40 bytes throw, and empty
// data gives empty text.
std::string make_hexdump(const std::string &data, bool upper_case)
{
    if (data.size() % 16 != 0)
        throw std::invalid_argument("make_hexdump takes whole lines");
    std::string text;
    for (size_t offset = 0; offset < data.size(); offset += 16)
        text += make_hexdump_line(offset, reinterpret_cast<const unsigned char *>(&data[offset]),
                                  upper_case);
    return text;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes with every library
// and a failing test can be repeated. Each byte is the low 8 bits of one draw.
std::string random_bytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto &byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

void write_file(const std::string &path, const std::string &content, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        throw std::runtime_error("can't create " + path);
    if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        throw std::runtime_error("can't write " + path);
    // The mode given to open is cut by the umask and ignored for a file that already exists; this
    // sets it exactly.
    fchmod(fd, mode);
    close(fd);
}

// A file that can't be opened reads as an empty string, so a test that must tell the two apart
// needs file_exists as well.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// lstat doesn't follow a symbolic link, so a dangling link counts as existing.
bool file_exists(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Follows symbolic links, unlike file_exists. The mask keeps the permission, set-ID and sticky
// bits and drops the file type; 0 means either a failed stat or a file with no bits set.
mode_t file_mode(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

temp_dir::temp_dir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/unhexdump-test.XXXXXX";
    // mkdtemp replaces the six X characters in place, so the string keeps its length and
    // afterwards holds the real name. The new folder has mode 0700.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

temp_dir::~temp_dir()
{
    // A test may leave read-only folders behind; give write access back first.
    std::error_code ignored;
    // The iterator enters a folder only when it advances, after the chmod, so nested read-only
    // folders open up in turn. Links are skipped because chmod would follow them and change a
    // folder outside this one.
    for (auto &entry : std::filesystem::recursive_directory_iterator(path, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            chmod(entry.path().c_str(), 0755);
    std::filesystem::remove_all(path, ignored);
}

// Runs in the child between fork and exec. Failures leave through _exit with 126, so no test code
// or destructor inherited from the parent runs here.
static void child_setup(const std::string &cwd, const run_options &options, int out_fd, int err_fd,
                        int in_fd = -1)
{
    // The group is set before anything else so that a later kill of the group reaches whatever
    // this process starts.
    setpgid(0, 0);
    if (chdir(cwd.c_str()) != 0)
        _exit(126);
    umask(options.umask);
    // The tool must make its own signal settings: a disposition or mask
    // inherited from whatever runs the tests would hide a missing one.
    for (int sig : {SIGPIPE, SIGXFSZ})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // With a limit of 100 bytes, two writes of 72 store 72 and then 28; a third fails with EFBIG,
    // and its SIGXFSZ ends a process that left the default action in place.
    if (options.file_size_limit != RLIM_INFINITY) {
        // The limit makes a write store part of its bytes and the next one fail.
        const rlimit limit = {options.file_size_limit, options.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. The folder was entered earlier, while still root, so it needn't be reachable for the
    // new user.
    if (options.unprivileged && geteuid() == 0) {
        const gid_t nogroup = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(65534) != 0)
            _exit(126);
    }
    // dup2 clears the close-on-exec flag on the copy, so descriptors 0 to 2 survive the exec
    // although the originals don't.
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(in_fd >= 0 ? in_fd : null, STDIN_FILENO);
    if (options.messages == message_sink::FULL_DEVICE)
        dup2(open("/dev/full", O_WRONLY | O_CLOEXEC), STDOUT_FILENO);
    if (options.messages == message_sink::READ_ONLY)
        dup2(null, STDOUT_FILENO);
    // Comes after every open and dup2: an open takes the lowest free number, so closing 1 sooner
    // could put another file there.
    for (int fd : options.closed_descriptors)
        close(fd);
    // Nothing the test runner left open reaches the tool: its own files
    // take the descriptors from 3 on, as they do under a shell.
    close_range(3, ~0U, 0);
}

// Reads both pipes to their end; pipes, not files, so that a file size
// limit set for the tool doesn't cut what it prints. A run still going
// after its deadline is killed, its whole process group, so that a hang
// fails the test instead of stopping the suite: the shell forks the tool
// for a command line with a redirection, and a tool that outlived it would
// hold the pipes open.
static void read_pipes(pid_t pid, int deadline_seconds, int out_fd, int err_fd, std::string *out,
                       std::string *err)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *texts[2] = {out, err};
    // A negative out_fd means that standard output is read elsewhere; poll skips negative
    // descriptors, so only the error pipe is awaited.
    int open_pipes = out_fd < 0 ? 1 : 2;
    const time_t deadline = time(nullptr) + deadline_seconds;
    bool killed = false;
    while (open_pipes > 0) {
        // The wait ends after a second even when both pipes are silent, so that the deadline gets
        // checked.
        const int ready = poll(fds, 2, 1000);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        if (ready == 0) {
            if (!killed && time(nullptr) > deadline) {
                // The group may not exist yet or any more; the process alone is then the target.
                // The loop goes on after the kill, to collect what is left in the pipes until they
                // close.
                if (kill(-pid, SIGKILL) != 0)
                    kill(pid, SIGKILL);
                killed = true;
            }
            continue;
        }
        for (int i = 0; i < 2; i++) {
            // Any event will do, not just POLLIN: a closed writer may show only as POLLHUP, and
            // the read below then returns 0 and retires the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_pipes--;
            }
        }
    }
}

std::vector<std::string> tool_words(const std::string &binary)
{
    // A cross-built tool is started through its emulator, as CTest starts
    // the tests; the kernel's binfmt_misc is never relied on.
    std::vector<std::string> words;
    // The setting is split at each bar and empty words are dropped: "emu||-x" gives "emu" and
    // "-x", followed by the binary.
    std::stringstream emulator(UNHEXDUMP_EMULATOR);
    for (std::string word; std::getline(emulator, word, '|');)
        if (!word.empty())
            words.push_back(word);
    words.push_back(binary);
    return words;
}

namespace {

// Starts words in folder cwd, set up as options say, with out_fd and err_fd
// as its standard output and error, and in_fd (or /dev/null) as its input.
// The process leads a process group of its own.
pid_t spawn(const std::string &cwd, std::vector<std::string> &words, const run_options &options,
            int out_fd, int err_fd, int in_fd)
{
    // argv points into the strings of words, which is why words is taken by non-const reference
    // and must stay unchanged until the exec. The closing null pointer is what execvp stops at.
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        child_setup(cwd, options, out_fd, err_fd, in_fd);
        // execvp returns only on failure; status 127 then tells a test that the program never
        // started, as it would in a shell.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid, pid); // either side may come first
    return pid;
}

run_result run_words(const std::string &cwd, std::vector<std::string> words,
                     const run_options &options)
{
    // Whatever the kind of channel, element 0 stays with the test and element 1 goes to the tool.
    int out_pipe[2], err_pipe[2];
    bool out_made;
    switch (options.messages) {
    case message_sink::SOCKET:
        out_made = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out_pipe) == 0;
        break;
    case message_sink::UNREAD_NONBLOCKING_PIPE:
        out_made = pipe2(out_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
        break;
    case message_sink::TERMINAL:
        out_pipe[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The other side of a pseudo-terminal can be opened only after grantpt and unlockpt.
        // O_NOCTTY keeps it from becoming the controlling terminal of the test runner.
        out_made = out_pipe[0] >= 0 && grantpt(out_pipe[0]) == 0 && unlockpt(out_pipe[0]) == 0 &&
                   (out_pipe[1] = open(ptsname(out_pipe[0]), O_RDWR | O_NOCTTY | O_CLOEXEC)) >= 0;
        break;
    default:
        out_made = pipe2(out_pipe, O_CLOEXEC) == 0;
    }
    if (!out_made || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Read only once the tool has ended.
    const bool read_after = options.messages == message_sink::UNREAD_NONBLOCKING_PIPE ||
                            options.messages == message_sink::TERMINAL;

    if (options.messages == message_sink::PIPE_READER_GONE) {
        // Closed before the fork, so the tool never has a reader to write to.
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    int input_socket[2] = {-1, -1};
    if (options.socket_input != nullptr &&
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input_socket) != 0)
        throw std::runtime_error("socketpair failed");
    const pid_t pid = spawn(cwd, words, options, out_pipe[1], err_pipe[1], input_socket[1]);
    // The parent must drop its copies of the writing ends, or read_pipes would never see end of
    // file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    std::thread feeder;
    if (input_socket[0] >= 0) {
        close(input_socket[1]);
        // Feeding needs a thread of its own: a tool blocked on a full output pipe stops reading
        // input, and a single thread stuck in send would never empty that pipe. It starts after
        // the fork, so the child is forked without it.
        feeder = std::thread([&] {
            const std::string &data = *options.socket_input;
            for (size_t done = 0; done < data.size();) {
                // A run that ends without reading all costs no SIGPIPE here.
                const ssize_t put =
                    send(input_socket[0], data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    break;
                done += static_cast<size_t>(put);
            }
            // Gives the tool its end of file while the socket itself stays open until the thread
            // is joined.
            shutdown(input_socket[0], SHUT_WR);
        });
    }
    run_result result;
    read_pipes(pid, options.deadline_seconds, read_after ? -1 : out_pipe[0], err_pipe[0],
               &result.out, &result.err);
    if (feeder.joinable()) {
        // Once the tool has gone, a blocked send fails and the thread ends. The socket is closed
        // only after the join because the thread still uses it.
        feeder.join();
        close(input_socket[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (read_after) {
        // Makes the drain stop when nothing is left, even if some process still holds the other
        // end open.
        fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
        char buffer[65536];
        for (ssize_t got; (got = read(out_pipe[0], buffer, sizeof buffer)) > 0;)
            result.out.append(buffer, static_cast<size_t>(got));
        close(out_pipe[0]);
    }
    // A run killed at its deadline by SIGKILL, signal 9, gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace

run_result run_unhexdump(const std::string &cwd, const std::vector<std::string> &args,
                         const run_options &options)
{
    temp_dir public_copy;
    std::string binary = UNHEXDUMP_BINARY;
    if (options.unprivileged) {
        // nobody may not reach the build folder: run a copy from a public place.
        chmod(public_copy.path.c_str(), 0755);
        // mkdtemp made the folder private to its owner, hence the wider mode on it. The copy lives
        // until this function returns, which is after the run has ended.
        binary = public_copy / "unhexdump";
        std::filesystem::copy_file(UNHEXDUMP_BINARY, binary);
        chmod(binary.c_str(), 0755);
    }
    std::vector<std::string> words = tool_words(binary);
    words.insert(words.end(), args.begin(), args.end());
    return run_words(cwd, words, options);
}

namespace {

// A relative name is taken from cwd, not from the folder of the test runner, and an existing log
// is emptied.
int open_log(const std::string &cwd, const std::string &log)
{
    const std::string path = log.empty() || log[0] == '/' ? log : cwd + "/" + log;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("can't open the log " + path);
    return fd;
}

// With an empty err the process shares the test runner's standard error. The logs are closed here
// after the fork because the child has its own copies.
pid_t start_words(const std::string &cwd, std::vector<std::string> words, const std::string &out,
                  const std::string &err)
{
    const int out_fd = open_log(cwd, out);
    const int err_fd = err.empty() ? -1 : open_log(cwd, err);
    const pid_t pid = spawn(cwd, words, {}, out_fd, err_fd >= 0 ? err_fd : STDERR_FILENO, -1);
    close(out_fd);
    if (err_fd >= 0)
        close(err_fd);
    return pid;
}

// Scripts use $U unquoted, so that bash splits it back into emulator and binary. The words
// therefore must not contain blanks or single quotes.
std::vector<std::string> shell_words(const std::string &script)
{
    std::string tool;
    for (const auto &word : tool_words(UNHEXDUMP_BINARY))
        tool += (tool.empty() ? "" : " ") + word;
    return {"bash", "-c", "set -o pipefail; U='" + tool + "'; " + script};
}

int status_of(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

} // namespace

pid_t start_unhexdump(const std::string &cwd, const std::vector<std::string> &args,
                      const std::string &log)
{
    std::vector<std::string> words = tool_words();
    words.insert(words.end(), args.begin(), args.end());
    return start_words(cwd, words, log, "");
}

started_run start_in_shell(const std::string &cwd, const std::string &script,
                           const std::string &out, const std::string &err)
{
    return {start_words(cwd, shell_words(script), out, err)};
}

bool started_run::has_ended()
{
    int wait_status;
    // waitpid gives 0 while the process runs and its pid once it has ended. That call also reaps
    // it, so the ended flag prevents a second wait on a number the system may have reused.
    if (!ended && waitpid(pid, &wait_status, WNOHANG) == pid) {
        ended = true;
        status = status_of(wait_status);
    }
    return ended;
}

// time counts whole seconds and the test is "greater than", so a deadline of 60 kills after more
// than 60 and about 61 seconds at most. The loop then continues until the killed process is
// reaped; a later call returns the stored status at once.
int started_run::wait(int deadline_seconds)
{
    const time_t deadline = time(nullptr) + deadline_seconds;
    bool killed = false;
    while (!has_ended()) {
        if (!killed && time(nullptr) > deadline) {
            if (kill(-pid, SIGKILL) != 0)
                kill(pid, SIGKILL);
            killed = true;
        }
        usleep(1000);
    }
    return status;
}

run_result run_in_shell(const std::string &cwd, const std::string &script,
                        const run_options &options)
{
    return run_words(cwd, shell_words(script), options);
}

// Each candidate is tried with a real mount over /dev, since a system may grant the namespace and
// still refuse the mount. The plain form comes first; -r maps the user to root in a new user
// namespace. The trial mount vanishes with its namespace.
std::string private_mounts()
{
    for (const char *command : {"unshare -m", "unshare -rm"})
        if (run_in_shell("/", std::string(command) + " mount -t tmpfs tmpfs /dev").status == 0)
            return command;
    return "";
}

// EXPECT rather than ASSERT, so a failing run reports output, errors and status together.
void expect_shell(const temp_dir &dir, const std::string &script, const expected_run &expected)
{
    const auto result = run_in_shell(dir.path, script);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
    EXPECT_EQ(result.status, expected.status);
}
