#pragma once
// Helpers of the file-layer tests: small trees of files in a temporary
// folder, a progress listener that records what it was told, and hooks that
// make the layer fail or stop ("crash") at a chosen step.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fs/filesystem.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"

namespace fstest
{

namespace fs = std::filesystem;

inline std::wstring W(const fs::path& p)
{
    return p.wstring();
}

inline void put(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    kr7test::write_bytes(file, content);
}

inline std::string get(const fs::path& file)
{
    return kr7test::read_bytes(file);
}

// Every file below `root` (relative path -> content); folders as "name/"
// with empty content, so that empty folders count too.
inline std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = entry.path().lexically_relative(root).string(); // a link named, not resolved
        if (entry.is_directory())
            files[rel + "/"] = "";
        else
            files[rel] = get(entry.path());
    }
    return files;
}

// Every entry below `root` with its bytes, a link as "-> target" (never
// followed), a folder as "name/": a walk that changed, removed or went
// through anything shows here.
inline std::map<std::string, std::string> tree_of(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = entry.path().lexically_relative(root).string(); // a link named, not resolved
        if (entry.is_symlink())
            files[rel] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            files[rel + "/"] = "";
        else if (!entry.is_regular_file())
            files[rel] = "(no file: a pipe, a device or a socket)"; // never read: it would wait
        else
            files[rel] = get(entry.path());
    }
    return files;
}

// Names directly inside a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    if (fs::exists(dir)) {
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> entry_names(const k7700::DirEntries& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(fs::path(std::wstring(e.cFileName)).string());
    return names;
}

// Remembers the counters at every OnProgress; may cancel after a number of
// notifications.
class RecordingListener : public k7700::ILongProcessListener
{
  public:
    void OnProgress() override
    {
        ++calls;
        doneSeen.push_back(done.load());
        if (cancelAfter > 0 && calls >= cancelAfter)
            cancel = true;
        if (onProgress)
            onProgress(*this);
    }
    int calls = 0;
    int cancelAfter = 0;
    std::vector<uint64_t> doneSeen;
    std::function<void(RecordingListener&)> onProgress;
};

// Thrown by a hook to leave the disc as a power cut at that step would.
struct SimulatedCrash : std::runtime_error {
    SimulatedCrash() : std::runtime_error("simulated crash") {}
};

// Installs hooks for the life of the object.
class HookScope
{
  public:
    HookScope() { k7700::set_fs_hooks(&hooks); }
    ~HookScope() { k7700::set_fs_hooks(nullptr); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
    k7700::FsHooks hooks;
};

// The file layer's steps below `root` refused as a write-protected volume
// (or one the kernel remounted read-only) refuses them: ERROR_WRITE_PROTECT.
inline std::function<uint32_t(k7700::FsStep, const std::wstring&)> write_protected(const std::wstring& root)
{
    return [root](k7700::FsStep, const std::wstring& path) -> uint32_t {
        return path.starts_with(root) ? sys::ERROR_WRITE_PROTECT : 0;
    };
}

// Counts the steps that change the disc and throws SimulatedCrash at step
// `crashAt` (never when it is negative).
class CrashAt : public HookScope
{
  public:
    explicit CrashAt(int crashAt) : crashAt_(crashAt)
    {
        hooks.copyChunk = 4; // several chunks even for small files
        hooks.beforeStep = [this](k7700::FsStep, const std::wstring&) -> uint32_t {
            if (steps_++ == crashAt_)
                throw SimulatedCrash();
            return 0;
        };
    }
    int steps() const { return steps_; }

  private:
    int crashAt_;
    int steps_ = 0;
};

// Runs `setup`, then `operation` with a crash at each of its steps in turn
// (on a fresh setup each time), then `check` after each crash; finally once
// more without a crash. Returns the number of steps of a complete run.
inline int for_each_crash_point(const std::function<void()>& setup, const std::function<void()>& operation,
                                const std::function<void(int step)>& check)
{
    int total = 0;
    {
        setup();
        CrashAt counter(-1);
        operation();
        total = counter.steps();
    }
    check(-1);
    for (int step = 0; step < total; ++step) {
        setup();
        bool crashed = false;
        {
            CrashAt crash(step);
            try {
                operation();
            } catch (const SimulatedCrash&) {
                crashed = true;
            }
        }
        if (!crashed)
            throw std::logic_error("the operation took fewer steps than counted");
        check(step);
    }
    return total;
}

// A folder that refuses to take new files, as on a disc mounted read-only:
// its permissions drop to read and search, and, since a user whose rights
// ignore folder permissions could still write there, each of the given
// names is also taken by a folder, so that creating a file or renaming one
// onto it fails. Everything is undone when the object goes.
class ReadOnlyFolder
{
  public:
    ReadOnlyFolder(const fs::path& dir, const std::vector<std::string>& blockedNames) : dir_(dir)
    {
        for (const std::string& name : blockedNames) {
            fs::create_directories(dir / name);
            blocked_.push_back(dir / name);
        }
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ~ReadOnlyFolder()
    {
        fs::permissions(dir_, fs::perms::owner_all);
        for (const fs::path& p : blocked_)
            fs::remove(p);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  private:
    fs::path dir_;
    std::vector<fs::path> blocked_;
};

} // namespace fstest
