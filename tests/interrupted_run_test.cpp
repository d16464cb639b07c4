// SPDX-License-Identifier: MIT
// A run into a new output that is killed half way leaves no output at all,
// where the folder's file system can make unnamed files; one left to finish
// leaves the whole output.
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

// Starts the tool on input in folder cwd, its messages to /dev/null.
pid_t start_tool(const std::string &cwd, const std::string &input)
{
    std::vector<std::string> words = tool_words();
    words.push_back(input);
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// How far the stopped process pid has read the file at path, or -1 when it
// doesn't have it open (yet, or any more).
long long read_position(pid_t pid, const std::string &path)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(fds, error)) {
        if (std::filesystem::read_symlink(entry.path(), error) != path)
            continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                           entry.path().filename().string());
        std::string key;
        long long position;
        if (info >> key >> position && key == "pos:")
            return position;
    }
    return -1;
}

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
    const std::string data = random_bytes(16 * CHUNK_LINES, 41);
    const std::string chunk = make_hexdump(data);
    {
        std::ofstream input(dir / "big.hexdump", std::ios::binary);
        for (size_t n = 0; n < CHUNKS; n++)
            input << chunk;
    }
    const std::string input_path = std::filesystem::canonical(dir / "big.hexdump");
    const long long size = static_cast<long long>(chunk.size() * CHUNKS);

    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
        bool killed_half_way = false;
        for (int attempt = 0; attempt < 20 && !killed_half_way; attempt++) {
            const pid_t pid = start_tool(dir.path, "big.hexdump");
            for (;;) {
                usleep(500);
                kill(pid, SIGSTOP);
                int status;
                if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status))
                    break; // it ended before it could be stopped: try again
                const long long position = read_position(pid, input_path);
                if (position >= size / 4 && position <= size * 3 / 4) {
                    kill(pid, signal);
                    kill(pid, SIGCONT);
                    waitpid(pid, &status, 0);
                    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
                    killed_half_way = true;
                    break;
                }
                if (position > size * 3 / 4) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    break;
                }
                kill(pid, SIGCONT);
            }
            if (killed_half_way) {
                EXPECT_FALSE(file_exists(dir / "big.bin")) << "a killed run left an output";
            }
            unlink((dir / "big.bin").c_str());
        }
        EXPECT_TRUE(killed_half_way) << "no run could be stopped half way";
    }

    // Left to finish, and looked at now and then, it has no output until the
    // output is whole.
    const off_t whole_size = static_cast<off_t>(data.size() * CHUNKS);
    const pid_t pid = start_tool(dir.path, "big.hexdump");
    int status;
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
