/*
 * Estimates each process's share of the CPU by reading its accumulated time twice and dividing the
 * growth by the time between. LogReport runs the whole path: TakeSnapshot reads stat and statm
 * under the proc folder into a map by pid, CompareSnapshots turns two maps into records, the older
 * one given first, and ReportText sorts and formats them. A process whose files cannot be read is
 * logged and left out, so it does not end the snapshot.
 */
#include "app/cpuusage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/process.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"

namespace
{

// A nonzero value from the caller wins over sysconf. When sysconf gives nothing usable (-1 or 0)
// the result is 1, so the divisions by ticksPerSecond_ and by the processor count never meet a
// zero.
uint32_t or_system(uint32_t value, int name)
{
    if (value != 0)
        return value;
    const long v = sysconf(name);
    return v > 0 ? static_cast<uint32_t>(v) : 1;
}

bool read_text(const std::string& path, std::string& text)
{
    const int err = sys::read_whole_file(sys::utf8_to_wide(path), text);
    // The callers build their log lines from GetLastErrorText, so the errno has to be stored as a
    // last-error code here.
    if (err != 0)
        sys::SetLastError(sys::win32_from_errno(err));
    return err == 0;
}

// utime + stime of a "stat" file, in clock ticks. The name between the
// parentheses may hold blanks and parentheses itself, so the fields are
// counted from the last ')'.
bool read_cpu_ticks(const std::string& stat, uint64_t& ticks)
{
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    const char* p = stat.c_str() + close + 1;
    uint64_t utime = 0;
    uint64_t stime = 0;
    // Field 3, the state letter, is the first after the parenthesis; 14 and 15 are utime and
    // stime. In "7 (a) b) S 1 ..." the scan starts at " S 1", so the blank inside the name shifts
    // nothing. Text that ends early returns false and leaves `ticks` untouched.
    for (int field = 3; field <= 15; ++field) {
        while (*p == ' ')
            ++p;
        if (!*p)
            return false;
        char* end = nullptr;
        if (field == 14 || field == 15) {
            const unsigned long long v = std::strtoull(p, &end, 10);
            if (end == p)
                return false;
            (field == 14 ? utime : stime) = v;
            p = end;
        } else {
            while (*p && *p != ' ')
                ++p;
        }
    }
    ticks = utime + stime;
    return true;
}

} // namespace

CpuUsage::CpuUsage(std::string procRoot, uint32_t processors, uint32_t ticksPerSecond, uint32_t pageSize)
    : procRoot_(std::move(procRoot)), processors_(or_system(processors, _SC_NPROCESSORS_ONLN)),
      ticksPerSecond_(or_system(ticksPerSecond, _SC_CLK_TCK)), pageSize_(or_system(pageSize, _SC_PAGESIZE))
{
}

bool CpuUsage::TakeSnapshot(Snapshot& snapshot) const
{
    // Cleared before the list is read, so a failed call leaves an empty map, which
    // CompareSnapshots refuses.
    snapshot.processes.clear();
    sys::FILETIME now;
    sys::GetSystemTimeAsFileTime(now);
    snapshot.time = sys::filetime_to_u64(now);

    std::vector<sys::ProcessEntry> list;
    if (!sys::list_processes(procRoot_, list)) {
        MainLog.LogFormat(0, L"CpuUsage::TakeSnapshot: CreateToolhelp32Snapshot failed: %s",
                          GetLastErrorText().c_str());
        return false;
    }
    for (const sys::ProcessEntry& process : list) {
        const std::string base = procRoot_ + "/" + std::to_string(process.pid);
        std::string stat;
        if (!read_text(base + "/stat", stat)) {
            MainLog.LogFormat(0, L"CpuUsage::TakeSnapshot: OpenProcess for process %s failed: %s",
                              process.name.c_str(), GetLastErrorText().c_str());
            continue;
        }
        uint64_t ticks = 0;
        if (!read_cpu_ticks(stat, ticks)) {
            // Malformed text brings no errno; without a code set here the log line could show the
            // error of an earlier call.
            sys::SetLastError(sys::ERROR_INVALID_PARAMETER);
            MainLog.LogFormat(0, L"CpuUsage::TakeSnapshot: GetProcessTotalCpuTime for process %s failed: %s",
                              process.name.c_str(), GetLastErrorText().c_str());
            continue;
        }
        std::string statm;
        unsigned long long size = 0;
        unsigned long long resident = 0;
        bool memoryRead = read_text(base + "/statm", statm);
        if (memoryRead && std::sscanf(statm.c_str(), "%llu %llu", &size, &resident) != 2) {
            sys::SetLastError(sys::ERROR_INVALID_PARAMETER);
            memoryRead = false;
        }
        if (!memoryRead) {
            MainLog.LogFormat(0, L"CpuUsage::TakeSnapshot: GetProcessMemoryInfo for process %s failed: %s",
                              process.name.c_str(), GetLastErrorText().c_str());
            continue;
        }
        ProcessEntry& entry = snapshot.processes[process.pid];
        entry.name = process.name;
        entry.cpuValid = true;
        // Ticks become 100-ns units, the unit of the snapshot time. Multiplying first keeps the
        // fractions of a second: 150 ticks at 100 per second give 15,000,000, which is 1.5 s.
        entry.cpuTime = ticks * 10'000'000ull / ticksPerSecond_;
        entry.memoryValid = true;
        // statm counts pages. With 4096-byte pages, 2,000,000 resident pages are 8,192,000,000
        // bytes, too many for 32 bits, and are stored as 4,294,967,295.
        entry.workingSet =
            static_cast<uint32_t>(std::min<unsigned long long>(resident * pageSize_, 0xFFFFFFFFull));
    }
    return true;
}

bool CpuUsage::CompareSnapshots(const Snapshot& first, const Snapshot& second,
                                std::vector<ProcessUsage>& records) const
{
    records.clear();
    if (first.processes.empty()) {
        MainLog.Log(0, L"CpuUsage::CompareSnapshots: snapshot1 is empty");
        return false;
    }
    if (second.processes.empty()) {
        MainLog.Log(0, L"CpuUsage::CompareSnapshots: snapshot2 is empty");
        return false;
    }
    // Snapshots taken at one instant (or with the clock set back between
    // them) give no interval to share time over.
    if (second.time <= first.time)
        return true;
    // The CPU time on offer is the elapsed time multiplied by the processors. For 1.5 s on 4
    // processors that is 60,000,000 units, so a process that gained 15,000,000 gets 25 %.
    const double interval = static_cast<double>(second.time - first.time) * processors_;
    for (const auto& [pid, now] : second.processes) {
        const auto before = first.processes.find(pid);
        if (before == first.processes.end() || !now.cpuValid || !before->second.cpuValid)
            continue;
        // A pid reused by a new process can show less time than before; the unsigned subtraction
        // below would then wrap to a huge share.
        if (now.cpuTime < before->second.cpuTime) {
            MainLog.LogFormat(0, L"CpuUsage::CompareSnapshots: cpuTime decreased for process %s",
                              now.name.c_str());
            continue;
        }
        ProcessUsage usage;
        usage.processId = pid;
        usage.name = now.name;
        usage.cpuValid = true;
        usage.cpuShare = static_cast<double>(now.cpuTime - before->second.cpuTime) / interval * 100.0;
        usage.memoryValid = now.memoryValid;
        usage.workingSet = now.workingSet;
        records.push_back(std::move(usage));
    }
    return true;
}

std::string CpuUsage::ReportText(std::vector<ProcessUsage> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const ProcessUsage& a, const ProcessUsage& b) { return a.cpuShare > b.cpuShare; });
    std::string text;
    double total = 0;
    char number[64];
    for (const ProcessUsage& r : records) {
        if (!r.cpuValid)
            continue;
        // Added before the 0.1 % cut, so the total also covers processes that get no line and can
        // exceed the sum of the lines.
        total += r.cpuShare;
        if (r.cpuShare <= 0.1)
            continue;
        std::snprintf(number, sizeof number, "%.2f", r.cpuShare);
        text += sys::wide_to_utf8(r.name) + " | CPU: " + number + " %";
        if (r.memoryValid) {
            std::snprintf(number, sizeof number, "%.2f", r.workingSet / 1048576.0);
            text += std::string(" | RAM: ") + number + " MB";
        } else {
            text += " | RAM: n/a";
        }
        text += '\n';
    }
    std::snprintf(number, sizeof number, "%.2f", total);
    text += std::string("Total CPU: ") + number + " %\n";
    return text;
}

void CpuUsage::LogReport() const
{
    MainLog.Log(0, L"CpuUsage begin");
    Snapshot first;
    Snapshot second;
    // The results can be ignored: a failed snapshot is empty, CompareSnapshots logs that and
    // leaves no records, and the report is just "Total CPU: 0.00 %".
    TakeSnapshot(first);
    sys::clock().sleep_ms(1500);
    TakeSnapshot(second);
    std::vector<ProcessUsage> records;
    CompareSnapshots(first, second, records);
    MainLog.Log(0, L"CpuUsage:\n" + sys::utf8_to_wide(ReportText(std::move(records))));
    MainLog.Log(0, L"CpuUsage end");
}
