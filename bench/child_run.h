#pragma once
// One measured run in a process of its own, so that its peak memory is its
// own: the benchmark itself again, as `SELF --child MODE FILE`.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct ChildRun {
    std::string output;  // what the child printed
    long maxRssKib = 0;
};

// Ends the benchmark where the child fails.
inline ChildRun RunChild(const char* self, const char* mode, const std::string& file)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, "--child", mode, file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ChildRun run;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s run failed (status %d): %s\n", mode, status, run.output.c_str());
        std::exit(1);
    }
    run.maxRssKib = usage.ru_maxrss;
    return run;
}
