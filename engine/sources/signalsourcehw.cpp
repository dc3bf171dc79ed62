/*
 * Drives the measurement board with command packets and their answers, and starts and stops its
 * data stream. Connect opens the board's converter, ApplySettings sends the set-up and takes the
 * values of the answer into the record header, and OnReadingStart and OnReadingStop enclose the
 * streaming. Commands and stream share one converter, so after a stop or a reset the remaining
 * bytes are drained before another answer is read. The ICP states sent are noted in BoardTable,
 * and BoardChannelsDiffer compares them with the modules' sensors to tell whether a board needs a
 * new set-up.
 */
#include "engine/sources/signalsourcehw.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#include "core/base/filetimes.h"
#include "core/base/helpers.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/boardtable.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"

namespace
{

// Half a second without a byte counts as a quiet line in Drain, which is why its reads use a
// shorter time-out than the others.
constexpr uint32_t kDrainReadTimeoutMs = 500;
constexpr uint32_t kReadTimeoutMs = SignalSourceFtdi::kReadTimeoutMs;
constexpr uint32_t kWriteTimeoutMs = SignalSourceFtdi::kWriteTimeoutMs;
// The limit for a line that does not fall quiet, since Drain would otherwise go on as long as the
// board sends.
constexpr uint32_t kDrainMs = 5000;
constexpr uint32_t kWakeUpSettleMs = 5000;
constexpr int32_t kSetupAttempts = 3;
constexpr uint32_t kStartBytes = 16;
constexpr uint32_t kFlashPauseMs = 2000;

// A static inside a function is built at its first use, so the lock and the code below are ready
// even for calls during static initialisation.
std::mutex& SettingsLock()
{
    static std::mutex lock;
    return lock;
}

// Returns a reference to the shared string, so hold SettingsLock for as long as it is used;
// GetServiceAccessCode therefore hands out a copy.
std::string& AccessCode()
{
    static std::string code = SignalSourceHw::kDefaultAccessCode;
    return code;
}

// In milliseconds of GetTickCount64. It is atomic because it is read without SettingsLock. At 0,
// SendSetup waits only during the first five seconds after the system started.
std::atomic<uint64_t> g_wakeUpTick{0};

// The line, a blank, then "%02x " for each byte.
void LogHex(int32_t level, const std::wstring& line, const uint8_t* bytes, uint32_t count)
{
    std::wstring text = line + L" ";
    for (uint32_t i = 0; i < count; ++i)
        text += sys::wformat(L"%02x ", bytes[i]);
    MainLog.Log(level, text);
}

} // namespace

// ------------------------------------------------------------- settings

void SignalSourceHw::SetServiceAccessCode(const std::string& code)
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    AccessCode() = code;
}

std::string SignalSourceHw::GetServiceAccessCode()
{
    std::lock_guard<std::mutex> guard(SettingsLock());
    return AccessCode();
}

void SignalSourceHw::SetWakeUpTick(uint64_t tickMs)
{
    g_wakeUpTick = tickMs;
}

// ICP control is given up only when a multiplexer port above 0 is set and its setIcp is off; port
// 0 and negative ports allow it.
bool IcpControlAllowed()
{
    const MultiplexerSettings& m = GlobalMultiplexerSettings();
    return !(m.port > 0 && !m.setIcp);
}

// ------------------------------------------------------- construction

SignalSourceHw::SignalSourceHw() : SignalSourceFtdi(true) {}

SignalSourceHw::~SignalSourceHw()
{
    // The reading thread calls this class's overrides: it ends first.
    StopReading();
}

// Also sets the name for the log, which keeps Open from using the connection key as the name. A
// converter that is already open stays open.
void SignalSourceHw::SetBoard(int32_t board)
{
    board_ = board;
    name_ = sys::wformat(L"KR7_%d", board);
}

void SignalSourceHw::GetDisplayName(CString& text)
{
    text = lang::text(lang::TextId::SignalSource_Board);
    const Instrument& instrument = GlobalInstrument();
    // A letter is added only where several modules or separately used boards must be told apart;
    // module index 1 then shows as B.
    const bool lettered =
        instrument.GetModulCount() >= 2 ||
        (instrument.GetBoardCount() > 1 && !GlobalMultiplexerSettings().dcAndTachoMultiplexed);
    if (lettered && modul_ != nullptr)
        text = sys::wformat(L"%s %c", text.GetString(), static_cast<wchar_t>(L'A' + modul_->modulIndex));
}

void SignalSourceHw::GetName(CString& text)
{
    const Instrument& instrument = GlobalInstrument();
    const bool numbered =
        instrument.GetModulCount() >= 2 ||
        (instrument.GetBoardCount() > 1 && !GlobalMultiplexerSettings().dcAndTachoMultiplexed);
    // Uses the module index as it is, starting at 0, whereas the display name counts from A.
    text = numbered && modul_ != nullptr ? sys::wformat(L"Wired_%d", modul_->modulIndex)
                                         : std::wstring(L"Wired");
}

// The board number follows the module, so a later Connect opens the board this module is assigned
// to.
bool SignalSourceHw::SetModul(ModulSettings* modul)
{
    if (!SignalSource::SetModul(modul))
        return false;
    SetBoard(static_cast<int32_t>(modul->boardNumber));
    return true;
}

// ------------------------------------------------------------- connect

bool SignalSourceHw::Connect()
{
    // Board numbers 0 to 7 are valid; the check comes before the number is used for the table.
    if (board_ < 0 || board_ > 7) {
        MainLog.LogFormat(0, L"%s: index error", name_.c_str());
        return false;
    }
    // A known serial number is the short way: the converter is opened by it and the identity is
    // not asked again.
    const BoardTableEntry entry = BoardTable::Get(board_);
    if (!entry.serialNumber.empty())
        return ConnectBySerial(entry.serialNumber);
    // Board 0 has the plain description, the others carry their number: board 3 is KR7_3.
    const std::string description = board_ == 0 ? std::string("KR7") : "KR7_" + std::to_string(board_);
    if (!ConnectByDescriptor(description))
        return false;
    uint8_t identifier[boardlink::kIdentifierSize] = {};
    // Reached only for a board without a known serial number. From here a failure must close the
    // converter, as it is already open.
    if (!ReadIdentifier(identifier, sizeof identifier)) {
        Close();
        return false;
    }
    uint32_t type = 0;
    uint32_t id = 0;
    char serial[kFtSerialNumberSize] = {};
    char desc[kFtDescriptionSize] = {};
    status_ = FtdiDriver::FT_GetDeviceInfo(handle_, &type, &id, serial, desc, nullptr);
    if (status_ != FT_OK) {
        MainLog.LogFormat(0, L"%s: SignalSourceHw::Connect: error FT_GetDeviceInfo, Status = %d",
                          name_.c_str(), status_);
        Close();
        return false;
    }
    // Ends the text even if the driver filled the whole array, because the string is built up to
    // the first zero.
    serial[kFtSerialNumberSize - 1] = '\0';
    // The identifier is raw bytes that may contain zeros, so its length is passed along. The
    // serial number stored with it lets a later Connect take the short way.
    BoardTable::SetIdentity(board_, std::string(reinterpret_cast<const char*>(identifier), sizeof identifier),
                            serial);
    return true;
}

// ------------------------------------------------------ packet transfer

bool SignalSourceHw::WriteRaw(const uint8_t* buffer, uint32_t length)
{
    uint32_t written = 0;
    // Without an open converter the driver is not called, and status_ says invalid handle as if it
    // had answered so.
    status_ = handle_ != nullptr
                  ? FtdiDriver::FT_Write(handle_, const_cast<uint8_t*>(buffer), length, &written)
                  : FT_INVALID_HANDLE;
    // A write that runs into its time-out can report success with fewer bytes, so the count is
    // checked too.
    if (status_ == FT_OK && written == length)
        return true;
    LogHex(0, sys::wformat(L"%s: send command ERROR (status=%d, %d sent)", name_.c_str(), status_, written),
           buffer, length);
    return false;
}

// WriteRaw logs failures only; this adds the log line for success. ReadRaw and ReceiveAnswer are
// paired in the same way.
bool SignalSourceHw::SendCommand(const uint8_t* packet, uint32_t length)
{
    if (!WriteRaw(packet, length))
        return false;
    LogHex(-1, sys::wformat(L"%s: send command OK", name_.c_str()), packet, length);
    return true;
}

bool SignalSourceHw::ReadRaw(uint8_t* buffer, uint32_t length)
{
    uint32_t received = 0;
    status_ =
        handle_ != nullptr ? FtdiDriver::FT_Read(handle_, buffer, length, &received) : FT_INVALID_HANDLE;
    if (status_ != FT_OK) {
        LogHex(0, sys::wformat(L"%s: receive response ERROR (Status = %d)", name_.c_str(), status_), buffer,
               received);
        return false;
    }
    // Answers have a fixed length, so a read cut short by the time-out is a failure even with a
    // good status. Only the bytes that came are logged.
    if (received != length) {
        LogHex(0, sys::wformat(L"%s: receive response ERROR (Received = %d)", name_.c_str(), received),
               buffer, received);
        return false;
    }
    return true;
}

bool SignalSourceHw::ReceiveAnswer(uint8_t* buffer, uint32_t length)
{
    if (!ReadRaw(buffer, length))
        return false;
    LogHex(-1, sys::wformat(L"%s: receive response OK", name_.c_str()), buffer, length);
    return true;
}

bool SignalSourceHw::CheckAnswer(uint8_t command, const uint8_t* answer, uint32_t length)
{
    switch (boardlink::CheckAnswer(command, answer, length, false)) {
    case boardlink::ANSWER_OK:
        return true;
    case boardlink::ANSWER_LENGTH:
        MainLog.LogFormat(0, L"%s: error response len", name_.c_str());
        return false;
    case boardlink::ANSWER_XOR:
        MainLog.LogFormat(0, L"%s: error response xor", name_.c_str());
        return false;
    default:
        MainLog.LogFormat(0, L"%s: error response", name_.c_str());
        return false;
    }
}

// For commands whose answer repeats the command in byte 1. It does not suit CMD_STATE, where that
// byte carries the state.
bool SignalSourceHw::CheckAnswerEcho(uint8_t command, const uint8_t* answer, uint32_t length)
{
    if (!CheckAnswer(command, answer, length))
        return false;
    if (answer[1] != command) {
        MainLog.LogFormat(0, L"%s: error response ans", name_.c_str());
        return false;
    }
    return true;
}

// Throws away incoming bytes until a read returns nothing, a read fails or `ms` has passed. The
// limit is checked after a read, so with 5000 a read begun at 4900 ms can still last its 500 ms.
void SignalSourceHw::Drain(uint32_t ms)
{
    if (handle_ == nullptr)
        return;
    FtdiDriver::FT_SetTimeouts(handle_, kDrainReadTimeoutMs, kWriteTimeoutMs);
    const uint64_t start = sys::GetTickCount64();
    uint8_t chunk[boardlink::kPacketSize];
    for (;;) {
        uint32_t received = 0;
        if (FtdiDriver::FT_Read(handle_, chunk, sizeof chunk, &received) != FT_OK || received == 0)
            break;
        if (sys::GetTickCount64() - start >= ms)
            break;
    }
    // Each way out of the loop leads here, so later answers and the stream get the normal
    // time-outs back.
    FtdiDriver::FT_SetTimeouts(handle_, kReadTimeoutMs, kWriteTimeoutMs);
}

// `resetFirst` means something only when the result is true; a failed exchange leaves it false.
bool SignalSourceHw::QueryState(bool& resetFirst)
{
    resetFirst = false;
    const boardlink::Packet query = boardlink::MakeCommand(boardlink::CMD_STATE);
    boardlink::Packet answer{};
    if (!SendCommand(query.data(), query.size()) || !ReceiveAnswer(answer.data(), answer.size()) ||
        !CheckAnswer(boardlink::CMD_STATE, answer.data(), answer.size()))
        return false;
    resetFirst = answer[1] == boardlink::kStateResetFirst;
    return true;
}

bool SignalSourceHw::SendReset()
{
    const boardlink::Packet reset = boardlink::MakeCommand(boardlink::CMD_RESET);
    if (!SendCommand(reset.data(), reset.size()))
        return false;
    // Whatever the board was still sending is discarded, so that the next answer read starts at
    // its first byte.
    Drain(kDrainMs);
    return true;
}

// The state is asked first because a board may demand a reset before it answers other commands.
// The handle must be open already; this neither opens nor closes it.
bool SignalSourceHw::ReadIdentifier(uint8_t* buffer, uint32_t length)
{
    if (handle_ == nullptr)
        return false;
    bool resetFirst = false;
    if (!QueryState(resetFirst))
        return false;
    // The tests run from left to right: reset, ask again, and give up if the board still wants a
    // reset. The second query overwrites resetFirst, which the last test then reads.
    if (resetFirst && (!SendReset() || !QueryState(resetFirst) || resetFirst))
        return false;
    const boardlink::Packet query = boardlink::MakeCommand(boardlink::CMD_IDENTITY);
    boardlink::Packet answer{};
    if (!SendCommand(query.data(), query.size()) || !ReceiveAnswer(answer.data(), answer.size()) ||
        !CheckAnswer(boardlink::CMD_IDENTITY, answer.data(), answer.size()))
        return false;
    // The identifier starts at byte 3 of the answer. A longer buffer keeps its remaining bytes as
    // they were, so callers clear it beforehand.
    std::memcpy(buffer, answer.data() + 3, std::min<uint32_t>(length, boardlink::kPacketSize - 3));
    return true;
}

// The converter is open only for this one exchange, and an earlier connection of this object is
// closed by it.
bool SignalSourceHw::ReadIdentifierBySerial(const std::string& serialNumber, uint8_t* buffer, uint32_t length)
{
    if (!ConnectBySerial(serialNumber))
        return false;
    const bool ok = ReadIdentifier(buffer, length);
    Close();
    return ok;
}

// -------------------------------------------------------------- set-up

bool SignalSourceHw::SensorIcp(int32_t channel) const
{
    if (modul_ == nullptr)
        return false;
    const k7700::Sensor* sensor = modul_->GetSensor(static_cast<uint32_t>(channel));
    return sensor != nullptr && sensor->icp;
}

void SignalSourceHw::BuildSetup(boardlink::Packet& packet)
{
    // The base gives a request without ICP and with the default tacho; this adds what the board
    // can do beyond that.
    boardlink::SetupRequest request = ChannelRequest();
    request.icpAllowed = IcpControlAllowed();
    for (int32_t i = 0; i < 4; ++i)
        request.sensorIcp[i] = SensorIcp(i);
    if (modul_ != nullptr) {
        if (const k7700::SensorTacho* tacho = modul_->GetTachoRecord(0)) {
            request.tachoLevel = tacho->trigThreshold;
            // Edge 0 in the tacho record means rising.
            request.tachoRising = tacho->trigEdge == 0;
        }
    }
    // Throws SignalSourceError for a rate the board lacks, so in that case ApplySettings ends
    // before anything is sent.
    packet = DescribeStream(request).packet;
}

bool SignalSourceHw::SendSetup(boardlink::Packet& packet, boardlink::Packet& answer)
{
    // Gives the boards five seconds after a wake-up. Woken at tick 100000 and called at 102000,
    // this sleeps 3000 ms; once 105000 is reached it does not wait.
    const uint64_t ready = g_wakeUpTick.load() + kWakeUpSettleMs;
    const uint64_t now = sys::GetTickCount64();
    if (now < ready)
        sys::Sleep(static_cast<uint32_t>(ready - now));

    // Callers fill only the contents. The packet is finished here, after its last change, so that
    // its closing bytes match what is sent.
    packet[0] = boardlink::CMD_SETUP;
    boardlink::FinishCommand(packet, 61);
    // The ICP state goes to this board's own entry.
    bool icp[4];
    boardlink::IcpStateOf(packet, icp);
    BoardTable::SetIcpState(board_, icp);

    // The values index kFailures below, so both must keep the same order: ANSWER is 2 and gives
    // code 8, CHECKSUM is 3 and gives code 7.
    enum Failure { NOT_SENT, NOT_RECEIVED, ANSWER, CHECKSUM } failure = NOT_SENT;
    for (int32_t attempt = 1; attempt <= kSetupAttempts; ++attempt) {
        // Cleared for each attempt: the reset test below reads answer[1] even if nothing was
        // received, and must not see the previous attempt's byte.
        answer.fill(0);
        if (!SendCommand(packet.data(), packet.size())) {
            failure = NOT_SENT;
        } else if (!ReceiveAnswer(answer.data(), answer.size())) {
            failure = NOT_RECEIVED;
        } else if (answer[1] != boardlink::CMD_SETUP) {
            failure = ANSWER;
        } else if (XorChecksum(answer.data(), 61) != answer[61]) {
            failure = CHECKSUM;
        } else {
            return true;
        }
        // After the third failure neither the reset nor the pause would serve anything, as no
        // attempt follows.
        if (attempt == kSetupAttempts)
            break;
        // The board refused the set-up until it is reset; the next attempt then sends the same
        // packet again.
        if (answer[1] == boardlink::kAnswerResetFirst)
            SendReset();
        sys::Sleep(10);
    }
    static constexpr struct {
        int32_t code;
        const wchar_t* text;
    } kFailures[] = {
        {5, L"%s: cmd setup ERROR (not sent)"},
        {6, L"%s: cmd setup ERROR (not received)"},
        {8, L"%s: cmd setup ERROR (answer)"},
        {7, L"%s: cmd setup ERROR (chsum)"},
    };
    MainLog.LogFormat(0, kFailures[failure].text, name_.c_str());
    if (listener_ != nullptr)
        listener_->SetError(kFailures[failure].code, false, std::wstring());
    return false;
}

// Sends the set-up and spreads the answer over boardInfo_ and the record header. The header is
// rebuilt on the way, so its factors are valid only after this has returned true.
bool SignalSourceHw::ApplySettings()
{
    boardlink::Packet packet{};
    boardlink::Packet answer{};
    BuildSetup(packet);
    if (!SendSetup(packet, answer))
        return false;
    icpSettling_ = false;
    const boardlink::SetupAnswer values = boardlink::ReadSetupAnswer(answer.data());
    bool settling = false;
    for (int32_t i = 0; i < 6; ++i)
        boardInfo_.boardValues[i] = values.values[i];
    // The record header carries them too: the decoder scales each channel's
    // samples by its factor, and a record keeps them with its raw counts.
    for (int32_t i = 0; i < 4; ++i)
        header_.factors[i] = std::bit_cast<float>(values.values[i]);
    // The six values of the answer are raw 32-bit patterns: 0 to 3 are the channel factors, 4 and
    // 5 go to the header's two floats. The bits are reinterpreted, not converted.
    for (int32_t i = 0; i < 2; ++i)
        header_.floats[i] = std::bit_cast<float>(values.values[4 + i]);
    for (int32_t i = 0; i < 4; ++i) {
        boardInfo_.channelStates[i] = values.states[i];
        // Bit 0x08 stands for channel 0 and 0x01 for channel 3. An enabled channel whose sensor
        // needs ICP but whose bit is still 0 marks the supplies as settling; one such channel is
        // enough.
        if (IcpControlAllowed() && header_.channelOn[i] != 0 && SensorIcp(i) &&
            (values.icpOn & (0x08u >> i)) == 0)
            settling = true;
    }
    icpSettling_ = settling;
    sys::FILETIME now{};
    // The start time is local time, taken once the board has accepted the set-up.
    k7700::now_local(now);
    boardInfo_.startTime = sys::filetime_to_u64(now);
    return true;
}

bool SignalSourceHw::SendStop()
{
    const boardlink::Packet stop = boardlink::MakeCommand(boardlink::CMD_STOP);
    if (!SendCommand(stop.data(), stop.size()))
        return false;
    // Blocks already on their way still arrive after the stop; without draining, the next command
    // would read them as its answer.
    Drain(kDrainMs);
    return true;
}

// Sends a set-up that carries nothing but the ICP bits, in order to switch the sensor supplies
// without measuring. The result is that of the set-up alone.
bool SignalSourceHw::SetBoardChannels(ModulSettings* modul, boardlink::Packet& answer)
{
    MainLog.LogFormat(-1, L"%s: set moduls channels...", name_.c_str());
    if (modul == nullptr)
        return false;
    boardlink::Packet packet{};
    answer.fill(0);
    if (IcpControlAllowed()) {
        for (int32_t i = 0; i < std::min(modul->acChannels, 4); ++i) {
            const k7700::Sensor* sensor = modul->GetSensor(static_cast<uint32_t>(i));
            // Each channel has two bits in byte 4, one in the upper and one in the lower half:
            // channel 0 sets 0x88, channel 1 sets 0x44.
            if (sensor != nullptr && sensor->GetIcp())
                packet[4] |= static_cast<uint8_t>((0x80u >> i) | (0x08u >> i));
        }
    }
    const bool ok = SendSetup(packet, answer);
    // Sent after a failed set-up as well, so the board is left stopped and the line drained either
    // way.
    SendStop();
    MainLog.LogFormat(ok ? -1 : 0, ok ? L"%s: set moduls channels OK" : L"%s: set moduls channels ERROR",
                      name_.c_str());
    return ok;
}

// Does the whole job for a module that is not measuring: takes over its board number, connects,
// sends the ICP states and closes again.
bool SignalSourceHw::ApplyBoardChannels(ModulSettings* modul)
{
    if (modul == nullptr)
        return false;
    SetBoard(static_cast<int32_t>(modul->boardNumber));
    MainLog.LogFormat(-1, L"%s: set channels...", name_.c_str());
    if (!Connect()) {
        MainLog.LogFormat(0, L"%s: set channels not connect", name_.c_str());
        return false;
    }
    boardlink::Packet answer{};
    const bool ok = SetBoardChannels(modul, answer);
    Close();
    return ok;
}

// ------------------------------------------------------------ streaming

bool SignalSourceHw::OnReadingStart()
{
    // The latency is raised before the start command, so that it already applies to the first
    // bytes of the stream.
    if (!SetStreamLatency())
        return false;
    const boardlink::Packet start = boardlink::MakeStartCommand();
    if (!SendCommand(start.data(), start.size())) {
        MainLog.LogFormat(0, L"%s: cmd start ERROR", name_.c_str());
        if (listener_ != nullptr)
            listener_->SetError(InstrumentStatus::ERROR_START, false, std::wstring());
        return false;
    }
    // The 16 bytes that open the stream stay out of the ring.
    uint8_t first[kStartBytes];
    uint32_t received = 0;
    // Read with one call, outside ReadBlock: if these bytes stayed in the stream, each block after
    // them would be shifted by 16 bytes.
    status_ = FtdiDriver::FT_Read(handle_, first, kStartBytes, &received);
    if (status_ != FT_OK) {
        ReportReadError(L"%s: reading ERROR (status = %d)", status_);
        return false;
    }
    if (received != kStartBytes) {
        ReportReadError(L"%s: reading ERROR (dwReturned = %d)", received);
        return false;
    }
    return true;
}

void SignalSourceHw::OnReadingStop()
{
    // Commands follow, so the short latency comes back first. The stop then drains the line, which
    // the answer to the set-up below relies on.
    RestoreCommandLatency();
    SendStop();
    // With a negative multiplexer port the module's ICP states are sent once more after the stop.
    if (GlobalMultiplexerSettings().port < 0 && modul_ != nullptr) {
        boardlink::Packet answer{};
        SetBoardChannels(modul_, answer);
    }
}

// ----------------------------------------------------------- statistics

bool SignalSourceHw::StartStatistics(bool mode, float level)
{
    // Sends the same packet as SetStatistics but logs success too, which suits a single start.
    const boardlink::Packet packet = boardlink::MakeStatisticsCommand(mode, level);
    return SendCommand(packet.data(), packet.size());
}

bool SignalSourceHw::SetStatistics(bool mode, float level)
{
    // Goes through WriteRaw, so repeated changes of mode or level leave log lines only when they
    // fail.
    const boardlink::Packet packet = boardlink::MakeStatisticsCommand(mode, level);
    return WriteRaw(packet.data(), packet.size());
}

bool SignalSourceHw::ReadStatistics(uint32_t& value, uint16_t counts[3])
{
    boardlink::Packet answer{};
    // On a failed read `value` and `counts` keep their old contents.
    if (!ReadRaw(answer.data(), answer.size()))
        return false;
    const boardlink::StatisticsAnswer s = boardlink::ReadStatisticsAnswer(answer.data());
    value = s.value;
    std::copy(std::begin(s.counts), std::end(s.counts), counts);
    return true;
}

bool SignalSourceHw::StopStatistics()
{
    const boardlink::Packet packet = boardlink::MakeStatisticsStop();
    if (!SendCommand(packet.data(), packet.size()))
        return false;
    // The statistics command alone does not empty the line; the general stop after it also drains.
    return SendStop();
}

// ---------------------------------------------------------------- flash

bool SignalSourceHw::ReadFlash(uint8_t buffer[boardlink::kFlashSize])
{
    // Works on board 0 whatever board was set before, and leaves the object set to it. After
    // success the converter stays open and the caller closes it.
    SetBoard(0);
    if (!Connect())
        return false;
    const boardlink::Packet access = boardlink::MakeFlashAccessCommand(GetServiceAccessCode());
    boardlink::Packet answer{};
    const boardlink::Packet read = boardlink::MakeFlashTransferCommand(boardlink::CMD_FLASH_READ);
    // The steps depend on each other and the first failure skips the rest: the flash is read only
    // after the access command was answered with two equal first bytes.
    const bool ok = SendCommand(access.data(), access.size()) &&
                    ReceiveAnswer(answer.data(), answer.size()) && answer[0] == answer[1] &&
                    SendCommand(read.data(), read.size()) && ReadRaw(buffer, boardlink::kFlashSize);
    // A failed service exchange leaves no converter open.
    if (!ok)
        Close();
    return ok;
}

bool SignalSourceHw::WriteFlash(const uint8_t buffer[boardlink::kFlashSize])
{
    SetBoard(0);
    if (!Connect())
        return false;
    const boardlink::Packet write = boardlink::MakeFlashTransferCommand(boardlink::CMD_FLASH_WRITE);
    if (!SendCommand(write.data(), write.size())) {
        Close();
        return false;
    }
    // No answer is read between command and data, so the two pauses are all that paces the
    // transfer. True means that the driver took all bytes, and the converter then stays open.
    sys::Sleep(kFlashPauseMs);
    if (!WriteRaw(buffer, boardlink::kFlashSize)) {
        Close();
        return false;
    }
    sys::Sleep(kFlashPauseMs);
    return true;
}

// ------------------------------------------------------ board channels

bool BoardChannelsDiffer(const ModulSettings* modul)
{
    // False also covers the cases where nothing can be compared or changed: no driver, no ICP
    // control, no module or another kind of source.
    if (!FtdiDriver::IsLoaded() || !IcpControlAllowed() || modul == nullptr ||
        modul->sourceKind != SOURCE_BOARD)
        return false;
    // Checked before the table is asked, which is done only for boards 0 to 7.
    if (modul->boardNumber > 7)
        return false;
    const BoardTableEntry entry = BoardTable::Get(static_cast<int32_t>(modul->boardNumber));
    // A board not yet identified has no ICP state worth comparing.
    if (!entry.identified || entry.serialNumber.empty())
        return false;
    for (uint32_t i = 0; i < 4; ++i) {
        const k7700::Sensor* sensor = modul->GetSensor(i);
        // A channel without a sensor counts as ICP off, so a supply noted as on for it is a
        // difference.
        const bool icp = sensor != nullptr && sensor->GetIcp();
        if (icp != entry.icp[i])
            return true;
    }
    return false;
}

// Stops at the first module that differs and gives false for an instrument without modules.
bool AnyBoardChannelsDiffer()
{
    const Instrument& instrument = GlobalInstrument();
    for (uint32_t m = 0; m < instrument.GetModulCount(); ++m)
        if (BoardChannelsDiffer(instrument.GetModul(m)))
            return true;
    return false;
}
