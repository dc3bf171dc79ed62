/*
 * Runs command-and-answer transactions over a borrowed COM port and recovers a port whose calls
 * hang. A user calls Reserve, then SendExpectAck as often as needed, then Release; each send goes
 * through Exchange, and through HandleUnexpectedAnswer when the answer is no acknowledgement. A
 * failed transfer hands the port back closed, so the user must reserve it again. Underneath, Open
 * and Close run their system calls under a watch whose time-out calls Restart, possibly on another
 * thread, so the descriptor, the state and the restart tick are atomic and the name has a lock.
 * When restarting the port does not help, the machine's restart is requested.
 */
#include "device/links/serialcom.h"

#include <cstdio>

#include "core/log/logger.h"
#include "device/links/devcon.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wformat.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"

namespace
{

// Not owned: whoever installs a lender keeps it alive while devices may still hold or reserve
// ports.
std::atomic<SerialPortLender*> g_lender{nullptr};

std::mutex g_watchLock;
PortCallWatchMaker g_watchMaker;

// A watch for the port's calls, or none without an installed maker.
std::unique_ptr<PortCallWatch> make_port_call_watch(const std::wstring& name, int32_t timeoutMs,
                                                    std::function<void()> onTimeout)
{
    // Copied under the lock and called outside it, so a slow maker, or one that installs another
    // maker, does not block on g_watchLock.
    PortCallWatchMaker maker;
    {
        std::lock_guard lock(g_watchLock);
        maker = g_watchMaker;
    }
    return maker ? maker(name, timeoutMs, std::move(onTimeout)) : nullptr;
}

// Runs `call` under the watch (when there is one), armed with the step's
// name, a blank and the port's name; disarmed also when the call throws.
template <typename Call>
auto watched(PortCallWatch* watch, const wchar_t* step, const std::wstring& name, int32_t timeoutMs,
             Call call)
{
    struct Disarm {
        PortCallWatch* watch;
        ~Disarm()
        {
            if (watch)
                watch->Finish();
        }
    };
    if (watch)
        watch->Begin(std::wstring(step) + L" " + name, timeoutMs);
    // Created only after Begin has returned. Its destructor runs once the result of the call is
    // computed, so the watch covers the whole call.
    const Disarm disarm{watch};
    return call();
}

// The limit includes the closing semicolon. ACK; takes 4 characters, and an ERR: answer has room
// for 10 more before its semicolon.
constexpr size_t kAnswerSize = 15;

std::wstring Wide(const std::string& ansi)
{
    return sys::multibyte_to_wide(sys::CP_ACP, ansi);
}

} // namespace

SerialPortLender* serial_port_lender()
{
    return g_lender.load();
}

void set_serial_port_lender(SerialPortLender* lender)
{
    g_lender.store(lender);
}

void set_port_call_watch_maker(PortCallWatchMaker maker)
{
    // An empty maker turns watching off for later calls; watches already made are not touched.
    std::lock_guard lock(g_watchLock);
    g_watchMaker = std::move(maker);
}

// ---------------------------------------------------------------- SerialCom

SerialCom::~SerialCom()
{
    // The exchange takes the descriptor out in one step, so it is closed by one caller only, here
    // as in Close.
    const int fd = fd_.exchange(-1);
    if (fd >= 0)
        sys::close_serial(fd);
}

void SerialCom::SetName(const std::wstring& name)
{
    std::lock_guard lock(nameLock_);
    name_ = name;
}

std::wstring SerialCom::GetName() const
{
    std::lock_guard lock(nameLock_);
    return name_;
}

bool SerialCom::Open(const std::wstring& name, const sys::SerialPortSettings& settings, bool logProgress,
                     bool logErrors)
{
    // Name and port are set before the first watched call, because the time-out action runs
    // Restart, which reads both. The port must be closed at this point, since a successful open
    // overwrites the stored descriptor.
    SetName(name);
    port_ = settings.port;
    if (logProgress)
        MainLog.LogFormat(-1, L"%s: opening...", name.c_str());

    // A call that hangs restarts the port, which lets it return.
    const std::unique_ptr<PortCallWatch> watch =
        make_port_call_watch(name, kOpenWatchMs, [this] { Restart(std::wstring()); });
    bool opened = false;
    const std::string path = sys::com_port_path(port_);
    const int fd = watched(watch.get(), L"xOpen", name, kOpenWatchMs, [&] { return sys::open_serial(path); });
    if (fd < 0) {
        if (logErrors)
            LogLastError(name + L": error while opening port");
    } else if (!watched(watch.get(), L"xSetCommState", name, kConfigureWatchMs,
                        [&] { return sys::set_serial_baud(fd, settings.baud); })) {
        if (logErrors)
            LogLastError(name + L": error while configuring port (SetCommState)");
        // The descriptor has not been stored in fd_ yet, so it has to be closed here; nothing else
        // knows of it.
        sys::close_serial(fd);
    } else {
        // Stored only after the baud rate is set, so IsOpen never reports a port that is still
        // unconfigured. Opened also ends the waiting period that a restart began.
        fd_.store(fd);
        state_.store(Opened);
        opened = true;
    }
    if (opened) {
        if (logProgress)
            MainLog.LogFormat(-1, L"%s: opened...", name.c_str());
        return true;
    }
    // After a restart the device gets time to come back. A failed open 4000 ms after it is only
    // logged and the caller may try again; from 5001 ms on the machine's restart is requested. A
    // port that was never opened does not reach this state.
    if (state_.load() == Restarting) {
        const uint64_t elapsed = sys::GetTickCount64() - restartTick_.load();
        const bool tooLate = elapsed > kReopenLimitMs;
        MainLog.LogFormat(0, L"%s: Couldn't open after restarting port (timeout elapsed = %d", name.c_str(),
                          tooLate ? 1 : 0);
        if (tooLate)
            RequestSystemRestart(name + L": port not back after restart");
    }
    return false;
}

bool SerialCom::Close()
{
    // From here on IsOpen is false, even while the close is still running or if it fails. A second
    // caller finds -1 and returns true at once.
    const int fd = fd_.exchange(-1);
    if (fd < 0)
        return true;
    const std::wstring name = GetName();
    MainLog.LogFormat(-1, L"%s: closing...", name.c_str());
    const std::unique_ptr<PortCallWatch> watch =
        make_port_call_watch(name, kCloseWatchMs, [this] { Restart(std::wstring()); });
    const bool closed =
        watched(watch.get(), L"Close", name, kCloseWatchMs, [&] { return sys::close_serial(fd); });
    MainLog.LogFormat(-1, L"%s: closed", name.c_str());
    if (!closed) {
        LogLastError(name + L": error while closing com");
        return false;
    }
    return true;
}

void SerialCom::Restart(const std::wstring& reason)
{
    const std::wstring name = GetName();
    if (reason.empty())
        MainLog.LogFormat(0, L"%s: restarting port", name.c_str());
    else
        MainLog.LogFormat(0, L"%s: restarting port (%s)", name.c_str(), reason.c_str());
    // A second caller does not wait: the restart already running serves it too, and waiting could
    // block the thread that reports a hang.
    std::unique_lock lock(restartLock_, std::try_to_lock);
    if (!lock.owns_lock()) {
        MainLog.LogFormat(0, L"%s: restarting from another thread", name.c_str());
        return;
    }
    // The time-out action cannot be Restart again, since restartLock_ is held and that call would
    // return at once. The name is captured by value, so the action does not depend on this
    // function's locals.
    try {
        // A restart that hangs itself leaves only the machine's restart.
        const std::unique_ptr<PortCallWatch> watch = make_port_call_watch(
            name, kRestartWatchMs, [name] { RequestSystemRestart(name + L": port restart hangs"); });
        watched(watch.get(), L"Restart", name, kRestartWatchMs, [&] {
            device_control().RestartCom(port_);
            return true;
        });
    } catch (const DeviceControlError& e) {
        MainLog.LogFormat(0, L"%s: Error while reseting port (%hs)", name.c_str(), e.what());
        RequestSystemRestart(name + L": port restart failed");
        return;
    }
    // The tick is taken after the restart has finished, so its own duration does not count towards
    // kReopenLimitMs.
    if (state_.load() != NeverOpened) {
        state_.store(Restarting);
        restartTick_.store(sys::GetTickCount64());
    }
    MainLog.LogFormat(0, L"%s: port restarted", name.c_str());
}

bool SerialCom::ReadByte(uint8_t& byte)
{
    const int fd = fd_.load();
    if (fd < 0) {
        // Gives Exchange a nonzero error to log; with 0 it would report a time-out.
        sys::SetLastError(sys::ERROR_INVALID_HANDLE);
        return false;
    }
    return sys::read_serial_byte(fd, byte, kReadTimeoutMs) == 1;
}

bool SerialCom::Write(const void* bytes, uint32_t count)
{
    const int fd = fd_.load();
    if (fd < 0) {
        sys::SetLastError(sys::ERROR_INVALID_HANDLE);
        return false;
    }
    // Cleared so that an old error is not mistaken for this write's. Exchange logs a failure with
    // error 0 as a writing time-out.
    sys::SetLastError(0);
    uint32_t written = 0;
    return sys::write_serial(fd, bytes, count, written, kWriteTimeoutMs) && written == count;
}

// ---------------------------------------------------------- SerialCmdDevice

SerialCmdDevice::SerialCmdDevice() : verbose_(MainLog.GetLevel() > 0) {}

SerialCmdDevice::~SerialCmdDevice()
{
    // Tests only whether a port is held, unlike Release, which also wants it open; a held port
    // that has been closed goes back too.
    if (port_ == nullptr)
        return;
    MainLog.LogFormat(-1, L"%s: returning...", name_.c_str());
    GiveBack(false);
    MainLog.LogFormat(-1, L"%s: returned", name_.c_str());
}

void SerialCmdDevice::SetName(const std::wstring& name, const sys::SerialPortSettings& settings)
{
    // The composed name, such as MULTIPLEXER (COM3), is also the owner name given to the lender.
    // New settings take effect at the next Reserve that borrows a port; one already held stays as
    // it is.
    name_ = sys::wformat(L"%s (COM%d)", name.c_str(), settings.port);
    settings_ = settings;
}

void SerialCmdDevice::GiveBack(bool close)
{
    if (SerialPortLender* lender = serial_port_lender(); lender != nullptr && port_ != nullptr)
        lender->Release(port_, close);
    // The lender nulls port_ itself; this line covers the case without a lender.
    port_ = nullptr;
}

bool SerialCmdDevice::Reserve(bool logProgress, bool logErrors, bool settle)
{
    logProgress = logProgress || verbose_;
    logErrors = logErrors || verbose_;
    if (logProgress)
        MainLog.LogFormat(-1, L"%s: reserving...", name_.c_str());
    SerialPortLender* lender = serial_port_lender();
    // A port already held is kept and not borrowed twice. Reservations are not counted, so a
    // single Release ends them.
    if (port_ == nullptr && lender != nullptr)
        port_ = lender->Reserve(name_, settings_, logProgress, logErrors, settle);
    if (port_ == nullptr) {
        status_ = ConnectionError;
        return false;
    }
    if (logProgress)
        MainLog.LogFormat(-1, L"%s: reserved", name_.c_str());
    status_ = Ok;
    return true;
}

void SerialCmdDevice::Release(bool log)
{
    if (port_ == nullptr || !port_->IsOpen())
        return;
    if (log || verbose_)
        MainLog.LogFormat(-1, L"%s: returning...", name_.c_str());
    GiveBack(false);
    if (log || verbose_)
        MainLog.LogFormat(-1, L"%s: returned", name_.c_str());
}

bool SerialCmdDevice::IsOpen() const
{
    return port_ != nullptr && port_->IsOpen();
}

bool SerialCmdDevice::Exchange(const std::string& command, bool log)
{
    // Status and answer stay as the previous exchange left them, so a caller has to go by the
    // return value.
    if (!IsOpen())
        return false;
    const int32_t level = verbose_ || log ? 0 : 1;
    MainLog.LogFormat(level, L"%s: sending %s", name_.c_str(), Wide(command).c_str());

    if (!port_->Write(command.data(), static_cast<uint32_t>(command.size()))) {
        status_ = ConnectionError;
        if (const uint32_t error = sys::GetLastError(); error == 0)
            MainLog.LogFormat(0, L"%s: Error while writing / cmd = %hs / writing timeout", name_.c_str(),
                              command.c_str());
        else
            MainLog.LogFormat(0, L"%s: Error while writing / cmd = %hs / error = %d (%s)", name_.c_str(),
                              command.c_str(), error, sys::system_error_text(error).c_str());
        // Closing makes the next Reserve open the port afresh. The device holds no port
        // afterwards, so further sends fail until then.
        GiveBack(true);
        return false;
    }

    answer_.clear();
    // The read time-out applies to each byte, not to the whole answer: 15 bytes arriving just
    // under 3 s apart could take nearly 45 s.
    while (answer_.size() < kAnswerSize) {
        uint8_t byte = 0;
        if (!port_->ReadByte(byte)) {
            status_ = ConnectionError;
            if (const uint32_t error = sys::GetLastError(); error == 0)
                MainLog.LogFormat(0, L"%s: Error while reading / cmd = %hs / reading timeout", name_.c_str(),
                                  command.c_str());
            else
                MainLog.LogFormat(0, L"%s: Error while reading / cmd = %hs / error = %d (%s)", name_.c_str(),
                                  command.c_str(), error, sys::system_error_text(error).c_str());
            GiveBack(true);
            return false;
        }
        answer_.push_back(static_cast<char>(byte));
        if (byte == ';') {
            MainLog.LogFormat(level, L"%s: received %s", name_.c_str(), Wide(answer_).c_str());
            status_ = Ok;
            return true;
        }
    }
    // Fifteen characters came without a semicolon. This counts as an unexpected answer even if it
    // begins with ACK.
    HandleUnexpectedAnswer(command, true, false);
    return false;
}

void SerialCmdDevice::HandleUnexpectedAnswer(const std::string& command, bool log, bool acceptCode1)
{
    int32_t code = -1;
    // The digits are read as hexadecimal up to the first other character: ERR:1f; gives 31. An
    // answer without the prefix or without digits keeps -1.
    if (answer_.rfind("ERR:", 0) == 0) {
        unsigned value = 0;
        if (std::sscanf(answer_.c_str() + 4, "%x", &value) == 1)
            code = static_cast<int32_t>(value);
    }
    // Leaves status_ at the Ok that Exchange set, which is how SendExpectAckEx comes to return
    // true for this answer.
    if (code == 1 && acceptCode1)
        return;
    if (log || verbose_)
        MainLog.LogFormat(0, L"%s: UNEXPECTED ANSWER %s -> %s", name_.c_str(), Wide(command).c_str(),
                          Wide(answer_).c_str());
    status_ = UnexpectedAnswer;
    errorCode_ = code;
    // With kKeepPortCode the port stays reserved and open, so the caller can send again; other
    // codes, -1 included, close it.
    if (code != kKeepPortCode)
        GiveBack(true);
}

bool SerialCmdDevice::SendExpectAckEx(bool prefixOnly, const std::string& command, bool logUnexpected,
                                      bool logExchange, bool acceptCode1)
{
    if (!Exchange(command, logExchange || verbose_))
        return false;
    // ACK1; passes only with prefixOnly; otherwise the answer must be exactly ACK;.
    const bool acknowledged = prefixOnly ? answer_.rfind("ACK", 0) == 0 : answer_ == "ACK;";
    if (!acknowledged)
        HandleUnexpectedAnswer(command, logUnexpected || verbose_, acceptCode1);
    return status_ == Ok;
}

bool SerialCmdDevice::SendExpectAck(const std::string& command, bool logUnexpected, bool logExchange,
                                    bool acceptCode1)
{
    return SendExpectAckEx(false, command, logUnexpected, logExchange, acceptCode1);
}

std::wstring SerialCmdDevice::StatusText() const
{
    switch (status_) {
    case NotUsed:
        return L"not used";
    case Ok:
        return L"ok";
    case ConnectionError:
        return L"connection error";
    default:
        // The code is -1 when the answer carried no readable ERR code. errorCode_ is not reset by
        // a later success, so it has meaning only in this status.
        return sys::wformat(L"unexpected answer %d", errorCode_);
    }
}
