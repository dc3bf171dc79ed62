/*
 * Runs one serial IO board from its own thread: it arms the board, then loops over a health check,
 * the relay decision, an input reading and a pause, and reopens a lost port. Init comes first,
 * then Attach, then Start, because the name, settings and callbacks are used by the thread without
 * a lock. Other threads influence the loop through the atomic run flag and see its results as a
 * copy of the status record taken under statusLock_.
 */
#include "online/onlineio.h"

#include <cstdio>

#include "core/base/filetimes.h"
#include "core/log/logger.h"
#include "platform/sys/profile.h"
#include "platform/sys/wformat.h"

namespace
{

void ReadInt(const sys::ProfileFile& iniFile, const wchar_t* section, const wchar_t* key, int32_t& value)
{
    sys::ReadProfileInt(iniFile, section, key, value);
}

// Only 0 and 1 are taken.
void ReadBool(const sys::ProfileFile& iniFile, const wchar_t* section, const wchar_t* key, bool& value)
{
    // Starting from -1 keeps a number that was not set from passing as 0.
    int32_t number = -1;
    ReadInt(iniFile, section, key, number);
    if (number == 0 || number == 1)
        value = number == 1;
}

void ReadBoard(const sys::ProfileFile& iniFile, const wchar_t* section, OnlineIoBoardConfig& board)
{
    ReadInt(iniFile, section, L"port", board.com.port);
    ReadInt(iniFile, section, L"baud", board.com.baud);
    ReadInt(iniFile, section, L"wdt", board.io.wdt);
    ReadBool(iniFile, section, L"keep vals", board.io.keepVals);
    ReadBool(iniFile, section, L"turn off when icp error", board.io.turnOffWhenIcpError);
}

// "BIN:" and two hexadecimal numbers separated by ",", then ";".
bool ParseInputs(const std::string& reply, uint32_t& inputs, uint32_t& reset)
{
    unsigned a = 0;
    unsigned b = 0;
    char end = 0;
    if (reply.rfind("BIN:", 0) != 0)
        return false;
    // "BIN:3f,0;" yields inputs 0x3f, reset 0 and the end character, three conversions in all. A
    // reply cut off before the ";" converts only two and is refused, so a truncated number is not
    // taken for a complete one.
    if (std::sscanf(reply.c_str() + 4, "%x,%x%c", &a, &b, &end) != 3 || end != ';')
        return false;
    inputs = a;
    reset = b;
    return true;
}

} // namespace

std::wstring OnlineIoSettings::ToString() const
{
    return sys::wformat(L"wdt=%d, keepVals=%d, turnOffWhenICPError=%d", wdt, keepVals ? 1 : 0,
                        turnOffWhenIcpError ? 1 : 0);
}

std::vector<OnlineIoBoardConfig> LoadOnlineIoBoards(const std::wstring& iniFileName)
{
    // Every key of both boards from one reading of the file.
    const sys::ProfileFile iniFile = sys::ReadProfile(iniFileName);
    OnlineIoBoardConfig first;
    ReadBoard(iniFile, L"ONLINE BOARD", first);
    // Without a port for the first board the second section is not even looked at.
    if (first.com.port < 0)
        return {};
    OnlineIoBoardConfig second;
    // The second board inherits the first one's IO settings as defaults, but not its port or baud
    // rate.
    second.io = first.io;
    ReadBoard(iniFile, L"ONLINE BOARD 2", second);
    // Two boards cannot share a port, so a repeated port number counts as a single board, with
    // index 0.
    if (second.com.port < 0 || second.com.port == first.com.port) {
        first.index = 0;
        return {first};
    }
    first.index = 1;
    second.index = 2;
    return {first, second};
}

OnlineIO::OnlineIO(std::unique_ptr<SerialClient> client) : client_(std::move(client)) {}

OnlineIO::~OnlineIO()
{
    StopAndWait();
}

// Blocks until the loop notices the cleared flag, which can take a running exchange plus one pause
// step. It must not be called from the board's own thread, for instance out of the input listener,
// since a thread cannot join itself.
void OnlineIO::StopAndWait()
{
    run_ = false;
    if (thread_.joinable())
        thread_.join();
    alive_ = false;
}

bool OnlineIO::Init(uint32_t index, const sys::SerialPortSettings& com, const OnlineIoSettings& io)
{
    index_ = index;
    const std::string board =
        index == 0 ? std::string("K5100_ONLINE_BOARD") : sys::format("%s_%u", "K5100_ONLINE_BOARD", index);
    client_->Configure(std::wstring(board.begin(), board.end()), com);
    name_ = client_->Name();
    settings_ = io;
    MainLog.LogFormat(0, L"%s COM: %s", name_.c_str(), com.ToString().c_str());
    MainLog.LogFormat(0, L"%s IO: %s", name_.c_str(), settings_.ToString().c_str());
    {
        std::lock_guard lock(statusLock_);
        // This also clears `attached`, which is why Attach has to follow Init.
        status_ = StatusRecord{};
        status_.kind = 2;
    }
    return com.port >= 0;
}

void OnlineIO::Attach(HealthCheck health, InputListener inputs)
{
    health_ = std::move(health);
    inputs_ = std::move(inputs);
    {
        std::lock_guard lock(statusLock_);
        status_.attached = true;
    }
    processAll_ = true;
}

void OnlineIO::Start()
{
    if (thread_.joinable()) {
        if (alive_)
            return;
        // The thread of the previous run has ended: the board runs again.
        thread_.join();
    }
    // Both flags are set before the thread exists: with run_ still false the loop would end at
    // once, and with alive_ still false a second Start would wait in join for a running thread.
    run_ = true;
    alive_ = true;
    thread_ = std::thread([this] { Run(); });
}

void OnlineIO::RequestStop()
{
    run_ = false;
}

void OnlineIO::SetStartTime(const sys::FILETIME& time, int32_t bias)
{
    std::lock_guard lock(timeLock_);
    startTime_ = time;
    startBias_ = bias;
}

OnlineIO::StatusRecord OnlineIO::Status()
{
    std::lock_guard lock(statusLock_);
    return status_;
}

// Stops at the first command that is not acknowledged. The watchdog value goes out in hexadecimal,
// so the default 10000 is sent as "WDT:2710;".
bool OnlineIO::Arm(bool skipInit)
{
    // Each arming command must be acknowledged: a board that answers
    // anything else has not taken it.
    if (!skipInit && !client_->SendExpectAck("INIT;", true, true, false))
        return false;
    if (!client_->SendExpectAck("RDY;", true, true, false))
        return false;
    return client_->SendExpectAck(sys::format("WDT:%X;", static_cast<unsigned>(settings_.wdt)), true, true,
                                  false);
}

// A board with no check attached counts as healthy.
bool OnlineIO::Healthy()
{
    return !health_ || health_(settings_.turnOffWhenIcpError);
}

void OnlineIO::Pause(int steps)
{
    for (int i = 0; i < steps && run_; ++i)
        sys::Sleep(kStepMs);
}

void OnlineIO::Run()
{
    alive_ = true;
    sys::FILETIME now{};
    int32_t bias = 0;
    k7700::now_local_bias(now, bias);
    SetStartTime(now, bias);
    // With "keep vals" set the arming skips "INIT;", here and after a reconnect.
    if (client_->Reserve(true, true, false))
        Arm(settings_.keepVals);
    relayOff_ = false;

    while (run_) {
        const bool healthy = Healthy();
        bool exchange = false;
        // Only a change of health sends a relay command. Recovery arms the board again without
        // "INIT;" and reads the inputs in the same pass; while the relay stays off the inputs are
        // not read.
        if (relayOff_ && healthy) {
            MainLog.LogFormat(0, L"%s: System relay is going on.", name_.c_str());
            Arm(true);
            relayOff_ = false;
            exchange = true;
        } else if (!relayOff_ && !healthy) {
            MainLog.LogFormat(0, L"%s: System relay is going off.", name_.c_str());
            client_->Exchange("WDT:7d00;", true);
            relayOff_ = true;
        } else {
            exchange = !relayOff_;
        }
        if (exchange) {
            std::lock_guard lock(exchangeLock_);
            ReadInputs();
        }
        // Ten steps make a pass last about a second. While the relay is off a closed port is not
        // reopened; that waits until health returns.
        if (client_->IsOpen() || relayOff_) {
            Pause(10);
        } else {
            // The port was lost: try again after about two seconds.
            Pause(20);
            if (run_ && client_->Reserve(true, false, false))
                Arm(settings_.keepVals);
        }
    }

    if (!relayOff_ && settings_.keepVals)
        client_->Exchange("WDT:0;", true);
    client_->Release(true);
    // Cleared last, so that Start does not replace this thread while it still uses the client.
    alive_ = false;
}

// The entry starts at zero, so a failed exchange publishes zero inputs together with the client's
// status and error code. The listener is called only for an answer that could be parsed.
void OnlineIO::ReadInputs()
{
    InputEntry entry;
    if (client_->IsOpen() && client_->Exchange("TBI;", false)) {
        uint32_t inputs = 0;
        uint32_t reset = 0;
        if (ParseInputs(client_->Answer(), inputs, reset)) {
            if (reset != 0)
                MainLog.LogFormat(0, L"OnlineIO: reset input");
            sys::FILETIME now{};
            int32_t bias = 0;
            k7700::now_local_bias(now, bias);
            // Only the low 16 bits count. On board 2 an input value of 0x5 becomes 0x50, leaving
            // the low four bits to the first board.
            uint32_t word = inputs & 0xFFFFu;
            // The second of two boards follows the first one's four inputs.
            if (index_ == 2)
                word <<= 4;
            entry.inputs = word;
            entry.reset = reset;
            // The listener runs on the board's thread with exchangeLock_ held, so a slow one
            // delays the next health check.
            if (inputs_)
                inputs_(word, processAll_, now, bias);
        } else {
            client_->HandleUnexpectedAnswer("TBI;", true, false);
            client_->Release(true);
        }
    }
    entry.serialStatus = client_->Status();
    entry.errorCode = client_->ErrorCode();
    // Taken only after the listener has returned, so the listener may itself call Status().
    std::lock_guard lock(statusLock_);
    status_.input = entry;
}
