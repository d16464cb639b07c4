// SPDX-License-Identifier: MIT
// Times two commands against each other, started directly (fork and exec,
// no shell or wrapper, which would hide start-up), in turn: A, B, A, B, ...
//
//   time_runs RUNS [--remove FILE] -- COMMAND_A... -- COMMAND_B...
//
// With --remove, FILE is removed before each run of A, untimed, so that A
// makes it anew each time. Standard output of both goes to /dev/null. Prints the median time of a run
// of each in milliseconds and the median of the pairwise ratios A / B, as
// "median_a median_b ratio". Exits 1 if a run fails.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

// Runs the command once; returns its wall time in milliseconds, or -1.
double run_once(char **command, int null_fd)
{
    const double started = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(null_fd, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    const double ended = now_ms();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ended - started : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // argv: time_runs RUNS -- A... -- B...
    std::vector<char *> a, b;
    std::vector<char *> *filling = nullptr;
    const char *removed = nullptr;
    for (int i = 2; i < argc; i++) {
        if (filling == nullptr && std::strcmp(argv[i], "--remove") == 0 && i + 1 < argc) {
            removed = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--") == 0) {
            filling = filling == nullptr ? &a : &b;
            continue;
        }
        if (filling != nullptr)
            filling->push_back(argv[i]);
    }
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (runs <= 0 || a.empty() || b.empty()) {
        std::fprintf(stderr,
                     "usage: time_runs RUNS [--remove FILE] -- COMMAND_A... -- COMMAND_B...\n");
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<double> times_a, times_b, ratios;
    for (long n = 0; n < runs; n++) {
        if (removed != nullptr && unlink(removed) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "time_runs: can't remove %s: %s\n", removed, std::strerror(errno));
            return 1;
        }
        const double ta = run_once(a.data(), null_fd);
        const double tb = run_once(b.data(), null_fd);
        if (ta < 0 || tb < 0) {
            std::fprintf(stderr, "time_runs: %s failed\n", ta < 0 ? a[0] : b[0]);
            return 1;
        }
        times_a.push_back(ta);
        times_b.push_back(tb);
        ratios.push_back(ta / tb);
    }
    std::printf("%.3f %.3f %.3f\n", median(times_a), median(times_b), median(ratios));
    return 0;
}
