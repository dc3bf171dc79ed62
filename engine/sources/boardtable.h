#pragma once
// What the program knows of each measurement board for the whole run: its
// identity and serial number from the first connect by description (later
// connects open its converter by serial number), and the ICP state of each
// channel as last sent to it in a set-up command. Shared by the board
// sources of every device thread and by the pages; every access takes the
// table's lock.

#include <cstdint>
#include <mutex>
#include <string>

struct BoardTableEntry {
    bool identified = false;
    std::string serialNumber;
    std::string identifier; // the 9 bytes of command 0xCA
    bool icp[4] = {};       // channel on and its ICP supply on
};

class BoardTable
{
  public:
    static constexpr int32_t kBoards = 8;

    // A copy; an empty entry for a board number outside 0..7.
    static BoardTableEntry Get(int32_t board);
    static void SetIdentity(int32_t board, const std::string& identifier, const std::string& serialNumber);
    static void SetIcpState(int32_t board, const bool state[4]);
    // Some entry is identified and has a serial number.
    static bool AnyIdentified();
    // Every entry back to empty (a new run; the tests).
    static void Clear();
};

// Serialises opening and closing the converters of all board sources.
std::recursive_mutex& FtdiOpenLock();
