/*
 * Writes the signal number and a stack trace to a dump file when one of five fatal signals
 * arrives, then lets the process die of that signal. InstallCrashDumpFilter registers the handler;
 * SetCrashDumpFolders fills the static path buffer that the handler opens, and until then the dump
 * goes to "/dump.dmp".
 */
#include "app/crashdump.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/sys/codepage.h"

namespace
{

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The dump's path, made before any crash: the handler may only use
// async-signal-safe calls, so it builds nothing itself.
char dump_path[4096] = "/dump.dmp";

void write_text(int fd, const char* text)
{
    const ssize_t written = write(fd, text, std::strlen(text));
    (void)written;
}

void CrashDumpFilter(int signal)
{
    const int fd = open(dump_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char line[32] = "signal ";
        int n = signal;
        char digits[12];
        int count = 0;
        // Digits come out lowest first and are copied back in reverse: 12 gives '2', '1', then
        // "signal 12".
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0 && count < 11);
        std::size_t at = std::strlen(line);
        while (count > 0)
            line[at++] = digits[--count];
        line[at++] = '\n';
        line[at] = '\0';
        write_text(fd, line);
        void* frames[64];
        const int depth = backtrace(frames, 64);
        // Writes straight to the descriptor; backtrace_symbols would allocate memory, and the heap
        // may be damaged here.
        backtrace_symbols_fd(frames, depth, fd);
        close(fd);
    }
    // The system's own handling follows.
    std::signal(signal, SIG_DFL);
    // The signal stays blocked while its handler runs, so this one is delivered on return and the
    // default action ends the process.
    raise(signal);
}

} // namespace

void InstallCrashDumpFilter()
{
    // backtrace loads its helper library on first use; do that now, not in
    // the handler.
    void* frame[1];
    backtrace(frame, 1);
    for (const int s : kSignals) {
        struct sigaction action {
        };
        action.sa_handler = CrashDumpFilter;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(s, &action, nullptr);
    }
}

void SetCrashDumpFolders(const std::wstring& dataVolumeRoot, const std::wstring& logFolder)
{
    std::string folder = sys::wide_to_utf8(!dataVolumeRoot.empty() ? dataVolumeRoot : logFolder);
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    const std::string path = folder + "dump.dmp";
    // A path longer than 4095 bytes leaves the previous one in force.
    if (path.size() < sizeof dump_path)
        std::memcpy(dump_path, path.c_str(), path.size() + 1);
}

std::string CrashDumpPath()
{
    return dump_path;
}
