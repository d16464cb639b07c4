// SPDX-License-Identifier: MIT
// A run into a new output that is killed half way leaves no output at all,
// where the folder's file system can make unnamed files; one left to finish
// leaves the whole output. A run stopped half way shows where it writes, and
// what it has printed.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

constexpr size_t CHUNK_LINES = 16384;
constexpr size_t CHUNKS = 100; // 118 MB of text

// What the fdinfo of the stopped process pid says under wanted, as a number in
// base, for its descriptor of the file at path, or -1 when it doesn't have it
// open (yet, or any more).
long long descriptor_info(pid_t pid, const std::string &path, const std::string &wanted, int base)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(fds, error)) {
        if (std::filesystem::read_symlink(entry.path(), error) != path)
            continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                           entry.path().filename().string());
        for (std::string key, value; info >> key >> value;)
            if (key == wanted)
                return std::stoll(value, nullptr, base);
    }
    return -1;
}

long long read_position(pid_t pid, const std::string &path)
{
    return descriptor_info(pid, path, "pos:", 10);
}

// Where the descriptors of the stopped process pid lead.
std::vector<std::string> open_files(pid_t pid)
{
    std::vector<std::string> links;
    std::error_code error;
    for (const auto &entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        links.push_back(std::filesystem::read_symlink(entry.path(), error).string());
    return links;
}

// Stops the running tool pid once it has read between a quarter and three
// quarters of the input at path, size bytes long. Returns false when it ended
// or got past that first; it is then reaped.
bool stop_half_way(pid_t pid, const std::string &path, long long size)
{
    for (;;) {
        usleep(500);
        kill(pid, SIGSTOP);
        int status;
        if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status))
            return false; // it ended before it could be stopped
        const long long position = read_position(pid, path);
        if (position >= size / 4 && position <= size * 3 / 4)
            return true;
        if (position > size * 3 / 4) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        kill(pid, SIGCONT);
    }
}

// Runs the tool on input, after the options, until a run can be stopped
// half way, for up to 20 runs, and gives it to look_at; then ends it with
// signal. Returns whether a run was stopped half way, and its wait status in
// *status. Each run starts with no output, or with old_output's bytes in it
// when that is given: one that finished made or replaced it.
template <typename look>
bool look_half_way(const std::string &cwd, const std::string &input, const std::string &log,
                   long long size, int signal, look look_at, int *status,
                   const std::vector<std::string> &options = {},
                   const std::string *old_output = nullptr)
{
    const std::string input_path = std::filesystem::canonical(cwd + "/" + input);
    const std::string output = input_path.substr(0, input_path.size() - 8) + ".bin";
    std::vector<std::string> args = options;
    args.push_back(input);
    for (int attempt = 0; attempt < 20; attempt++) {
        unlink(output.c_str());
        if (old_output != nullptr)
            write_file(output, *old_output);
        const pid_t pid = start_unhexdump(cwd, args, log);
        if (!stop_half_way(pid, input_path, size))
            continue;
        look_at(pid);
        kill(pid, signal);
        kill(pid, SIGCONT);
        waitpid(pid, status, 0);
        return true;
    }
    return false;
}

// A dump of 118 MB at path, long enough to be stopped in: its bytes.
std::string write_big_dump(const std::string &path)
{
    const std::string data = random_bytes(16 * CHUNK_LINES, 41);
    const std::string chunk = make_hexdump(data);
    std::ofstream input(path, std::ios::binary);
    for (size_t n = 0; n < CHUNKS; n++)
        input << chunk;
    return data;
}

constexpr long long BIG_DUMP_SIZE = static_cast<long long>(CHUNK_LINES * 72 * CHUNKS);

bool makes_unnamed_files(const std::string &folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

} // namespace

TEST(InterruptedRun, KilledHalfWayLeavesNoOutput)
{
    temp_dir dir;
    if (!makes_unnamed_files(dir.path))
        GTEST_SKIP() << "this folder's file system makes no unnamed files: a killed run leaves "
                        "part of its output here";
    const std::string data = write_big_dump(dir / "big.hexdump");

    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
        int status = 0;
        const bool killed_half_way = look_half_way(
            dir.path, "big.hexdump", "/dev/null", BIG_DUMP_SIZE, signal, [](pid_t) {}, &status);
        ASSERT_TRUE(killed_half_way) << "no run could be stopped half way";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_FALSE(file_exists(dir / "big.bin")) << "a killed run left an output";
    }

    // A run that replaces an output, killed half way, leaves the old one whole.
    const std::string old_bytes = "the old output";
    int status = 0;
    ASSERT_TRUE(look_half_way(dir.path, "big.hexdump", "/dev/null", BIG_DUMP_SIZE, SIGKILL,
                              [](pid_t) {}, &status, {"-f"}, &old_bytes));
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_file(dir / "big.bin"), old_bytes);
    EXPECT_EQ(run_in_shell(dir.path, "ls -A | grep '^\\.' || true").out, "")
        << "nothing else is left";
    unlink((dir / "big.bin").c_str());

    // Left to finish, and looked at now and then, it has no output until the
    // output is whole.
    const off_t whole_size = static_cast<off_t>(data.size() * CHUNKS);
    const pid_t pid = start_unhexdump(dir.path, {"big.hexdump"});
    size_t stops = 0, stops_with_part = 0;
    for (;; stops++) {
        usleep(500);
        kill(pid, SIGSTOP);
        if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status))
            break;
        struct stat output;
        if (stat((dir / "big.bin").c_str(), &output) == 0 && output.st_size != whole_size)
            stops_with_part++;
        kill(pid, SIGCONT);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(stops_with_part, 0u) << "of " << stops << " stops";
    std::string expected;
    for (size_t n = 0; n < CHUNKS; n++)
        expected += data;
    EXPECT_TRUE(read_file(dir / "big.bin") == expected);
}

// The unnamed file is made in the output's folder, where it can be linked
// in, not in the working folder: made anywhere else, the link would fail and
// the run fall back to a second pass that shows a partial output.
TEST(InterruptedRun, TheUnnamedFileIsInTheOutputsFolder)
{
    temp_dir dir;
    mkdir((dir / "sub").c_str(), 0755);
    if (!makes_unnamed_files(dir / "sub"))
        GTEST_SKIP() << "this folder's file system makes no unnamed files";
    write_big_dump(dir / "sub/big.hexdump");
    const std::string sub = std::filesystem::canonical(dir / "sub");
    std::vector<std::string> links;
    int status = 0;
    ASSERT_TRUE(look_half_way(
        dir.path, "sub/big.hexdump", "/dev/null", BIG_DUMP_SIZE, SIGKILL,
        [&](pid_t pid) { links = open_files(pid); }, &status))
        << "no run could be stopped half way";
    size_t unnamed_in_sub = 0;
    for (const auto &link : links) {
        const std::string deleted = " (deleted)";
        if (link.rfind(sub + "/#", 0) == 0 && link.size() > deleted.size() &&
            link.compare(link.size() - deleted.size(), deleted.size(), deleted) == 0)
            unnamed_in_sub++;
    }
    EXPECT_EQ(unnamed_in_sub, 1u) << "the open files: " << testing::PrintToString(links);
}

// A log shows that a long check is under way while it runs. The input, opened
// without waiting for a writer, is read as any file is, waiting for data.
TEST(InterruptedRun, TheLogHoldsTheProgressTextDuringTheCheck)
{
    temp_dir dir;
    write_big_dump(dir / "big.hexdump");
    const std::string input_path = std::filesystem::canonical(dir / "big.hexdump");
    std::string log_half_way;
    long long input_flags = -1;
    int status = 0;
    ASSERT_TRUE(look_half_way(
        dir.path, "big.hexdump", dir / "log", BIG_DUMP_SIZE, SIGKILL,
        [&](pid_t pid) {
            log_half_way = read_file(dir / "log");
            input_flags = descriptor_info(pid, input_path, "flags:", 8);
        },
        &status))
        << "no run could be stopped half way";
    EXPECT_EQ(log_half_way, PROGRESS);
    ASSERT_GE(input_flags, 0);
    EXPECT_EQ(input_flags & O_NONBLOCK, 0) << "the input is left non-blocking";
}
