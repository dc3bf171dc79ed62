// Start-up of the program as the user meets it: the built `kr7` started as
// its own process (offscreen, over a fresh work folder and a data folder)
// until it has painted its first frame with the launcher in it. The
// program reports that moment itself on its standard output when
// KR7_EXIT_AT_FIRST_FRAME=1, and ends there; the time runs from just
// before the process is started to the moment its report is read.
// - seconds: process start to the launcher's first frame, the mean of the
//   iterations; of_limit: that over the limit of 0.4 s (below 1 is within).
// Warm: one start before the timed ones loads the program's files into the
// page cache.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;
constexpr double kLimitSeconds = 0.4;

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("kr7_startup_bench_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(dir / "disc"); }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Starts kr7 and waits for its first-frame report: the seconds from just
// before the start to the report, or a negative number when it ended
// without one.
double start_to_first_frame(const fs::path& dir)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("KR7_", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("KR7_WORKDIR=" + (dir / "work").string());
    env.push_back("KR7_DATA_DISC=" + (dir / "disc").string());
    env.push_back(std::string("KR7_ASSETS=") + KR7_ASSETS_PATH);
    env.push_back("KR7_EXIT_AT_FIRST_FRAME=1");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char program[] = KR7_PROGRAM_PATH;
    char* args[] = {program, nullptr};

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program, &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (started != 0) {
        ::close(pipeEnds[0]);
        return -1;
    }
    std::string said;
    char chunk[256];
    double seconds = -1;
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(chunk, static_cast<size_t>(n));
        if (said.find("first frame\n") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return seconds;
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    Folder folder;
    if (start_to_first_frame(folder.dir) < 0) {
        state.SkipWithError("kr7 ended without painting its first frame");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double seconds = start_to_first_frame(folder.dir);
        if (seconds < 0) {
            state.SkipWithError("kr7 ended without painting its first frame");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["seconds"] = mean;
    state.counters["of_limit"] = mean / kLimitSeconds;
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
