#pragma once
// Kills a process that saves one kind of file over and over at random
// moments, and checks after every kill that what was reported saved is
// there and whole.
//
// A kind is told by two functions: `save(g)` stores generation g (every
// part of it) and answers whether the save reported success; `check(lo, hi,
// why)` loads what is on the disc and answers whether every part of it is
// whole and holds one generation from lo to hi. The child announces on a
// pipe when it starts saving a generation and when the save returned (with
// the time it took); after the kill the parent requires generations from
// the last one reported saved to the last one started. A save that reported
// failure ends the run.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace killsaves
{

struct Kind {
    std::function<bool(int g)> save;
    std::function<bool(int lo, int hi, std::string& why)> check;
};

struct Outcome {
    int kills = 0;       // rounds whose child was killed by the signal
    int whole = 0;       // rounds after which the kind loaded whole
    int saved = 0;       // generations reported saved in all
    int inFlight = 0;    // rounds whose child was killed while a save ran
    std::string failure; // the first failure, empty when none
};

// A fresh scratch folder for a run: in memory (/dev/shm) where there is
// one, as a kill stops the process and not the machine; else under /tmp.
// Empty when none can be made.
inline std::string make_scratch_dir()
{
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/kr7_killsaves_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            return pattern;
    }
    return {};
}

// The wait between a saving child's first report and its kill: a random
// part, up to a quarter more, of the time the last save seen whole took. A
// round in which no save ended doubles it (up to 2 s): a child's saves can
// take longer than the last one seen (its first after the fork, a busy
// machine).
class KillDelay
{
  public:
    using Clock = std::chrono::steady_clock;

    KillDelay(Clock::duration firstSave, unsigned seed) : saveTime_(firstSave), random_(seed) {}

    // A new child: no save of it has ended yet.
    void StartRound() { ended_ = false; }
    void SaveEnded(std::chrono::microseconds took)
    {
        saveTime_ = took;
        ended_ = true;
    }
    // Waits when the child has `begun`, kills it and reaps it; its status.
    int Kill(pid_t child, bool begun)
    {
        if (begun)
            std::this_thread::sleep_for(saveTime_ * permille_(random_) / 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }
    // After the child's last report was taken.
    void EndRound()
    {
        if (!ended_)
            saveTime_ = std::min<Clock::duration>(saveTime_ * 2, std::chrono::seconds(2));
    }

  private:
    Clock::duration saveTime_;
    std::mt19937 random_;
    std::uniform_int_distribution<int> permille_{0, 1250};
    bool ended_ = false;
};

// Saves generation 0, then runs `rounds` rounds of: start a child saving
// generations from the next one on, wait until it has begun its first save,
// wait a random time up to a quarter more than a save takes, SIGKILL it,
// then check. The wait starts at the child's own report and follows the
// time its saves take, so the kills land inside saves and some saves run to
// their end however slowly the child starts or saves (a sanitizer build, a
// loaded machine).
inline Outcome run(const Kind& kind, int rounds, unsigned seed)
{
    using Clock = std::chrono::steady_clock;
    Outcome outcome;
    const Clock::time_point before = Clock::now();
    if (!kind.save(0)) {
        outcome.failure = "the first save failed";
        return outcome;
    }
    KillDelay delay(Clock::now() - before, seed);
    int done = 0;    // last generation reported saved
    int started = 0; // last generation whose save began
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        if (::pipe(fds) != 0) {
            outcome.failure = "no pipe";
            return outcome;
        }
        std::fflush(nullptr);
        const int first = started + 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            for (int g = first;; ++g) {
                const int start[3] = {0, g, 0};
                if (::write(fds[1], start, sizeof start) != sizeof start)
                    ::_exit(3);
                const Clock::time_point begun = Clock::now();
                if (!kind.save(g))
                    ::_exit(2);
                const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun);
                const int end[3] = {1, g, static_cast<int>(took.count())};
                if (::write(fds[1], end, sizeof end) != sizeof end)
                    ::_exit(3);
            }
        }
        ::close(fds[1]);
        delay.StartRound();
        // Takes one report; false when the child ended without one.
        const auto take = [&] {
            int message[3];
            if (::read(fds[0], message, sizeof message) != sizeof message)
                return false;
            if (message[0] == 0) {
                started = message[1];
            } else {
                done = message[1];
                ++outcome.saved;
                delay.SaveEnded(std::chrono::microseconds(message[2]));
            }
            return true;
        };
        const bool saving = take(); // the first save began
        const int status = delay.Kill(child, saving);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            ++outcome.kills;
        while (take()) {
        }
        delay.EndRound();
        ::close(fds[0]);
        if (started > done)
            ++outcome.inFlight;
        if (WIFEXITED(status)) {
            outcome.failure = "round " + std::to_string(round) + ": the saving child ended with " +
                              std::to_string(WEXITSTATUS(status)) + " (a save reported failure)";
            return outcome;
        }
        std::string why;
        if (!kind.check(done, started, why)) {
            outcome.failure = "round " + std::to_string(round) + " (saved " + std::to_string(done) +
                              ", started " + std::to_string(started) + "): " + why;
            return outcome;
        }
        ++outcome.whole;
    }
    return outcome;
}

} // namespace killsaves
