/*
 * Keeps one process-wide table of board entries behind a single mutex. The methods that take a
 * board number check it before they lock or index, and setters silently ignore one out of range.
 * Get hands out a copy, so no caller holds a reference into the table once the lock is released.
 */
#include "engine/sources/boardtable.h"

#include <array>

namespace
{

struct Table {
    std::mutex lock; // entries
    std::array<BoardTableEntry, BoardTable::kBoards> entries;
};

// Built on first use, which C++ makes safe when several threads arrive together.
Table& TheTable()
{
    static Table table;
    return table;
}

bool Valid(int32_t board)
{
    return board >= 0 && board < BoardTable::kBoards;
}

} // namespace

BoardTableEntry BoardTable::Get(int32_t board)
{
    if (!Valid(board))
        return {};
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.entries[static_cast<size_t>(board)];
}

void BoardTable::SetIdentity(int32_t board, const std::string& identifier, const std::string& serialNumber)
{
    if (!Valid(board))
        return;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    BoardTableEntry& e = t.entries[static_cast<size_t>(board)];
    e.identifier = identifier;
    e.serialNumber = serialNumber;
    e.identified = true;
}

void BoardTable::SetIcpState(int32_t board, const bool state[4])
{
    if (!Valid(board))
        return;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    for (size_t i = 0; i < 4; ++i)
        t.entries[static_cast<size_t>(board)].icp[i] = state[i];
}

bool BoardTable::AnyIdentified()
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    // An identified board with an empty serial number does not count.
    for (const BoardTableEntry& e : t.entries)
        if (e.identified && !e.serialNumber.empty())
            return true;
    return false;
}

void BoardTable::Clear()
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    t.entries = {};
}

// Recursive, so a thread that already holds it can take it again; it is separate from the table's
// lock.
std::recursive_mutex& FtdiOpenLock()
{
    static std::recursive_mutex lock;
    return lock;
}
