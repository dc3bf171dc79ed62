#pragma once
// The CPU usage report written to the main log when a measurement board
// loses real-time operation: every process that used more than 0.1 % of the
// machine's CPU time in a 1.5-second window, with its share and memory,
// largest first, and the total. The process facts are read from a /proc
// folder ("/proc" on the machine; tests give a folder of their own).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CpuUsage
{
  public:
    struct ProcessEntry {
        std::wstring name; // the executable's file name
        bool cpuValid = false;
        uint64_t cpuTime = 0; // kernel + user time, 100-ns units
        bool memoryValid = false;
        uint32_t workingSet = 0; // resident bytes, at most 0xFFFFFFFF
    };

    struct Snapshot {
        uint64_t time = 0; // UTC when taken, 100-ns units
        std::unordered_map<uint32_t, ProcessEntry> processes;
    };

    struct ProcessUsage {
        uint32_t processId = 0;
        std::wstring name;
        bool cpuValid = false;
        double cpuShare = 0; // percent of all processors over the interval
        bool memoryValid = false;
        uint32_t workingSet = 0; // bytes, from the second snapshot
    };

    // `processors` 0: the machine's logical processors. `ticksPerSecond`
    // and `pageSize` 0: the system's clock tick and page size.
    explicit CpuUsage(std::string procRoot = "/proc", uint32_t processors = 0, uint32_t ticksPerSecond = 0,
                      uint32_t pageSize = 0);

    // Replaces the snapshot's content; false when the process list cannot
    // be read.
    bool TakeSnapshot(Snapshot& snapshot) const;
    // Clears the records and fills them; false when either snapshot holds no
    // process.
    bool CompareSnapshots(const Snapshot& first, const Snapshot& second,
                          std::vector<ProcessUsage>& records) const;
    // Two snapshots 1500 ms apart (the program's clock), compared and logged.
    void LogReport() const;
    // The lines of the records (largest share first) and the total line.
    static std::string ReportText(std::vector<ProcessUsage> records);

  private:
    std::string procRoot_;
    uint32_t processors_;
    uint32_t ticksPerSecond_;
    uint32_t pageSize_;
};
