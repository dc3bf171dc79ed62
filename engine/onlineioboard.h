#pragma once
// One online IO board as a measurement uses it: the board itself (its
// serial line and thread, online/onlineio.h) with what it serves that needs
// the buffers and cells of the measurement: the binary-input processors of
// its inputs and their online cells, the alarm relays and current-loop
// outputs the online administrator hands it, and the new-cycle flag the
// engine raises when the multiplexer positions start over or the control
// key is pressed.
//
// Threads: the engine adds buffers and attaches cells before the board's
// thread starts; the thread then hands every input sample to the
// processors under the board's lock, which MeasEngine::LockModuls also
// takes while a page reads the buffers. The lists of relays and loops are
// guarded by the same lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/project/onlinescript.h"
#include "online/onlineio.h"
#include "platform/sys/cstring.h"

class Logger;
class OnlineBinaryDataProcessor;
class OnlineInterface;
struct OnlineCellItem;

namespace k7700
{
class DataBuffer;
} // namespace k7700

class OnlineIoBoard
{
  public:
    // The online settings of a buffer's item (false: the buffer's own item
    // serves).
    using ItemLookup = std::function<bool(int32_t id, OnlineCellItem& item)>;

    // Loop outputs a board drives at most.
    static constexpr size_t kMaxLoops = 128;

    explicit OnlineIoBoard(std::unique_ptr<OnlineIO> board);
    // Ends the board's thread before the processors go.
    ~OnlineIoBoard();
    OnlineIoBoard(const OnlineIoBoard&) = delete;
    OnlineIoBoard& operator=(const OnlineIoBoard&) = delete;

    OnlineIO& Board() { return *board_; }
    // The board's thread reads the inputs for the processors; `health` says
    // whether the system relay may stay on.
    void AttachHealth(OnlineIO::HealthCheck health);

    // A binary-input buffer: its processor watches the input bit of the
    // buffer's input number. A buffer whose type record names no input of
    // the boards keeps no processor and gives error code 2 with its text.
    bool AddBinaryBuffer(k7700::DataBuffer* buffer, int32_t& errorCode, std::vector<CString>& errors);
    size_t BinaryCount();
    // The processor of the buffer, null when it has none.
    OnlineBinaryDataProcessor* ProcessorOf(const k7700::DataBuffer* buffer);

    // Makes the online cell of every processor (none without an interface)
    // with the settings `item` gives, and sets the processor's log to the
    // cell's detail log.
    void AttachCells(OnlineInterface* online, const ItemLookup& item);
    // Forgets the cells before the interface deletes them.
    void DetachCells();

    // The alarm relays of the first board; always taken.
    bool SetRelays(const std::vector<k7700::RelayAlarmSetting>& relays);
    // The current-loop outputs and the log of their values; more than
    // kMaxLoops are refused whole (logged) and the board keeps its list.
    bool SetLoops(const std::vector<k7700::CurrentLoopSetting>& loops, Logger* loopsLog);
    std::vector<k7700::RelayAlarmSetting> Relays();
    std::vector<k7700::CurrentLoopSetting> Loops();
    Logger* LoopsLog();

    void SetNewCycle() { newCycle_ = true; }
    // Whether a new cycle began since the last call; clears the flag.
    bool TakeNewCycle() { return newCycle_.exchange(false); }

    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }

  private:
    void OnInputs(uint32_t word, const sys::FILETIME& time, int32_t bias);

    std::unique_ptr<OnlineIO> board_;
    // Guards every member below; the board's thread holds it while the
    // processors write their buffers.
    std::recursive_mutex lock_;
    std::vector<std::unique_ptr<OnlineBinaryDataProcessor>> processors_;
    std::vector<k7700::RelayAlarmSetting> relays_;
    std::vector<k7700::CurrentLoopSetting> loops_;
    Logger* loopsLog_ = nullptr; // the engine's
    std::atomic<bool> newCycle_{false};
};
