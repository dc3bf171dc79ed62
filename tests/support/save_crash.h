#pragma once
// Kills a process that saves a project over and over at random moments, and
// checks after every kill that the project loads with one whole state.
//
// Every generation g of the project is built by make_generation(g): its
// root's name carries g and its measurements differ in count, names and
// state, so a project that mixes two saves cannot equal any generation. The
// child announces each generation on a pipe before it saves it; after the
// kill the parent loads the project and requires exactly the generation
// last announced (the save ran to its end) or the one before (it did not).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/project/project.h"
#include "tests/support/kill_saves.h"

namespace savecrash
{

// A fresh scratch folder for a run: in memory (/dev/shm) where there is
// one, as a kill stops the process and not the machine, so the page cache
// survives and the flushes to the disc only cost time; else under /tmp.
// Empty when none can be made.
inline std::string make_scratch_dir()
{
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/kr7_savecrash_XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            return pattern;
    }
    return {};
}

// The project of generation `g` (on a fresh object).
inline void make_generation(k7700::ProjectAnalyser& project, int g)
{
    k7700::k7700_item root = k7700::k7700_item::Default();
    root.id = 1;
    root.parent = 1;
    const std::string name = "gen " + std::to_string(g);
    root.SetName(name.c_str(), 0);
    project.NewInMemory(&root);
    k7700::k7700_item* machine = nullptr;
    project.CreateItem(&machine, 1, -1, "machine", 0, true);
    k7700::k7700_item* place = nullptr;
    project.CreateItem(&place, machine->id, -1, "place", 0, true);
    const int count = 1 + g % 7;
    for (int i = 0; i < count; ++i) {
        k7700::k7700_item* meas = nullptr;
        const std::string measName = "g" + std::to_string(g) + " m" + std::to_string(i);
        project.CreateItem(&meas, place->id, -1, measName.c_str(), 0, true);
        k7700::k7700_item changed = *meas;
        changed.data.definition.state = static_cast<uint8_t>((g + i) % 4);
        project.UpdateItem(changed, false);
    }
}

// The generation whose root name the project carries; -1 when none.
inline int generation_of(const k7700::ProjectAnalyser& project)
{
    const k7700::k7700_item* root = project.GetRoot();
    int g = -1;
    if (root == nullptr || std::sscanf(root->name, "gen %d", &g) != 1)
        return -1;
    return g;
}

inline bool same_items(const k7700::ProjectAnalyser& a, const k7700::ProjectAnalyser& b)
{
    if (a.Count() != b.Count())
        return false;
    for (uint32_t i = 0; i < a.Count(); ++i) {
        if (*a.ItemAt(i) != *b.ItemAt(i))
            return false;
    }
    return true;
}

// Loads the project; the generation it holds when it is whole and equal to
// that generation, else -1 (with the reason in `why`).
inline int load_whole(const std::wstring& root, const std::wstring& name, std::string& why)
{
    k7700::ProjectAnalyser loaded;
    const int32_t code = loaded.Load(root, name, false);
    if (code != 0) {
        why = "load gave " + std::to_string(code);
        return -1;
    }
    const int g = generation_of(loaded);
    k7700::ProjectAnalyser expected;
    make_generation(expected, g < 0 ? 0 : g);
    if (g < 0 || !same_items(loaded, expected)) {
        why = "the loaded items match no generation (root says " + std::to_string(g) + ")";
        return -1;
    }
    return g;
}

// Each announcement is the generation about to be saved and the
// microseconds the save before it took (0 for the first).
[[noreturn]] inline void child_loop(const std::wstring& root, const std::wstring& name, int announce)
{
    using Clock = std::chrono::steady_clock;
    std::string why;
    int g = load_whole(root, name, why);
    int took = 0;
    for (;;) {
        ++g;
        k7700::ProjectAnalyser project;
        make_generation(project, g);
        const int message[2] = {g, took};
        if (::write(announce, message, sizeof message) != sizeof message)
            ::_exit(3);
        const Clock::time_point begun = Clock::now();
        if (project.SaveAs(root, name) != 0)
            ::_exit(2);
        took = static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun).count());
    }
}

struct Outcome {
    int kills = 0;       // rounds whose child was killed by the signal
    int whole = 0;       // rounds after which the project loaded whole
    int last = 0;        // generation on disc at the end
    std::string failure; // the first failure, empty when none
};

// Saves generation 0, then runs `rounds` rounds of: start a saving child,
// wait until it announces its first save, wait a random time up to a
// quarter more than a save takes, SIGKILL it, load and check. The wait
// follows the child's own announcements and save times, so the kills land
// inside saves and saves run to their end however slowly the child starts
// (a sanitizer build, a loaded machine).
inline Outcome run(const std::wstring& root, const std::wstring& name, int rounds, unsigned seed)
{
    using Clock = std::chrono::steady_clock;
    Outcome outcome;
    const Clock::time_point before = Clock::now();
    {
        k7700::ProjectAnalyser first;
        make_generation(first, 0);
        if (first.SaveAs(root, name) != 0) {
            outcome.failure = "the first save failed";
            return outcome;
        }
    }
    killsaves::KillDelay delay(Clock::now() - before, seed);
    int previous = 0;
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        if (::pipe(fds) != 0) {
            outcome.failure = "no pipe";
            return outcome;
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            child_loop(root, name, fds[1]);
        }
        ::close(fds[1]);
        int announced = -1;
        delay.StartRound();
        // Takes one announcement; false when the child ended without one.
        const auto take = [&] {
            int message[2];
            if (::read(fds[0], message, sizeof message) != sizeof message)
                return false;
            announced = message[0];
            if (message[1] > 0)
                delay.SaveEnded(std::chrono::microseconds(message[1]));
            return true;
        };
        const bool saving = take(); // the first save began
        const int status = delay.Kill(child, saving);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            ++outcome.kills;
        while (take()) {
        }
        ::close(fds[0]);
        delay.EndRound();

        std::string why;
        const int g = load_whole(root, name, why);
        const bool fits = announced < 0 ? g == previous : (g == announced || g == announced - 1);
        if (g < 0 || !fits) {
            if (outcome.failure.empty())
                outcome.failure =
                    "round " + std::to_string(round) + ": " +
                    (g < 0 ? why
                           : "found generation " + std::to_string(g) + ", last announced " +
                                 std::to_string(announced) + ", before " + std::to_string(previous));
            return outcome;
        }
        ++outcome.whole;
        previous = g;
    }
    outcome.last = previous;
    return outcome;
}

} // namespace savecrash
