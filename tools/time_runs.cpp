// SPDX-License-Identifier: MIT
// Times commands against each other, started directly (fork and exec, no
// shell or wrapper, which would hide start-up), in turn: A, B, C, A, B, ...
//
//   time_runs RUNS [--remove FILE]... [--sync] -- COMMAND_A... -- COMMAND_B... [-- ...]
//
// Each --remove FILE is removed before each round of runs, untimed, so that
// the command that writes FILE makes it anew each time; with --sync, sync(2)
// runs before each run, untimed, so that none pays for writing back what an
// earlier one wrote. Standard
// output of every command goes to /dev/null. Prints a line per command:
// the median, lowest and highest wall time of a run in milliseconds, then
// the median, lowest and highest CPU time (user + system, from the child's
// rusage) in microseconds; then the median of the pairwise wall-time ratios
// A / B. Exits 1 if a run fails.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct timing {
    double wall_ms;
    double cpu_us;
};

// Runs the command once; returns false if it fails.
bool run_once(char **command, int null_fd, timing *taken)
{
    const double started = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(null_fd, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return false;
    taken->wall_ms = now_ms() - started;
    taken->cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                    usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median, lowest and highest of values, with digits after the point,
// then end.
void print_spread(const std::vector<double> &values, int digits, const char *end)
{
    std::printf("%.*f %.*f %.*f%s", digits, median(values), digits,
                *std::min_element(values.begin(), values.end()), digits,
                *std::max_element(values.begin(), values.end()), end);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::vector<char *>> commands;
    std::vector<const char *> removed;
    bool syncs = false;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--") == 0)
            commands.emplace_back();
        else if (!commands.empty())
            commands.back().push_back(argv[i]);
        else if (std::strcmp(argv[i], "--remove") == 0 && i + 1 < argc)
            removed.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--sync") == 0)
            syncs = true;
    }
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    const bool empty = std::any_of(commands.begin(), commands.end(),
                                   [](const auto &command) { return command.empty(); });
    if (runs <= 0 || commands.size() < 2 || empty) {
        std::fprintf(stderr, "usage: time_runs RUNS [--remove FILE]... [--sync] -- COMMAND_A... "
                             "-- COMMAND_B... [-- ...]\n");
        return 2;
    }
    for (auto &command : commands)
        command.push_back(nullptr);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<std::vector<double>> wall(commands.size()), cpu(commands.size());
    std::vector<double> ratios;
    for (long n = 0; n < runs; n++) {
        for (const char *file : removed) {
            if (unlink(file) != 0 && errno != ENOENT) {
                std::fprintf(stderr, "time_runs: can't remove %s: %s\n", file, std::strerror(errno));
                return 1;
            }
        }
        for (size_t c = 0; c < commands.size(); c++) {
            if (syncs)
                sync();
            timing taken;
            if (!run_once(commands[c].data(), null_fd, &taken)) {
                std::fprintf(stderr, "time_runs: %s failed\n", commands[c][0]);
                return 1;
            }
            wall[c].push_back(taken.wall_ms);
            cpu[c].push_back(taken.cpu_us);
        }
        ratios.push_back(wall[0].back() / wall[1].back());
    }
    for (size_t c = 0; c < commands.size(); c++) {
        print_spread(wall[c], 3, " ");
        print_spread(cpu[c], 0, "\n");
    }
    std::printf("%.3f\n", median(ratios));
    return 0;
}
