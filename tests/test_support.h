// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// The tool's own texts, as a caller sees them.
extern const std::string PROGRESS;     // the check's progress text
extern const std::string CHECK_PASSED; // PROGRESS and "OK."
// PROGRESS and "layout fixed: OK.": this tool's layout, found by -l auto,
// which reads standard input and a named capture without -l.
extern const std::string CHECK_PASSED_AS_FIXED;
extern const std::string ABORTED;      // the abort message, with the line feed before it
std::string created(const std::string &output_name);
std::string incomplete(const std::string &output_name);
// The machine's own text for an error number, and the line feed after it:
// C libraries word them differently.
std::string text_of(int error);

// Hexdump text for data (a whole number of 16-byte lines): a 4-digit offset
// and ": ", the 16 pairs separated by blanks, two blanks and the ASCII column.
std::string make_hexdump(const std::string &data, bool upper_case = true);

// One 72-byte line for 16 bytes, as make_hexdump writes it.
std::string make_hexdump_line(size_t offset, const unsigned char *bytes, bool upper_case = true);

std::string random_bytes(size_t size, unsigned seed);


void write_file(const std::string &path, const std::string &content, mode_t mode = 0644);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
mode_t file_mode(const std::string &path);

// A fresh folder, removed with everything in it when the test ends.
struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

// Where the tool's standard output goes.
enum class message_sink {
    PIPE,             // a pipe the test reads: run_result.out
    SOCKET,           // a stream socket the test reads: run_result.out
    PIPE_READER_GONE, // a pipe whose every reader has closed it
    FULL_DEVICE,      // /dev/full: every write fails with ENOSPC
    READ_ONLY,        // a descriptor open for reading only: writes fail with EBADF
    UNREAD_NONBLOCKING_PIPE, // a non-blocking pipe read only once the tool has ended:
                             // a write to it that finds it full fails with EAGAIN
    TERMINAL,                // a pseudo-terminal, read once the tool has ended
};

struct run_options {
    mode_t umask = 022;
    bool unprivileged = false; // run as nobody when the tests run as root
    rlim_t file_size_limit = RLIM_INFINITY;
    message_sink messages = message_sink::PIPE;
    std::vector<int> closed_descriptors; // of 0, 1 and 2, closed when the tool starts
    int deadline_seconds = 60; // then the run is killed, with all it started
    // When set, standard input is a stream socket that the harness writes
    // this into, then shuts down; /dev/null otherwise.
    const std::string *socket_input = nullptr;
};

struct run_result {
    std::string out;
    std::string err;
    int status; // exit status, or 128 + signal
};

// The words that start binary, a build of the tool: its emulator's first
// when it is cross-built. UNHEXDUMP_BINARY is the one under test.
std::vector<std::string> tool_words(const std::string &binary = UNHEXDUMP_BINARY);

// Runs the built unhexdump in folder cwd with the given arguments.
run_result run_unhexdump(const std::string &cwd, const std::vector<std::string> &args,
                         const run_options &options = {});

// Starts the built unhexdump in folder cwd with the given arguments, its
// standard output into the file log, and returns at once: the caller stops,
// kills or waits for the process, which leads a process group of its own.
pid_t start_unhexdump(const std::string &cwd, const std::vector<std::string> &args,
                      const std::string &log = "/dev/null");

// A run started without waiting, from the test's one thread: a fork from a
// process with other threads can hang its child under qemu-user.
struct started_run {
    pid_t pid;
    bool ended = false;
    int status = -1; // exit status, or 128 + signal, once ended
    // Whether it has ended, without waiting.
    bool has_ended();
    // Waits for it to end, killing its process group after deadline_seconds.
    int wait(int deadline_seconds = 60);
};

// Starts script as run_in_shell does, its standard output and error into
// the files out and err (relative to cwd).
started_run start_in_shell(const std::string &cwd, const std::string &script,
                           const std::string &out, const std::string &err);

// The command that runs the rest of its line in a private mount namespace,
// where a tmpfs may be mounted even over /dev; "" where none can be made.
std::string private_mounts();

struct expected_run {
    std::string out;
    std::string err;
    int status;
};

// One row of a table of shell runs: what it shows, the script, and what it
// prints on standard output and error, and its status.
struct shell_case {
    const char *what;
    const char *script;
    std::string out, err;
    int status;
};

// Runs script as run_in_shell does, in dir, and expects what it prints on
// standard output and error, and its status.
void expect_shell(const temp_dir &dir, const std::string &script, const expected_run &expected);

// Runs script with bash in folder cwd, for the shell's own redirections;
// $U starts the built tool, and pipelines fail when any part fails.
run_result run_in_shell(const std::string &cwd, const std::string &script,
                        const run_options &options = {});
